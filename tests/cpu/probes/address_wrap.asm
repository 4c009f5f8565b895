; Word accesses that wrap: at offset FFFFh the high byte comes from offset 0000h of the
; same segment; at FFFF:0010h the address wraps past 1 MiB to 0000:0000h. Results: 00h the
; word read back at DS:FFFFh, 02h the word read at FFFF:0010h after writing it, 04h the word
; read at FFFF:000Fh.
cpu 8086
org 100h
start:
  push ds
  push es
  mov ax, cs
  add ax, 1000h
  mov ds, ax
  mov word [0FFFFh], 0BEEFh
  mov ax, [0FFFFh]
  mov [cs:00h], ax
  mov ax, 0FFFFh
  mov ds, ax
  mov dx, [0010h]            ; the word at 0000:0000h, kept
  mov word [0010h], 0CAFEh
  mov ax, [0010h]
  mov [cs:02h], ax
  mov ax, [000Fh]
  mov [cs:04h], ax
  mov [0010h], dx
  pop es
  pop ds
  retf
