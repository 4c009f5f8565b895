; COMPUTE.COM [/D]: computes for a long time and shows its progress by writing video memory
; directly: a picture drawn one cell per step, a progress bar and a step counter. With /D
; it writes the counter through DOS instead (INT 21h 09h, digits and backspaces at the
; cursor) every 8th step, and every 512th step a hundred times over itself in one call
; that lasts several timer ticks, so that DOS is busy much of the time. No key is read.
;
; The computation keeps all of AX, BX, CX, DX, SI, DI and BP in use, carries through CF
; from one instruction to the next and walks a table downwards with DF set, so anything
; that disturbs a register or a flag between two instructions changes the result. At the
; end it checks its stack, its segment registers and the DOS state it set up (PSP, DTA,
; INT 23h and 24h, Ctrl-Break checking), writes "checksum <16 hex digits>" to COMPUTE.OUT,
; shows the same on the screen and ends with a return code:
;   0 undisturbed, 1 wrong checksum, 2 stack, segment registers or DF changed,
;   3 DOS state changed, 4 COMPUTE.OUT not written.
        cpu 8086
        org 100h

COLS       equ 80
ROWBYTES   equ COLS * 2
STEPS      equ 10000            ; outer steps, one picture cell each
SHORT_EVERY equ 8               ; with /D, the counter through DOS every so many steps,
LONG_EVERY equ 512              ; a long DOS call every so many,
LONG_TIMES equ 100              ; of the counter written this many times over itself
ROUNDS     equ 16               ; inner rounds per step
PIC_START  equ 1 * ROWBYTES     ; the picture: rows 1 to 21
PIC_END    equ 22 * ROWBYTES
BAR_ROW    equ 22
STATUS_ROW equ 24
COUNTER_COL equ 5               ; "Step " then five digits
TITLE_ATTR equ 70h              ; black on light grey
STATUS     equ 70h
PIC_ATTR   equ 17h              ; light grey on blue
BAR_TODO   equ 08h              ; dark grey
BAR_DONE   equ 0Ah              ; light green

; The checksum of an undisturbed run: BX, DI, DX, BP after the last step.
EXPECT_BX  equ 04E35h
EXPECT_DI  equ 0E5CCh
EXPECT_DX  equ 03D78h
EXPECT_BP  equ 09D78h

start:  mov [sp0], sp
        mov [ss0], ss

        ; The DOS state this program sets up or finds, to compare at the end.
        mov ah, 1Ah             ; own DTA
        mov dx, dta
        int 21h
        mov ax, 3523h
        int 21h
        mov [vec23], bx
        mov [vec23 + 2], es
        mov ax, 3524h
        int 21h
        mov [vec24], bx
        mov [vec24 + 2], es
        mov ax, 3300h
        int 21h
        mov [brk0], dl

        ; /D or /d anywhere in the command tail: the counter through DOS.
        mov si, 81h
        mov cl, [80h]
        xor ch, ch
.tail:  jcxz .screen
        lodsb
        dec cx
        cmp al, '/'
        jne .tail
        jcxz .screen
        lodsb
        dec cx
        and al, 0DFh
        cmp al, 'D'
        jne .tail
        mov byte [dosmode], 1

.screen:
        mov ax, 0003h           ; 80 x 25 colour text, cleared
        int 10h
        mov ax, 0B800h
        mov es, ax
        cld
        xor di, di              ; title row
        mov ax, (TITLE_ATTR << 8) | ' '
        mov cx, COLS
        rep stosw
        mov ax, (PIC_ATTR << 8) | ' '   ; the picture area
        mov cx, (PIC_END - PIC_START) / 2
        rep stosw
        mov ax, (BAR_TODO << 8) | 0B0h  ; the bar, still to do
        mov cx, COLS
        rep stosw
        mov ax, 0720h           ; an empty row
        mov cx, COLS
        rep stosw
        mov ax, (STATUS << 8) | ' '
        mov cx, COLS
        rep stosw
        mov si, title
        mov di, 2
        mov ah, TITLE_ATTR
        call put_text
        mov si, status
        mov di, STATUS_ROW * ROWBYTES
        mov ah, STATUS
        call put_text
        mov si, mode_video
        cmp byte [dosmode], 0
        je .mode
        mov si, mode_dos
