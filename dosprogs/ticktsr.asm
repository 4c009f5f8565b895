; TICKTSR.COM: a small resident program. It hooks INT 1Ch (each timer tick it counts and
; shows the count at the top right of the screen) and INT 09h (it counts keystrokes, shown
; beside it, and chains to the previous handler so keys still reach the BIOS), then stays
; resident with function 31h, keeping only its handlers.
        cpu 8086
        org 100h

start:  jmp install

old_1c:     dd 0
old_09:     dd 0
ticks:      dw 0
keys:       dw 0

; Four hex digits of AX at ES:DI in attribute 4Eh (yellow on red).
show_hex:
        mov cx, 4
.digit: push cx
        mov cl, 4
        rol ax, cl
        push ax
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .ok
        add al, 'A' - '9' - 1
.ok:    mov ah, 4Eh
        stosw
        pop ax
        pop cx
        loop .digit
        ret

tick:   push ax
        push cx
        push di
        push es
        inc word [cs:ticks]
        mov ax, 0B800h
        mov es, ax
        mov di, 76 * 2
        mov ax, [cs:ticks]
        cld
        call show_hex
        pop es
        pop di
        pop cx
        pop ax
        jmp far [cs:old_1c]

keyboard:
        push ax
        in al, 60h
        test al, 80h            ; a make code: one more keystroke
        jnz .chain
        inc word [cs:keys]
        push cx
        push di
        push es
        mov ax, 0B800h
        mov es, ax
        mov di, 71 * 2
        mov ax, [cs:keys]
        cld
        call show_hex
        pop es
        pop di
        pop cx
.chain: pop ax
        jmp far [cs:old_09]

resident_end:

install:
        mov ax, 351Ch
        int 21h
        mov [old_1c], bx
        mov [old_1c + 2], es
        mov ax, 3509h
        int 21h
        mov [old_09], bx
        mov [old_09 + 2], es
        mov dx, tick
        mov ax, 251Ch
        int 21h
        mov dx, keyboard
        mov ax, 2509h
        int 21h
        mov dx, installed
        mov ah, 09h
        int 21h
        mov dx, (resident_end - $$ + 100h + 15) / 16
        mov ax, 3100h
        int 21h

installed: db "TICKTSR installed", 13, 10, "$"
