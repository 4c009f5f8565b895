; A division error enters INT 00h with the address of the instruction after the DIV on
; the stack (the 8086's rule; later CPUs push the DIV's own address). Results: 00h the
; return IP the handler saw, 02h the offset after the DIV, 04h the CS the handler saw.
cpu 8086
org 100h
start:
  push ds
  push es
  mov ax, cs
  mov ds, ax
  xor ax, ax
  mov es, ax
  mov ax, [es:0]
  mov [old0], ax
  mov ax, [es:2]
  mov [old0 + 2], ax
  mov word [es:0], handler
  mov [es:2], cs
  mov word [02h], after
  mov ax, 1234h
  xor bl, bl
  div bl
after:
  mov ax, [old0]
  mov [es:0], ax
  mov ax, [old0 + 2]
  mov [es:2], ax
  pop es
  pop ds
  retf
handler:
  push bp
  mov bp, sp
  push ax
  mov ax, [bp + 2]
  mov [cs:00h], ax
  mov ax, [bp + 4]
  mov [cs:04h], ax
  pop ax
  pop bp
  iret
old0: dd 0
