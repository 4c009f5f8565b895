; The CPU benchmark's workload: a loop mixing ALU operations, memory operands, taken and
; untaken branches, calls and a short repeated string move. A .COM program: run as one it
; does the work REPEAT times and ends through DOS (or forever, -DFOREVER); the bare
; benchmark calls `work_far` directly.
cpu 8086
org 100h
  jmp short begin
work_far:                    ; 0102h: a far entry for the benchmark harness
  call work
  retf
%ifndef REPEAT
%define REPEAT 1             ; how many times the program does the work (nasm -DREPEAT=N)
%endif
begin:
%ifdef FOREVER               ; nasm -DFOREVER: computes until the PC is stopped
.forever:
  call work
  jmp short .forever
%endif
  mov cx, REPEAT
.again:
  push cx
  call work
  pop cx
  loop .again
  mov ax, 4C00h
  int 21h

OUTER equ 100                ; 100 x 1000 iterations of the inner loop

work:
  push ds
  push es
  mov ax, cs
  mov ds, ax
  mov es, ax
  cld
  mov bp, OUTER
.outer:
  mov cx, 1000
  xor si, si
  xor bx, bx
.inner:
  mov ax, [data + si]        ; memory operands
  add ax, bx
  xor dx, ax
  mov [buf + si], dx
  add si, 2
  and si, 0Eh
  shl ax, 1
  adc bx, 3
  cmp al, 80h                ; a branch taken about half the time
  jb .low
  inc word [count]
  jmp short .next
.low:
  sub bx, ax
.next:
  test cl, 7                 ; every eighth round: a call and a string move
  jnz .skip
  call .move
.skip:
  loop .inner
  dec bp
  jnz .outer
  pop es
  pop ds
  ret
.move:
  push si
  push cx
  mov si, data
  mov di, copy
  mov cx, 8
  rep movsw
  pop cx
  pop si
  ret

data: dw 1234h, 5678h, 9ABCh, 0DEF0h, 1111h, 2222h, 3333h, 4444h
buf: times 8 dw 0
copy: times 8 dw 0
count: dw 0
