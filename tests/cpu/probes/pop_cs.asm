; POP CS, which only the 8086 has: the next instruction comes from the new CS at the same
; IP. With CS one paragraph higher, that is 16 bytes further on. Result: 00h 1234h when
; CS changed, 0BADh when it did not.
cpu 8086
org 100h
start:
  push ds
  mov ax, cs
  mov ds, ax
  inc ax
  push ax
  db 0Fh                     ; POP CS
after:
  mov word [00h], 0BADh      ; reached only if CS did not change
  pop ds
  retf
  times (after + 16) - $ db 90h
  mov word [00h], 1234h
  pop ds
  retf
