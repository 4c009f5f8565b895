; PLANES.COM: a 16-colour program that draws through the EGA/VGA registers itself. It sets
; mode 12h (640 x 480), fills the top 8 lines with colour 5 by set/reset, puts colour 0Eh
; in the left four dots of byte 2 of lines 8-15 in write mode 2 under a bit mask, and
; copies the top 16 lines to lines 100-115 in write mode 1 (REP MOVSB through the
; latches). Then it reads byte 2 of line 108 back plane by plane (read mode 0) and as a
; colour compare for 0Eh (read mode 1), and byte 0 of line 0 as a compare for colour 5.
; It waits for a key, goes back to 80 x 25 text and prints the six bytes it read:
; "PLANES 00 F0 F0 F0 F0 FF".
        cpu 8086
        org 100h

GC        equ 3CEh
LINEBYTES equ 80                    ; bytes a line in each plane
SETRESET  equ 00h
ENABLESR  equ 01h
COMPARE   equ 02h
READMAP   equ 04h
MODE      equ 05h
BITMASK   equ 08h

start:  mov ax, 0012h
        int 10h
        mov ax, 0A000h
        mov es, ax
        cld
        mov dx, GC

        mov ax, (05h << 8) | SETRESET    ; colour 5 from set/reset in every plane
        out dx, ax
        mov ax, (0Fh << 8) | ENABLESR
        out dx, ax
        xor di, di
        mov cx, LINEBYTES * 8
        rep stosb
        mov ax, (00h << 8) | ENABLESR
        out dx, ax

        mov ax, (02h << 8) | MODE        ; write mode 2: a byte is a colour
        out dx, ax
        mov ax, (0F0h << 8) | BITMASK    ; the left four dots of the byte
        out dx, ax
        mov di, LINEBYTES * 8 + 2
        mov cx, 8
.stripe:
        mov al, [es:di]                  ; load the latches
        mov al, 0Eh
        stosb
        add di, LINEBYTES - 1
        loop .stripe
        mov ax, (0FFh << 8) | BITMASK
        out dx, ax

        mov ax, (01h << 8) | MODE        ; write mode 1: the latches, read then stored
        out dx, ax
        push ds
        push es
        pop ds
        xor si, si
        mov di, LINEBYTES * 100
        mov cx, LINEBYTES * 16
        rep movsb
        pop ds
        mov ax, (00h << 8) | MODE
        out dx, ax

        mov bx, LINEBYTES * 108 + 2
        mov si, results
        xor ah, ah
.plane: mov al, READMAP                  ; plane AH
        out dx, al
        inc dx
        mov al, ah
        out dx, al
        dec dx
        mov al, [es:bx]
        mov [si], al
        inc si
        inc ah
        cmp ah, 4
        jb .plane

        mov ax, (0Eh << 8) | COMPARE     ; read mode 1: dots of colour 0Eh
        out dx, ax
        mov ax, (08h << 8) | MODE
        out dx, ax
        mov al, [es:bx]
        mov [si], al
        inc si
        mov ax, (05h << 8) | COMPARE     ; dots of colour 5 at the top left
        out dx, ax
        mov al, [es:0]
        mov [si], al
        mov ax, (00h << 8) | MODE        ; back to the BIOS's settings
        out dx, ax
        mov ax, (00h << 8) | COMPARE
        out dx, ax
        mov ax, (00h << 8) | READMAP
        out dx, ax

        xor ah, ah                       ; wait for a key
        int 16h
        mov ax, 0003h
        int 10h

        mov dx, title
        mov ah, 09h
        int 21h
        mov si, results
        mov cx, 6
.print: lodsb
        call hexbyte
        loop .print
        mov dx, crlf
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

; Prints AL as a space and two hexadecimal digits.
hexbyte:
        push cx
        push ax
        mov dl, ' '
        mov ah, 02h
        int 21h
        pop ax
        push ax
        mov cl, 4
        shr al, cl
        call hexdigit
        pop ax
        and al, 0Fh
        call hexdigit
        pop cx
        ret

hexdigit:
        add al, '0'
        cmp al, '9'
        jbe .out
        add al, 'A' - '9' - 1
.out:   mov dl, al
        mov ah, 02h
        int 21h
        ret

title   db 'PLANES$'
crlf    db 13, 10, '$'
results times 6 db 0
