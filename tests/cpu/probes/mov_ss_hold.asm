; With a timer interrupt pending, STI lets it in only after the next instruction, and a
; MOV SS holds it for one more: it is taken after MOV SP. Our INT 08h handler records the
; return IP and chains to the BIOS's. Results: 00h the IP it saw, 02h the expected one.
cpu 8086
org 100h
start:
  push ds
  push es
  mov ax, cs
  mov ds, ax
  mov word [00h], 0
  mov word [02h], after
  xor ax, ax
  mov es, ax
  cli
  mov ax, [es:08h * 4]
  mov [old8], ax
  mov ax, [es:08h * 4 + 2]
  mov [old8 + 2], ax
  mov word [es:08h * 4], handler
  mov [es:08h * 4 + 2], cs
  mov cx, 30000              ; longer than one timer period with interrupts off
  loop $
  mov ax, ss
  mov bx, sp
  sti
  mov ss, ax
  mov sp, bx
after:
  nop
  cli
  mov ax, [old8]
  mov [es:08h * 4], ax
  mov ax, [old8 + 2]
  mov [es:08h * 4 + 2], ax
  sti
  pop es
  pop ds
  retf
handler:
  push bp
  mov bp, sp
  push ax
  mov ax, [bp + 2]
  cmp word [cs:00h], 0
  jne .seen
  mov [cs:00h], ax
.seen:
  pop ax
  pop bp
  jmp far [cs:old8]
old8: dd 0