.mode:  mov di, STATUS_ROW * ROWBYTES + 22 * 2
        mov ah, STATUS
        call put_text
        mov ah, 02h             ; the cursor where DOS writes the counter
        xor bh, bh
        mov dx, (STATUS_ROW << 8) | COUNTER_COL
        int 10h

        ; The computation. DX:BP a 32-bit sum, BX and DI accumulators, SI the table
        ; (walked downwards, DF set), AX the table byte mixed with DL, CX the rounds.
        mov dx, 1234h
        mov bp, 5678h
        xor bx, bx
        xor di, di
        xor ax, ax
        mov si, table + 80h
        std
.step:  mov cx, ROUNDS
.round: add bp, 9E37h
        adc dx, 79B9h
        rcl di, 1
        lodsb
        and si, 00FFh
        or si, table
        xor ah, dl
        add bx, ax
        adc di, bp
        xchg bl, bh
        loop .round
        call show
        inc word [step]
        cmp word [step], STEPS
        jb .step

        ; Undisturbed? DF still set, the stack and the segments where they were.
        mov byte [code], 2
        pushf
        pop cx
        test cx, 0400h
        jz .regs_bad
        cmp sp, [sp0]
        jne .regs_bad
        mov cx, ss
        cmp cx, [ss0]
        jne .regs_bad
        mov cx, cs
        mov si, ds
        cmp cx, si
        jne .regs_bad
        mov cx, es
        cmp cx, 0B800h
        jne .regs_bad
        mov byte [code], 1
        cmp bx, EXPECT_BX
        jne .regs_bad
        cmp di, EXPECT_DI
        jne .regs_bad
        cmp dx, EXPECT_DX
        jne .regs_bad
        cmp bp, EXPECT_BP
        jne .regs_bad
        mov byte [code], 0
.regs_bad:
        cld
        push bp
        push dx
        push di
        push bx
        mov di, sum_hex
        push ds
        pop es
        mov cx, 4
.hex:   pop ax
        call hex_word
        loop .hex

        ; The DOS state as it was set up.
        cmp byte [code], 0
        jne .dos_done
        mov byte [code], 3
        mov ah, 62h
        int 21h
        mov ax, cs
        cmp bx, ax
        jne .dos_done
        mov ah, 2Fh
        int 21h
        cmp bx, dta
        jne .dos_done
        mov ax, es
        mov cx, cs
        cmp ax, cx
        jne .dos_done
        mov ax, 3523h
        int 21h
        cmp bx, [vec23]
        jne .dos_done
        mov ax, es
        cmp ax, [vec23 + 2]
        jne .dos_done
        mov ax, 3524h
        int 21h
        cmp bx, [vec24]
        jne .dos_done
        mov ax, es
        cmp ax, [vec24 + 2]
        jne .dos_done
        mov ax, 3300h
        int 21h
        cmp dl, [brk0]
        jne .dos_done
        mov byte [code], 0
.dos_done:

        ; COMPUTE.OUT
        mov ah, 3Ch
        xor cx, cx
        mov dx, out_name
        int 21h
        jc .no_file
        mov bx, ax
        mov ah, 40h
        mov cx, line_end - line
        mov dx, line
        int 21h
        jc .no_file
        cmp ax, cx
        jne .no_file
        mov ah, 3Eh
        int 21h
        jnc .report
.no_file:
        cmp byte [code], 0
        jne .report
        mov byte [code], 4

.report:
        mov ax, 0003h           ; a clean screen for the result
        int 10h
        mov ah, 09h
        mov dx, line
        int 21h
        mov dx, ok_text
        cmp byte [code], 0
        je .say
        mov al, [code]
        add al, '0'
        mov [bad_code], al
        mov dx, bad_text
.say:   mov ah, 09h
        int 21h
        mov ah, 4Ch
        mov al, [code]
        int 21h

