; REENTER.COM: calls DOS from interrupt handlers while its own DOS call waits for a key,
; as careless resident programs do. Its INT 1Ch handler asks for the DOS version at every
; tick and, once, tries to end the program with function 4Ch; its INT 28h handler writes a
; character with function 02h, once. Function 08h waits for a key meanwhile. Then it puts
; the vectors back and tells what DOS did with each call.
        cpu 8086
        org 100h

start:  mov ax, 351Ch
        int 21h
        mov [old_1c], bx
        mov [old_1c + 2], es
        mov ax, 3528h
        int 21h
        mov [old_28], bx
        mov [old_28 + 2], es
        mov dx, tick
        mov ax, 251Ch
        int 21h
        mov dx, idle
        mov ax, 2528h
        int 21h

        mov dx, waiting
        mov ah, 09h
        int 21h
        mov ah, 08h             ; the call the handlers interrupt
        int 21h

        push ds
        lds dx, [old_1c]
        mov ax, 251Ch
        int 21h
        pop ds
        push ds
        lds dx, [old_28]
        mov ax, 2528h
        int 21h
        pop ds

        mov dx, crlf
        mov ah, 09h
        int 21h
        cmp word [versions], 0
        je .no_version
        mov dx, version_ok
        mov ah, 09h
        int 21h
.no_version:
        cmp byte [exit_refused], 1
        jne .no_refusal
        mov dx, exit_ok
        mov ah, 09h
        int 21h
.no_refusal:
        cmp byte [wrote], 1
        jne .done
        mov dx, write_ok
        mov ah, 09h
        int 21h
.done:  mov ax, 4C00h
        int 21h

; Each tick: function 30h (AL is the major version when DOS served it); on the first tick
; also 4Ch, which must come back refused (carry set) rather than end the program here.
tick:   push ax
        push bx
        push cx
        push ds
        push cs
        pop ds
        mov ah, 30h
        int 21h
        cmp al, 0
        je .chain
        inc word [versions]
        cmp byte [exit_tried], 0
        jne .chain
        mov byte [exit_tried], 1
        mov ax, 4C63h
        int 21h
        jnc .chain
        mov byte [exit_refused], 1
.chain: pop ds
        pop cx
        pop bx
        pop ax
        jmp far [cs:old_1c]

; From DOS's console wait: function 02h (a console function, which MS-DOS forbids here).
idle:   cmp byte [cs:wrote], 0
        jne .chain
        mov byte [cs:wrote], 1
        push ax
        push dx
        mov dl, '*'
        mov ah, 02h
        int 21h
        pop dx
        pop ax
.chain: jmp far [cs:old_28]

old_1c:       dd 0
old_28:       dd 0
versions:     dw 0
exit_tried:   db 0
exit_refused: db 0
wrote:        db 0

waiting:    db "REENTER.COM waits for a key: $"
crlf:       db 13, 10, "$"
version_ok: db "version asked from INT 1Ch", 13, 10, "$"
exit_ok:    db "4Ch from INT 1Ch refused", 13, 10, "$"
write_ok:   db "02h from INT 28h written", 13, 10, "$"
