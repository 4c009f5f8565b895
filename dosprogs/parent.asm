; PARENT.COM: gives back the memory it does not need, runs CHILD.COM through function
; 4B00h with a command tail, and shows the child's return code from function 4Dh.
        cpu 8086
        org 100h

start:  mov sp, stack_top
        mov bx, (stack_top - $$ + 100h + 15) / 16   ; keep only what the program uses
        mov ah, 4Ah
        int 21h
        jc failed

        mov ax, cs
        mov [block_tail + 2], ax
        mov [block_fcb1 + 2], ax
        mov [block_fcb2 + 2], ax
        mov dx, child_name
        mov bx, block
        mov ax, 4B00h
        int 21h
        jc failed

        mov ah, 4Dh
        int 21h
        mov [code], al
        mov dx, returned
        mov ah, 09h
        int 21h
        mov al, [code]
        call print_decimal
        mov dx, crlf
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

failed: mov dx, failure
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h

; AL as a decimal number through function 02h.
print_decimal:
        xor ah, ah
        mov bl, 10
        xor cx, cx
.digits:
        div bl
        push ax
        inc cx
        xor ah, ah
        or al, al
        jnz .digits
.show:  pop dx
        mov dl, dh
        add dl, '0'
        mov ah, 02h
        int 21h
        loop .show
        ret

child_name: db "CHILD.COM", 0
tail:       db 12, " hello child", 13
block:      dw 0                ; the parent's environment
block_tail: dw tail, 0
block_fcb1: dw fcb, 0
block_fcb2: dw fcb, 0
fcb:        db 0, "           ", 0, 0, 0, 0
code:       db 0
returned:   db "PARENT.COM: child returned $"
failure:    db "PARENT.COM: could not run the child", 13, 10, "$"
crlf:       db 13, 10, "$"

        align 2
        times 256 db 0
stack_top:
