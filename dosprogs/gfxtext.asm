; GFXTEXT.COM: sets the 320x200 four-colour mode, prints a line through DOS (function 09h,
; which the BIOS teletype draws dot by dot), waits for a key and goes back to 80x25 text.
        cpu 8086
        org 100h

start:  mov ax, 0004h           ; set mode 04h
        int 10h
        mov dx, message
        mov ah, 09h
        int 21h
        mov ah, 00h             ; wait for a key
        int 16h
        mov ax, 0003h           ; back to 80x25 text
        int 10h
        mov ax, 4C00h
        int 21h

message: db "HI", 13, 10, "$"
