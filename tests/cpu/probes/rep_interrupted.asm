; Repeated string instructions long enough for the timer to interrupt them: an INT 08h
; handler of our own counts the interrupts and chains to the BIOS's. The fill and the copy
; must come out whole. Results: 00h interrupts taken, 02h CX after the copy, 04h CX after
; the fill, 06h DI after the fill.
cpu 8086
org 100h
start:
  push ds
  push es
  mov ax, cs
  mov ds, ax
  mov word [00h], 0
  xor ax, ax
  mov es, ax
  cli
  mov ax, [es:08h * 4]
  mov [old8], ax
  mov ax, [es:08h * 4 + 2]
  mov [old8 + 2], ax
  mov word [es:08h * 4], handler
  mov [es:08h * 4 + 2], cs
  sti
  ; Fill 7800h words at CS:1000h, then copy them to CS+2000h:1000h through a CS:
  ; override, with DS pointing elsewhere: the override must hold when the copy resumes.
  mov ax, cs
  mov es, ax
  mov di, 1000h
  mov cx, 7800h
  mov ax, 0A55Ah
  rep stosw
  mov [04h], cx
  mov [06h], di
  mov ax, cs
  add ax, 2000h
  mov es, ax
  push ds
  xor ax, ax
  mov ds, ax
  mov si, 1000h
  mov di, 1000h
  mov cx, 7800h
  rep cs movsw
  pop ds
  mov [02h], cx
  cli
  xor ax, ax
  mov es, ax
  mov ax, [old8]
  mov [es:08h * 4], ax
  mov ax, [old8 + 2]
  mov [es:08h * 4 + 2], ax
  sti
  pop es
  pop ds
  retf
handler:
  inc word [cs:00h]
  jmp far [cs:old8]
old8: dd 0
