; AUDIT.COM: calls every INT 21h function DOS 3.30 documents (and the ones programs of its
; time use without documentation), each with harmless arguments, and from DOS 4 on the
; later ones too. It checks the calls that must succeed, counts them, and ends with
; "AUDIT: done" and return code 0, or names the first call that failed (its AX before and
; after) and returns 1. The keyboard functions read what is typed after "AUDIT: keys?":
; "abc" for 01h, 07h and 08h, a line for 0Ah and a line for a read of standard input.
; It runs itself as a child to end through 00h ("AUDIT /0") and stay resident through 31h
; ("AUDIT /K"), and loads itself as an overlay.
        cpu 8086
        org 100h

DTA_SIZE   equ 128
FCB_RECORD equ 16
TAIL       equ 80h

; A call that may answer anything but must not fault.
%macro dos 1
        mov ax, %1
        call do_dos
%endmacro
; A call that must succeed (carry clear).
%macro must 1
        mov ax, %1
        call do_dos
        jc failed
%endmacro

start:  mov sp, stack_top
        mov bx, (program_end - $$ + 100h + 15) / 16
        mov ah, 4Ah                     ; keep only what the program uses
        int 21h
        jc early_failure
        mov si, TAIL + 1                ; a child's mode: "/0" or "/K"
.tail:  lodsb
        cmp al, 0Dh
        je parent
        cmp al, '/'
        jne .tail
        lodsb
        cmp al, '0'
        je child_zero
        cmp al, 'K'
        je child_resident
        jmp parent

child_zero:
        mov ah, 00h                     ; ends with return code 0 (CS is the PSP)
        int 21h
child_resident:
        mov dx, (program_end - $$ + 100h + 15) / 16
        mov ax, 3105h                   ; resident, return code 5
        int 21h
early_failure:
        mov ax, 4C01h
        int 21h

parent:
        dos 3000h
        mov [major], al
        mov [minor], ah

; --- console
        mov dl, '<'
        dos 0200h
        mov dl, '>'
        dos 0600h
        mov dx, text_dollar
        must 0900h
        dos 0B00h
        mov dl, 0FFh
        dos 0600h                       ; no key waiting: ZF set
        dos 0C0Bh                       ; flush, then the input status
        mov dl, 0FFh
        dos 0C06h
        mov dx, text_keys
        dos 0900h
        dos 0100h
        dos 0700h
        dos 0800h
        mov dx, line
        mov byte [line], 20
        dos 0A00h
        mov bx, 0                       ; standard input
        mov cx, 20
        mov dx, buffer
        must 3F00h
        mov dx, crlf
        dos 0900h

; --- auxiliary device and printer
        mov dl, 'A'
        dos 0400h
        dos 0300h
        mov dl, 0Dh
        dos 0500h

; --- drives and the DTA
        dos 0D00h
        dos 1900h
        mov [drive], al
        mov dl, al
        dos 0E00h
        mov dx, dta
        dos 1A00h
        dos 2F00h
        push ds
        dos 1B00h
        mov dl, 0
        dos 1C00h
        pop ds
        cmp al, 0FFh
        je failed
        push ds
        dos 1F00h
        mov dl, 0
        dos 3200h
        pop ds
        cmp al, 0FFh
        je failed
        mov dl, 0
        dos 3600h
        cmp ax, 0FFFFh
        je failed

