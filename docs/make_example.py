#!/usr/bin/env python3
"""Writes docs/example.kvr: the snapshot shown in the README (a text screen of 80 x 25
cells, character and attribute byte each, row by row). Render it with
    build/qview --png docs/qview-example.png docs/example.kvr
"""

import os

ROWS, COLS = 25, 80
cells = [[(0x20, 0x17)] * COLS for _ in range(ROWS)]


def put(row, col, text, attr):
    for i, ch in enumerate(text):
        code = ch if isinstance(ch, int) else ord(ch)
        cells[row][col + i] = (code, attr)


def box(top, left, bottom, right, attr, title=""):
    put(top, left, [0xC9] + [0xCD] * (right - left - 1) + [0xBB], attr)
    for r in range(top + 1, bottom):
        put(r, left, [0xBA] + [0x20] * (right - left - 1) + [0xBA], attr)
    put(bottom, left, [0xC8] + [0xCD] * (right - left - 1) + [0xBC], attr)
    if title:
        put(top, left + (right - left - len(title)) // 2, title, attr)


# Menu bar and status line.
put(0, 0, " " * COLS, 0x70)
put(0, 1, " File   Edit   Search   View   Options   Help", 0x70)
for col in (2, 9, 16, 25, 32, 43):
    put(0, col, cells[0][col][0:1] and [cells[0][col][0]], 0x74)
put(24, 0, " " * COLS, 0x30)
put(24, 1, "F1 Help  F2 Save  F10 Menu", 0x30)
put(24, 62, "Ln 12  Col 40", 0x30)

# The main window with some text.
box(1, 0, 23, 79, 0x1F, " QVIEW.TXT ")
text = [
    "QVIEW puts a snapshot back on the screen: it reads the 4000 bytes of a .KVR",
    "file and copies them to text video memory, page 0, exactly as they were.",
    "",
    "Every character of code page 437 is drawn by the PC's own character set:",
]
for i, line in enumerate(text):
    put(3 + i, 3, line, 0x1F if i == 0 else 0x17)
put(8, 3, bytes(range(0x01, 0x20)).replace(b"\x00", b" ").decode("latin-1"), 0x1E)
put(9, 3, bytes(range(0xB0, 0xE0)).decode("latin-1"), 0x1B)
put(10, 3, bytes(range(0xE0, 0x100)).decode("latin-1") + bytes(range(0x80, 0x90)).decode("latin-1"), 0x1A)

# A dialog with a shadow.
box(12, 14, 20, 65, 0x4F, " Snapshot ")
put(14, 17, "Save the screen as:", 0x4F)
put(15, 17, " C:\\SNAPS\\DESKTOP.KVR" + " " * 23, 0x1E)
put(17, 17, "Overwrite the existing file?", 0x4F)
put(18, 28, "  Yes  ", 0x2F)
put(18, 40, "  No  ", 0x70)
for r in range(13, 22):
    put(r, 66, [cells[r][66][0]] * 2, 0x08)
put(21, 16, [cells[21][c][0] for c in range(16, 68)], 0x08)

# The sixteen colours, and blinking text.
for i in range(16):
    put(22, 3 + i * 3, "\xdb\xdb ", i)
put(22, 52, " blinking ", 0x9E)
put(22, 64, " bright ", 0x0F)

data = bytearray()
for row in cells:
    for ch, attr in row:
        data += bytes((ch, attr))
assert len(data) == 4000
with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "example.kvr"), "wb") as f:
    f.write(data)
