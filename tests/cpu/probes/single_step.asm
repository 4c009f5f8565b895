; Single-stepping: an INT 01h handler records each return address. TF is set by POPF
; (the first trap follows the instruction after POPF) and cleared the same way. A MOV SS
; holds the trap for one instruction. Results: 00h the number of traps, 02h onwards the
; offsets recorded.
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
  mov ax, [es:01h * 4]
  mov [old1], ax
  mov ax, [es:01h * 4 + 2]
  mov [old1 + 2], ax
  mov word [es:01h * 4], handler
  mov [es:01h * 4 + 2], cs
  mov ax, ss
  mov bx, sp
  pushf
  pop cx
  or cx, 0100h
  push cx
  popf                       ; TF on
step1:
  nop
step2:
  mov ss, ax                 ; holds the trap after it
  mov sp, bx
step3:
  inc dx
step4:
  pushf
step5:
  pop cx
step6:
  and cx, 0FEFFh
step7:
  push cx
step8:
  popf                       ; TF off; this instruction still traps
step9:
  nop
  nop
  mov ax, [old1]
  mov [es:01h * 4], ax
  mov ax, [old1 + 2]
  mov [es:01h * 4 + 2], ax
  pop es
  pop ds
  retf
handler:
  push bp
  push bx
  mov bp, sp
  mov bx, [cs:00h]
  shl bx, 1
  push ax
  mov ax, [bp + 4]           ; the return IP
  mov [cs:bx + 02h], ax
  pop ax
  inc word [cs:00h]
  pop bx
  pop bp
  iret
old1: dd 0