; --- FCB files
        mov si, fcb_name
        mov di, fcb
        dos 2901h
        cmp al, 0FFh
        je failed
        mov dx, fcb
        dos 1600h                       ; create
        or al, al
        jnz failed
        mov word [fcb + 0Eh], FCB_RECORD
        mov dx, fcb
        dos 1500h                       ; sequential write (the DTA's first record)
        or al, al
        jnz failed
        mov word [fcb + 21h], 1
        mov word [fcb + 23h], 0
        mov dx, fcb
        dos 2200h                       ; random write
        mov dx, fcb
        dos 1000h                       ; close
        mov dx, fcb
        dos 0F00h                       ; open
        or al, al
        jnz failed
        mov word [fcb + 0Eh], FCB_RECORD
        mov dx, fcb
        dos 1400h                       ; sequential read
        mov dx, fcb
        dos 2400h                       ; set the random record
        mov dx, fcb
        dos 2100h                       ; random read
        mov cx, 1
        mov dx, fcb
        dos 2700h                       ; block read
        mov cx, 1
        mov dx, fcb
        dos 2800h                       ; block write
        mov dx, fcb
        dos 2300h                       ; size
        mov dx, fcb
        dos 1000h
        mov dx, fcb
        dos 1100h                       ; find first
        or al, al
        jnz failed
        mov dx, fcb
        dos 1200h                       ; find next: no more
        mov si, fcb_new_name
        mov di, fcb + 11h
        mov cx, 11
        rep movsb
        mov dx, fcb
        dos 1700h                       ; rename
        or al, al
        jnz failed
        mov si, fcb_new_name
        mov di, fcb + 1
        mov cx, 11
        rep movsb
        mov dx, fcb
        dos 1300h                       ; delete
        or al, al
        jnz failed

; --- vectors, PSPs, date and time, flags
        dos 3560h
        mov [vector], bx
        mov [vector + 2], es
        push ds
        lds dx, [vector]
        dos 2560h
        pop ds
        mov bx, 16
        must 4800h
        mov [block], ax
        mov dx, ax
        dos 2600h                       ; a PSP there
        mov dx, [block]
        mov si, [block]
        add si, 16
        must 5500h                      ; a child PSP there: it becomes the current one
        dos 5100h
        cmp bx, [block]
        jne failed
        mov bx, cs
        dos 5000h                       ; back to this program's
        dos 6200h
        mov ax, cs
        cmp bx, ax
        jne failed
        mov es, [block]
        must 4900h
        push cs
        pop es
        dos 2A00h
        dos 2B00h                       ; the same date again
        or al, al
        jnz failed
        dos 2C00h
        dos 2D00h
        or al, al
        jnz failed
        dos 5400h
        dos 2E00h
        dos 3300h
        dos 3301h
        dos 3302h
        dos 3400h
        dos 3700h
        mov dx, buffer
        must 3800h
        mov bx, 0FFFFh
        mov cx, 41
        mov dx, 0FFFFh
        mov di, buffer
        must 6501h
        mov bx, 0FFFFh
        mov cx, 5
        mov dx, 0FFFFh
        mov di, buffer
        must 6502h
        must 6601h
        dos 5800h
        mov bx, ax
        must 5801h
        push ds
        dos 5200h
        pop ds
        push cs
        pop es
        mov bx, 0
        dos 5900h
        mov cl, 19h                     ; the CP/M-style entry: current drive
        call 5
        inc word [calls]
        cmp al, [drive]
        jne failed

; --- directories
        mov dx, dir_name
        must 3900h
        must 3B00h
        mov dl, 0
        mov si, buffer
        must 4700h
        mov dx, root
        must 3B00h
        mov dx, dir_name
        must 3A00h

; --- handle files
        mov dx, file_name
        mov cx, 0
        must 3C00h
        mov [handle], ax
        mov bx, ax
        mov cx, text_dollar_len
        mov dx, text_dollar
        must 4000h
        mov bx, [handle]
        must 3E00h
        mov dx, file_name
        must 3D02h                      ; open for reading and writing
        mov [handle], ax
        mov bx, ax
        must 6800h                      ; commit
        mov bx, [handle]
        mov cx, 0
        mov dx, 0
        must 4200h
        mov bx, [handle]
        mov cx, 4
        mov dx, buffer
        must 3F00h
        mov bx, [handle]
        must 4500h
        mov [handle2], ax
        mov bx, [handle]
        mov cx, [handle2]
        must 4600h
        mov bx, [handle]
        must 5700h
        mov bx, [handle]
        must 5701h
        mov bx, [handle]
        mov cx, 0
        mov dx, 0
        mov si, 0
        mov di, 1
        dos 5C00h                       ; refused without SHARE
        mov bx, [handle]
        must 4400h
        mov bx, 1
        must 4400h
        and dx, 00FFh
        mov bx, 1
        must 4401h
        mov bx, [handle]
        dos 4406h
        mov bx, [handle]
        dos 4407h
        mov bx, [handle]
        mov cx, 4
        mov dx, buffer
        dos 4402h                       ; no device takes control strings
        mov bl, 0
        mov cx, 4
        mov dx, buffer
        dos 4404h
        mov bl, 0
        must 4408h
        mov bl, 0
        must 4409h
        mov bx, [handle]
        must 440Ah
        mov cx, 1
        mov dx, 1
        must 440Bh
        mov bx, [handle2]
        must 3E00h
        mov bx, [handle]
        must 3E00h
        mov dx, file_name
        must 4300h
        mov dx, file_name
        mov cx, 0
        must 4301h
        mov dx, file_name
        mov di, new_file_name
        must 5600h
        mov dx, new_file_name
        must 4100h
        mov dx, file_name2
        mov cx, 0
        must 5B00h
        mov bx, ax
        must 3E00h
        mov dx, file_name2
        must 4100h
        mov di, temp_name
        mov byte [di], 0
        mov dx, di
        mov cx, 0
        must 5A00h
        mov bx, ax
        must 3E00h
        mov dx, temp_name
        must 4100h
        mov dx, pattern
        mov cx, 0
        must 4E00h
        dos 4F00h
        mov bx, 20
        must 6700h
        mov si, program_name
        mov di, buffer
        must 6000h

; --- drives through IOCTL (3.20 on)
        cmp byte [major], 3
        ja .generic
        cmp byte [minor], 20
        jb .no_generic
.generic:
        mov bl, 0
        mov cx, 0860h                   ; get device parameters
        mov dx, buffer
        must 440Dh
        mov bl, 0
        must 440Eh
        mov bl, 0
        must 440Fh
.no_generic:

; --- networking as DOS answers without a network
        mov dx, buffer
        dos 5E00h
        mov bx, 0
        mov si, buffer
        mov di, buffer + 16
        dos 5F02h

; --- memory
        mov bx, 1
        must 4800h
        mov es, ax
        mov bx, 2
        must 4A00h
        must 4900h
        push cs
        pop es

; --- programs: a child ending through 00h, one staying resident, an overlay
        mov si, tail_zero
        call run_child
        dos 4D00h
        or ax, ax
        jnz failed
        mov si, tail_resident
        call run_child
        dos 4D00h
        cmp ax, 0305h
        jne failed
        mov bx, (program_end - $$ + 100h + 15) / 16
        must 4800h
        mov [overlay], ax
        mov [overlay + 2], ax
        mov dx, program_name
        mov bx, overlay
        must 4B03h
        mov es, [overlay]
        mov ax, [es:start - 100h]
        cmp ax, [start]
        jne failed
        must 4900h
        push cs
        pop es

; --- DOS 4 on
        cmp byte [major], 4
        jb .done
        dos 3305h
        push ds
        dos 6300h                       ; DS:SI at the lead-byte table
        pop ds
        push ds
        pop es
        mov si, file_name
        mov bx, 0002h                   ; read and write
        mov cx, 0
        mov dx, 0012h                   ; create or replace
        must 6C00h
        mov bx, ax
        must 3E00h
        mov dx, file_name
        must 4100h
        cmp byte [major], 5
        jb .done
        dos 3306h
        mov bx, 1
        mov cx, 0460h
        dos 4410h
        mov bl, 0
        mov cx, 0860h
        dos 4411h

.done:  mov dx, text_done
        dos 0900h
        mov ax, [calls]
        call print_hex
        mov dx, crlf
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

failed: mov [after], ax
        mov dx, text_failed
        mov ah, 09h
        int 21h
        mov ax, [before]
        call print_hex
        mov dl, ' '
        mov ah, 02h
        int 21h
        mov ax, [after]
        call print_hex
        mov dx, crlf
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h

; INT 21h with AX as given, which is kept for the failure report; counts the call.
do_dos: mov [before], ax
        int 21h
        inc word [calls]
        ret

; Runs this program as a child with the tail at SI (a length byte, the text, CR).
run_child:
        mov [exec_block + 2], si
        mov [exec_block + 4], cs
        mov word [exec_block + 6], 5Ch      ; this program's FCBs
        mov [exec_block + 8], cs
        mov word [exec_block + 0Ah], 6Ch
        mov [exec_block + 0Ch], cs
        mov word [exec_block], 0            ; the parent's environment
        mov dx, program_name
        mov bx, exec_block
        push ds
        pop es
        must 4B00h
        mov ax, cs
        mov ds, ax
        mov es, ax
        ret

; AX as four hexadecimal digits.
print_hex:
        mov cx, 4
.digit: push cx
        mov cl, 4
        rol ax, cl
        push ax
        and al, 0Fh
        add al, '0'
        cmp al, '9'
        jbe .show
        add al, 'A' - '9' - 1
.show:  mov dl, al
        mov ah, 02h
        int 21h
        pop ax
        pop cx
        loop .digit
        ret

text_dollar:   db "AUDIT: console", 13, 10, "$"
text_dollar_len equ $ - text_dollar
text_keys:     db "AUDIT: keys? $"
text_done:     db "AUDIT: done, calls $"
text_failed:   db "AUDIT: failed, AX before and after $"
crlf:          db 13, 10, "$"
fcb_name:      db "AUDITFCB.TMP", 0
fcb_new_name:  db "AUDITFC2TMP"
dir_name:      db "AUDITDIR", 0
root:          db "\", 0
file_name:     db "AUDIT1.TMP", 0
file_name2:    db "AUDIT2.TMP", 0
new_file_name: db "AUDIT3.TMP", 0
pattern:       db "*.*", 0
program_name:  db "AUDIT.COM", 0
tail_zero:     db 3, " /0", 13
tail_resident: db 3, " /K", 13

; Working storage, zeroed in the file so that the program's size is known.
calls:      dw 0
before:     dw 0
after:      dw 0
major:      db 0
minor:      db 0
drive:      db 0
handle:     dw 0
handle2:    dw 0
block:      dw 0
vector:     dw 0, 0
overlay:    dw 0, 0
exec_block: times 14 db 0
fcb:        times 37 db 0
line:       times 24 db 0
temp_name:  times 80 db 0
buffer:     times 256 db 0
dta:        times DTA_SIZE db 0
            times 512 db 0
stack_top:
program_end:
