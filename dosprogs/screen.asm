; SCREEN.COM: a full-screen text program that writes video memory directly: a framed
; window with a title, the table of all 256 colour attributes, and a status bar. It waits
; for a key through INT 16h, then clears the screen and ends.
        cpu 8086
        org 100h

COLS     equ 80
ROWS     equ 25
ROWBYTES equ COLS * 2
FRAME    equ 1Fh                ; bright white on blue
BAR      equ 70h                ; black on light grey

start:  mov ax, 0003h           ; 80 x 25 colour text
        int 10h
        mov ah, 01h             ; no cursor
        mov cx, 2000h
        int 10h
        mov ax, 0B800h
        mov es, ax
        cld

        ; The whole screen blue.
        xor di, di
        mov ax, (FRAME << 8) | ' '
        mov cx, COLS * ROWS
        rep stosw

        ; A double-line frame around rows 1..22.
        mov di, 1 * ROWBYTES
        mov al, 0C9h
        mov bl, 0CDh
        mov dl, 0BBh
        call frame_row
        mov cx, 20
        mov di, 2 * ROWBYTES
.sides: push cx
        mov al, 0BAh
        mov bl, ' '
        mov dl, 0BAh
        call frame_row
        pop cx
        loop .sides
        mov al, 0C8h
        mov bl, 0CDh
        mov dl, 0BCh
        call frame_row

        ; The title in the top line of the frame.
        mov si, title
        mov di, 1 * ROWBYTES + 30 * 2
        mov ah, FRAME
        call put_text

        ; The colour table: 16 rows of 16 attributes, each cell " XY " in its colour.
        mov di, 4 * ROWBYTES + 8 * 2
        xor bx, bx              ; BL: the attribute
.row:   push di
        mov cx, 16
.cell:  mov ah, bl
        mov al, ' '
        stosw
        mov al, bl
        shr al, 1
        shr al, 1
        shr al, 1
        shr al, 1
        call hex_digit
        stosw
        mov al, bl
        and al, 0Fh
        call hex_digit
        stosw
        mov al, ' '
        stosw
        inc bl
        loop .cell
        pop di
        add di, ROWBYTES
        or bl, bl
        jnz .row

        ; The status bar on the last row.
        mov di, (ROWS - 1) * ROWBYTES
        mov ax, (BAR << 8) | ' '
        mov cx, COLS
        rep stosw
        mov si, status
        mov di, (ROWS - 1) * ROWBYTES + 2
        mov ah, BAR
        call put_text

        xor ah, ah              ; wait for a key
        int 16h

        mov ax, 0003h           ; a clean screen again
        int 10h
        mov ax, 4C00h
        int 21h

; One row of the frame at ES:DI: AL at the left, BL across, DL at the right (columns 2..77).
frame_row:
        push di
        add di, 2 * 2
        mov ah, FRAME
        stosw
        mov al, bl
        mov cx, 74
        rep stosw
        mov al, dl
        stosw
        pop di
        add di, ROWBYTES
        ret

; The NUL-terminated text at DS:SI to ES:DI in attribute AH.
put_text:
        lodsb
        or al, al
        jz .done
        stosw
        jmp put_text
.done:  ret

; AL (0..15) as a hex digit, keeping AH.
hex_digit:
        add al, '0'
        cmp al, '9'
        jbe .ok
        add al, 'A' - '9' - 1
.ok:    ret

title:  db " SCREEN.COM - 256 colours ", 0
status: db "Any key ends SCREEN.COM", 0
