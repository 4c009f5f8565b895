; HLT with interrupts disabled: the CPU stops for good.
cpu 8086
org 100h
start:
  cli
  hlt
  mov word [cs:00h], 0BADh
  retf
