; CHILD.COM: shows the command tail it was given and ends with return code 42.
        cpu 8086
        org 100h

start:  mov dx, said
        mov ah, 09h
        int 21h
        mov cl, [80h]           ; the tail's length
        xor ch, ch
        mov dx, 81h
        mov bx, 1
        mov ah, 40h
        int 21h
        mov dx, crlf
        mov ah, 09h
        int 21h
        mov ax, 4C2Ah
        int 21h

said:   db "CHILD.COM got:$"
crlf:   db "]", 13, 10, "$"