; One step's marks on the screen: the next picture cell from BL and DH, the progress bar
; and the counter. Keeps every register and the flags.
show:   pushf
        push ax
        push bx
        push cx
        push dx
        push si
        push di
        push bp
        cld
        mov di, [cell]
        mov al, bl              ; a shade from BL
        and al, 3
        add al, 0B0h
        cmp al, 0B3h
        jne .shade
        mov al, 0DBh
.shade: mov ah, bh              ; the colour from BH and DL, on the pass's background
        xor ah, dl
        and ah, 0Fh
        or ah, [pass_bg]
        stosw
        cmp di, PIC_END
        jb .cell
        mov di, PIC_START
        add byte [pass_bg], 10h ; the next pass on the next background
        and byte [pass_bg], 70h
.cell:  mov [cell], di
        mov ax, [step]          ; the bar up to step * 80 / STEPS
        mov cx, COLS
        mul cx
        mov cx, STEPS
        div cx
        shl ax, 1
        add ax, BAR_ROW * ROWBYTES
        mov di, ax
        mov ax, (BAR_DONE << 8) | 0DBh
        stosw
        mov ax, [step]          ; the counter: steps done
        inc ax
        mov di, digits + 4
        mov cx, 5
        mov bx, 10
.digit: xor dx, dx
        div bx
        add dl, '0'
        mov [di], dl
        dec di
        loop .digit
        cmp byte [dosmode], 0
        jne .via_dos
        mov si, digits
        mov di, STATUS_ROW * ROWBYTES + COUNTER_COL * 2
        mov ah, STATUS
        mov cx, 5
.put:   lodsb
        stosw
        loop .put
        jmp .shown
.via_dos:
        test word [step], SHORT_EVERY - 1
        jnz .shown
        mov ah, 09h             ; the digits, then back over them
        mov dx, digits
        int 21h
        test word [step], LONG_EVERY - 1
        jnz .shown
        push es                 ; now and then a long call: the same a hundred times
        push ds
        pop es
        mov di, long_line
        mov bx, LONG_TIMES
.copy:  mov si, digits
        mov cx, digits_end - digits
        rep movsb
        dec bx
        jnz .copy
        mov byte [di], '$'
        pop es
        mov ah, 09h
        mov dx, long_line
        int 21h
.shown: pop bp
        pop di
        pop si
        pop dx
        pop cx
        pop bx
        pop ax
        popf
        ret

; The NUL-terminated text at DS:SI to ES:DI in attribute AH (DF clear).
put_text:
        lodsb
        or al, al
        jz .done
        stosw
        jmp put_text
.done:  ret

; AX as four hex digits at ES:DI (DF clear).
hex_word:
        push cx
        mov cx, 4
.nibble:
        push cx
        mov cl, 4
        rol ax, cl
        pop cx
        push ax
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .digit
        add al, 'A' - '9' - 1
.digit: stosb
        pop ax
        loop .nibble
        pop cx
        ret

title:      db "COMPUTE.COM - a picture computed cell by cell, no key needed", 0
status:     db "Step 00000 of 10000", 0
mode_video: db "counter: video memory", 0
mode_dos:   db "counter: through DOS", 0
out_name:   db "COMPUTE.OUT", 0
line:       db "checksum "
sum_hex:    db "0000000000000000", 13, 10
line_end:   db "$"
ok_text:    db "COMPUTE.COM: undisturbed", 13, 10, "$"
bad_text:   db "COMPUTE.COM: disturbed, code "
bad_code:   db "0", 13, 10, "$"
digits:     db "00000", 8, 8, 8, 8, 8
digits_end: db "$"
dosmode:    db 0
code:       db 0
brk0:       db 0
step:       dw 0
cell:       dw PIC_START
pass_bg:    db 10h              ; the first pass on blue
sp0:        dw 0
ss0:        dw 0
vec23:      dd 0
vec24:      dd 0

; 256 bytes the computation walks through; at an offset whose low byte is 0.
        align 256
table:
%assign i 0
%rep 256
        db (i * 37 + 11) & 0FFh
%assign i i + 1
%endrep

dta:    times 128 db 0
long_line:
        times LONG_TIMES * (digits_end - digits) + 1 db 0
