; FCBDEMO.COM: files through FCBs only. It parses a name into an FCB (29h), creates the
; file (16h), writes two 16-byte records in sequence (15h), closes it (10h), opens it
; again (0Fh), reads the second record at random (21h) and compares it, renames the file
; (17h), and says whether everything held. Return code 0 when it did, 1 when not.
        cpu 8086
        org 100h

RECORD equ 16

start:  mov dx, buffer          ; the DTA
        mov ah, 1Ah
        int 21h

        mov si, name
        mov di, fcb
        mov ax, 2901h
        int 21h
        cmp al, 0FFh
        je failed

        mov dx, fcb
        mov ah, 16h             ; create
        int 21h
        or al, al
        jnz failed
        mov word [fcb + 0Eh], RECORD

        mov si, record1
        call write_record
        mov si, record2
        call write_record

        mov dx, fcb
        mov ah, 10h             ; close
        int 21h
        or al, al
        jnz failed

        mov dx, fcb
        mov ah, 0Fh             ; open
        int 21h
        or al, al
        jnz failed
        mov word [fcb + 0Eh], RECORD
        mov word [fcb + 21h], 1 ; the second record
        mov word [fcb + 23h], 0
        mov dx, fcb
        mov ah, 21h             ; random read
        int 21h
        or al, al
        jnz failed
        mov si, buffer
        mov di, record2
        mov cx, RECORD
        repe cmpsb
        jne failed
        mov dx, fcb
        mov ah, 10h
        int 21h

        ; Rename: the drive and name at 00h, the new name at 11h.
        mov si, new_name
        mov di, fcb + 11h
        mov cx, 11
        rep movsb
        mov dx, fcb
        mov ah, 17h
        int 21h
        or al, al
        jnz failed

        mov dx, good
        mov ah, 09h
        int 21h
        mov ax, 4C00h
        int 21h

failed: mov dx, bad
        mov ah, 09h
        int 21h
        mov ax, 4C01h
        int 21h

; One record from DS:SI through the DTA.
write_record:
        mov di, buffer
        mov cx, RECORD
        rep movsb
        mov dx, fcb
        mov ah, 15h
        int 21h
        or al, al
        jnz failed
        ret

name:     db "FCBOUT.TXT", 0
new_name: db "FCBDONE TXT"
record1:  db "first record   ", 10
record2:  db "second record  ", 10
good:     db "FCB functions OK", 13, 10, "$"
bad:      db "FCB functions FAILED", 13, 10, "$"
fcb:      times 37 db 0
buffer:   times 128 db 0
