; DRAW.COM: a 256-colour graphics program. It sets mode 13h (320 x 200), makes colour 1
; pure red through the colour table's ports and colour 2 pure green through INT 10h
; 1010h, fills the upper half of the screen with colour 1 by writing video memory, puts
; a 40 x 40 square of colour 2 at the lower right with INT 10h 0Ch dots, waits for a
; key, and goes back to 80 x 25 text.
        cpu 8086
        org 100h

WIDTH    equ 320
HEIGHT   equ 200
SQUARE   equ 40
DACWRITE equ 3C8h
DACDATA  equ 3C9h

start:  mov ax, 0013h
        int 10h

        mov dx, DACWRITE          ; colour 1: red 3Fh, green 0, blue 0
        mov al, 1
        out dx, al
        inc dx
        mov al, 3Fh
        out dx, al
        xor al, al
        out dx, al
        out dx, al

        mov ax, 1010h             ; colour 2: green
        mov bx, 2
        mov dh, 0
        mov ch, 3Fh
        mov cl, 0
        int 10h

        mov ax, 0A000h            ; the upper half red
        mov es, ax
        xor di, di
        mov al, 1
        mov cx, WIDTH * HEIGHT / 2
        cld
        rep stosb

        mov dx, HEIGHT - SQUARE   ; the square, dot by dot
.row:   mov cx, WIDTH - SQUARE
.dot:   mov ax, 0C02h
        xor bh, bh
        int 10h
        inc cx
        cmp cx, WIDTH
        jb .dot
        inc dx
        cmp dx, HEIGHT
        jb .row

        xor ah, ah                ; wait for a key
        int 16h
        mov ax, 0003h
        int 10h
        mov ax, 4C00h
        int 21h
