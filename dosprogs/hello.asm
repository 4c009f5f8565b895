; HELLO.COM: prints through function 09h and through a handle, and ends with a near RET
; to PSP:0000h (the INT 20h there), as the first .COM programs did.
        cpu 8086
        org 100h

start:  mov dx, greeting
        mov ah, 09h
        int 21h
        mov bx, 1               ; standard output
        mov cx, handle_text_len
        mov dx, handle_text
        mov ah, 40h
        int 21h
        ret                     ; the zero word DOS pushed: to INT 20h at PSP:0000h

greeting:    db "Hello from HELLO.COM", 13, 10, "$"
handle_text: db "Written through handle 1", 13, 10
handle_text_len equ $ - handle_text
