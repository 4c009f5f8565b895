; WAIT goes on at once (no coprocessor holds it); HLT with interrupts enabled waits for
; the next timer interrupt. Results: 00h the BIOS tick count before, 02h after.
cpu 8086
org 100h
start:
  push ds
  wait
  xor ax, ax
  mov ds, ax
  sti
  mov ax, [046Ch]
  hlt
  mov bx, [046Ch]
  pop ds
  mov [cs:00h], ax
  mov [cs:02h], bx
  retf
