; RELOC.EXE: an MZ program of three segments (code, a far routine, data) whose segment
; references DOS must relocate: a MOV of the data segment and a far pointer in the data.
; It prints from its data segment, calls the far routine through the relocated pointer
; and ends with return code 7.
        cpu 8086
        org 0

HEADER_PARAS equ 4

header: db "MZ"
        dw (file_end - header) % 512            ; bytes in the last page
        dw (file_end - header + 511) / 512      ; pages
        dw (reloc_end - reloc_table) / 4        ; relocations
        dw HEADER_PARAS                         ; header paragraphs
        dw 10h                                  ; minimum paragraphs beyond the image
        dw 20h                                  ; maximum
        dw (stack_seg - image) / 16             ; SS
        dw stack_top - stack_seg                ; SP
        dw 0                                    ; checksum
        dw main - code_seg                      ; IP
        dw (code_seg - image) / 16              ; CS
        dw reloc_table                          ; relocation table
        dw 0                                    ; overlay
reloc_table:
        dw fix_data + 1 - code_seg, (code_seg - image) / 16
        dw far_ptr + 2 - data_seg, (data_seg - image) / 16
reloc_end:
        times HEADER_PARAS * 16 - ($ - header) db 0

image:
code_seg:
main:   mov ax, es                      ; the PSP, kept for the end
fix_data:
        mov ax, (data_seg - image) / 16 ; relocated: the data segment
        mov ds, ax
        mov dx, message - data_seg
        mov ah, 09h
        int 21h
        call far [far_ptr - data_seg]   ; a far pointer relocated in the data
        mov ax, 4C07h
        int 21h

        align 16
far_seg:
far_routine:
        mov dx, far_message - data_seg
        mov ah, 09h
        int 21h
        retf

        align 16
data_seg:
message:     db "RELOC.EXE: data segment relocated", 13, 10, "$"
far_message: db "RELOC.EXE: far call through a relocated pointer", 13, 10, "$"
far_ptr:     dw far_routine - far_seg, (far_seg - image) / 16

        align 16
stack_seg:
        times 256 db 0
stack_top:
file_end:
