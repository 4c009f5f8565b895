; HANG.COM: a program that never ends, with interrupts off: the PC stops as a real one
; would, and only a reset brings it back.
        cpu 8086
        org 100h

start:  mov dx, message
        mov ah, 09h
        int 21h
        cli
.stop:  hlt
        jmp .stop

message: db "HANG.COM stops the PC", 13, 10, "$"
