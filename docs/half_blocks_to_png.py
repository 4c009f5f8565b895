#!/usr/bin/env python3
# Draws what `pc`'s `screen ansi` prints for a graphics mode (rows of SGR colours, upper
# half blocks and blanks) as a PNG, each character cell 8 x 16 pixels, so the README can
# show what the terminal shows. Usage: half_blocks_to_png.py IN.txt OUT.png
import re, sys, zlib, struct
pal16 = [(0,0,0),(0xAA,0,0),(0,0xAA,0),(0xAA,0x55,0),(0,0,0xAA),(0xAA,0,0xAA),(0,0xAA,0xAA),(0xAA,0xAA,0xAA),
         (0x55,0x55,0x55),(0xFF,0x55,0x55),(0x55,0xFF,0x55),(0xFF,0xFF,0x55),(0x55,0x55,0xFF),(0xFF,0x55,0xFF),(0x55,0xFF,0xFF),(0xFF,0xFF,0xFF)]
text = open(sys.argv[1], encoding='utf-8').read()
rows = []
for line in text.split('\n'):
    if not line: continue
    fg = bg = (0,0,0); cells = []
    for tok in re.findall(r'\x1b\[([0-9;]*)m|(.)', line):
        if tok[0] or tok[1] == '':
            n = [int(x) for x in tok[0].split(';') if x]
            i = 0
            while i < len(n):
                p = n[i]
                if p in (38,48) and n[i+1] == 2:
                    c = tuple(n[i+2:i+5]); i += 5
                    if p == 38: fg = c
                    else: bg = c
                    continue
                if 30 <= p <= 37: fg = pal16[p-30]
                elif 90 <= p <= 97: fg = pal16[p-90+8]
                elif 40 <= p <= 47: bg = pal16[p-40]
                elif 100 <= p <= 107: bg = pal16[p-100+8]
                i += 1
        else:
            ch = tok[1]
            cells.append((fg, bg) if ch == '\u2580' else (bg, bg))
    rows.append(cells)
cw, ch = 8, 16
w = max(len(r) for r in rows) * cw; h = len(rows) * ch
raw = bytearray()
for r in rows:
    for y in range(ch):
        raw.append(0)
        for (up, lo) in r:
            c = up if y < ch // 2 else lo
            raw += bytes(c) * cw
        raw += bytes(3 * (w - len(r) * cw))
def chunk(t, d): return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
png = b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) + chunk(b'IEND', b'')
open(sys.argv[2], 'wb').write(png)
