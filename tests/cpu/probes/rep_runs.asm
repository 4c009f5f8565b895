; Repeated string instructions of every kind over two data segments from CS+1000h, some long
; enough for the timer to interrupt them (an INT 08h handler of our own counts that and
; chains to the BIOS's), some overlapping, backwards, wrapping in the segment or stopped by
; a compare. After each one the probe stores CX, SI, DI, AX and the flags: a record of five
; words from 10h on; 00h holds the interrupts taken, 02h the records written; the timer
; handler logs CX and DI at each interrupt after the code.
;
; The test runs it twice, once with the data segment in plain RAM and once with it marked
; as watched video memory, and expects the same records, memory and clock from both.
; Runs, in order: 0 fill, 1-2 scans of it, 3-4 long copies, 5-7 overlapping copies, 8-9
; wrapping, 10-11 a byte fill and a scan down it, 12 CS: copy, 13-15 compares, 16 scan,
; 17-18 loads, 19 no repetitions.
cpu 8086
org 100h

DATA equ 1000h               ; paragraphs above CS: the data segment
FILL equ 2000h               ; and the segment after it

%macro record 0
  call save
%endmacro

start:
  push ds
  push es
  mov ax, cs
  mov ds, ax
  mov word [00h], 0
  mov word [02h], 0
  mov word [next], 10h
  xor ax, ax
  mov es, ax
  cli
  mov ax, [es:08h * 4]
  mov [old8], ax
  mov ax, [es:08h * 4 + 2]
  mov [old8 + 2], ax
  mov word [es:08h * 4], handler
  mov [es:08h * 4 + 2], cs
  sti

  mov ax, cs
  add ax, DATA
  mov ds, ax
  mov es, ax
  cld

  ; A long fill by words in the second segment, interrupted by the timer, and scans of it:
  ; for a byte that is not there, and for words while equal.
  mov ax, cs
  add ax, FILL
  mov es, ax
  mov di, 0100h
  mov cx, 7000h
  mov ax, 0A55Ah
  rep stosw
  record
  mov di, 0100h
  mov cx, 1000h
  mov al, 11h
  repne scasb
  record
  mov di, 0100h
  mov cx, 2000h
  mov ax, 0A55Ah
  repe scasw
  record
  mov ax, ds
  mov es, ax
  ; A long copy forwards, of the data the test put there.
  mov si, 0
  mov di, 8000h
  mov cx, 3800h
  rep movsw
  record
  ; Backwards, long, not overlapping.
  std
  mov si, 7FFEh
  mov di, 0EFFEh
  mov cx, 3000h
  rep movsw
  record
  cld
  ; Overlapping forwards by one byte: the first byte repeats through the run.
  mov si, 2000h
  mov di, 2001h
  mov cx, 0300h
  rep movsb
  record
  ; Overlapping forwards by words, an odd distance apart.
  mov si, 3000h
  mov di, 3003h
  mov cx, 0180h
  rep movsw
  record
  ; Backwards and overlapping: the last byte repeats downwards.
  std
  mov si, 4400h
  mov di, 43FFh
  mov cx, 0200h
  rep movsb
  record
  cld
  ; Wrapping at the end of the segment, both ways.
  mov di, 0FFF0h
  mov cx, 0010h
  mov ax, 1234h
  rep stosw
  record
  mov si, 0FFF9h
  mov di, 5000h
  mov cx, 0020h
  rep movsb
  record
  ; A fill by bytes, odd length and start, and a scan down it while equal, past its end.
  mov di, 0F001h
  mov cx, 0FFFh
  mov al, 3Ch
  rep stosb
  record
  std
  mov di, 0FFFFh
  mov cx, 1100h
  repe scasb
  record
  cld
  ; A source override: CS: bytes of this program.
  mov si, start
  mov di, 6000h
  mov cx, 0040h
  rep cs movsb
  record
  ; Compares: copy a run, change one byte, compare until the change (REPE) ...
  mov si, 0A000h
  mov di, 0B000h
  mov cx, 0800h
  rep movsb
  mov byte [0B5A5h], 0EEh
  mov si, 0A000h
  mov di, 0B000h
  mov cx, 0800h
  repe cmpsb
  record
  ; ... and a run of words before the change (equal throughout).
  mov si, 0A000h
  mov di, 0B000h
  mov cx, 0200h
  repe cmpsw
  record
  ; REPNE CMPSW over different data stops at the first equal word.
  mov word [0C100h], 4321h
  mov word [0D100h], 4321h
  mov si, 0C000h
  mov di, 0D000h
  mov cx, 0400h
  repne cmpsw
  record
  ; A scan for a byte that is there.
  mov byte [9234h], 0C3h
  mov di, 9000h
  mov cx, 0800h
  mov al, 0C3h
  repne scasb
  record
  ; Loads: the last element stays in the accumulator.
  mov si, 1000h
  mov cx, 0555h
  rep lodsb
  record
  mov si, 1001h
  mov cx, 0555h
  rep lodsw
  record
  ; No repetitions at all.
  xor cx, cx
  mov si, 1234h
  mov di, 5678h
  rep movsw
  record

  mov ax, cs
  mov ds, ax
  cli
  xor ax, ax
  mov es, ax
  mov ax, [old8]
  mov [es:08h * 4], ax
  mov ax, [old8 + 2]
  mov [es:08h * 4 + 2], ax
  sti
  pop es
  pop ds
  retf

; Stores CX SI DI AX FLAGS at CS:[next] and moves it on; keeps every register.
save:
  pushf
  push bx
  push bp
  mov bp, sp
  mov bx, [cs:next]
  mov [cs:bx], cx
  mov [cs:bx + 2], si
  mov [cs:bx + 4], di
  mov [cs:bx + 6], ax
  push ax
  mov ax, [bp + 4]           ; the flags pushed first
  mov [cs:bx + 8], ax
  pop ax
  add word [cs:next], 10
  inc word [cs:02h]
  pop bp
  pop bx
  popf
  ret

; Counts the interrupt and logs where it came: CX and DI of the interrupted run.
handler:
  inc word [cs:00h]
  push bx
  mov bx, [cs:log_next]
  cmp bx, log_end
  jae .full
  mov [cs:bx], cx
  mov [cs:bx + 2], di
  add word [cs:log_next], 4
.full:
  pop bx
  jmp far [cs:old8]
old8: dd 0
next: dw 0
log_next: dw log
log: times 64 dw 0
log_end:
