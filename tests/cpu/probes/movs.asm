; MOVSB and MOVSW, once and repeated, forwards and backwards, with a segment override on
; the source. Source bytes are at `src` in this segment; copies go to the segment 1000h
; paragraphs above. Registers after each step are stored at offsets 00h-1Fh.
cpu 8086
org 100h
start:
  push ds
  push es
  mov ax, cs
  mov ds, ax
  add ax, 1000h
  mov es, ax
  cld
  mov si, src               ; one byte
  xor di, di
  movsb
  mov [00h], si
  mov [02h], di
  mov si, src               ; four words
  mov di, 10h
  mov cx, 4
  rep movsw
  mov [04h], cx
  mov [06h], si
  mov [08h], di
  std                       ; five bytes backwards
  mov si, src + 4
  mov di, 24h
  mov cx, 5
  rep movsb
  cld
  mov [0Ah], si
  mov [0Ch], di
  mov si, 10h               ; ES:SI to ES:DI, three words
  mov di, 40h
  mov cx, 3
  rep es movsw
  mov [0Eh], si
  mov [10h], di
  xor cx, cx                ; REP with CX = 0 moves nothing
  mov si, src
  mov di, 60h
  rep movsb
  mov [12h], si
  mov [14h], di
  mov si, src               ; one word with a CS: override
  mov di, 70h
  cs movsw
  mov [16h], si
  mov [18h], di
  pop es
  pop ds
  retf
src: db 11h, 22h, 33h, 44h, 55h, 66h, 77h, 88h, 99h
