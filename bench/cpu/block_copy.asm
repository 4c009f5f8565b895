; The string benchmark's workload, called far: REP MOVSW of 32 K words (64 KB) from the
; segment 2000h paragraphs above the program's (clear of the harness's stack at CS+1000h)
; to the one after it, then REP STOSW filling the source again, all in plain RAM.
cpu 8086
org 100h
  push ds
  push es
  mov ax, cs
  add ax, 2000h
  mov ds, ax
  add ax, 1000h
  mov es, ax
  cld
  xor si, si
  xor di, di
  mov cx, 8000h
  rep movsw
  mov ax, ds
  mov es, ax
  xor di, di
  mov cx, 8000h
  mov ax, 0A55Ah
  rep stosw
  pop es
  pop ds
  retf
