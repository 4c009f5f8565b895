/*
 * Draws characters into graphics memory and recognises them again from their dots. Write and Read
 * both walk a cell line by line: GlyphAt finds the font bytes, LineStart the screen address, and
 * WriteLine or ReadLine converts eight dots to or from the mode's layout, be it planes, a byte a
 * dot, two bits or one. In planar modes the line calls work only between a BeginPlanar call and
 * EndPlanar, because they rely on the graphics controller's write or read mode.
 */
#include "pc/bios/video_graphics_text.h"

#include <algorithm>
#include <array>

#include "pc/bios/bios_data_area.h"
#include "pc/machine.h"

namespace pc::video {

namespace {

constexpr int kDotsPerCell = 8;
constexpr int kCgaCellHeight = 8;
constexpr uint8_t kXorColor = 0x80;  // colour bit 7: combine by exclusive or
constexpr uint8_t kLeftmostDot = 0x80;
constexpr int kCharacters = 256;
constexpr int kMaxCellHeight = 32;  // the tallest font INT 10h 11h takes
constexpr uint8_t kTwoBitMask = 0x03;
constexpr uint8_t kOneBitMask = 0x01;
constexpr uint8_t kAllPlanes = 0x0F;
constexpr uint8_t kOpenBitMask = 0xFF;
constexpr uint8_t kWriteMode2 = 0x02;  // each plane's bits from one bit of the colour
constexpr uint8_t kBackground = 0x00;
constexpr uint8_t kXorFunction = graphics::kFunctionXor << graphics::kFunctionShift;

}  // namespace

bool GraphicsText::Planar() const {
  return s_.info->layout == Layout::kPlanar && m_.video().PlanesMapped();
}

bool GraphicsText::Draws() const {
  return s_.info != nullptr && !s_.text() && (Planar() || screen_.GraphicsRows());
}

uint16_t GraphicsText::LineStart(uint8_t page, int row, int line, int col) const {
  if (!Planar()) return screen_.LineOffset(page, row, line, col);
  // A byte holds eight dots of each plane; pages follow each other.
  const int y = row * CellHeight() + line;
  return static_cast<uint16_t>(s_.PageStart(page) + y * s_.cols + col);
}

void GraphicsText::BeginPlanarWrite(bool xors) {
  // All planes must be open, since a colour's 0 bits have to clear their planes just as its 1 bits
  // set theirs.
  WriteSequencer(m_, sequencer::kMapMask, kAllPlanes);
  WriteGraphics(m_, graphics::kDataRotate, xors ? kXorFunction : uint8_t{0});
  WriteGraphics(m_, graphics::kMode,
                static_cast<uint8_t>(PlaneSetupFor(*s_.info).graphics_mode | kWriteMode2));
}

void GraphicsText::BeginPlanarRead() {
  // Read mode 1 against colour 0 in every plane: a bit is set where the dot is background.
  WriteGraphics(m_, graphics::kColorCompare, kBackground);
  WriteGraphics(m_, graphics::kColorDontCare, kAllPlanes);
  WriteGraphics(m_, graphics::kMode,
                static_cast<uint8_t>(PlaneSetupFor(*s_.info).graphics_mode | graphics::kReadMode1));
}

void GraphicsText::EndPlanar() {
  WriteGraphics(m_, graphics::kBitMask, kOpenBitMask);
  WriteGraphics(m_, graphics::kDataRotate, 0);
  WriteGraphics(m_, graphics::kMode, PlaneSetupFor(*s_.info).graphics_mode);
}

int GraphicsText::CellHeight() const {
  // CGA modes keep 8 lines whatever height the state gives, as their fonts are addressed in steps
  // of 8 bytes.
  return s_.info->layout == Layout::kCgaGraphics ? kCgaCellHeight : s_.char_height;
}

FarPtr GraphicsText::GlyphAt(uint8_t ch) const {
  Memory& mem = m_.memory();
  if (s_.info->layout == Layout::kCgaGraphics) {
    if (ch >= kGraphicsUpperChars) {
      // A vector never set is 0000h:0000h, and the glyphs come from there, as on the PC.
      return mem.ReadFarPtr(VectorSlot(vec::kGraphicsChars)) +
             static_cast<uint16_t>((ch - kGraphicsUpperChars) * kCgaCellHeight);
    }
    const FarPtr lower =
        HasRowsField(s_.adapter) ? mem.ReadFarPtr(VectorSlot(vec::kEgaFont)) : rom::kGraphicsFont;
    return lower + static_cast<uint16_t>(ch * kCgaCellHeight);
  }
  return mem.ReadFarPtr(VectorSlot(vec::kEgaFont)) + static_cast<uint16_t>(ch * CellHeight());
}

bool GraphicsText::Xors(uint8_t color) const {
  // In the 256-colour mode bit 7 is part of the colour number, so it can't ask for exclusive or.
  return (color & kXorColor) != 0 && s_.info->layout != Layout::kLinear;
}

bool GraphicsText::LineOnScreen(int row, int line) const {
  return row * CellHeight() + line < s_.info->scan_lines;
}

void GraphicsText::WriteLine(uint16_t offset, uint8_t bits, uint8_t color) {
  Memory& mem = m_.memory();
  const FarPtr at(s_.segment(), offset);
  if (Planar()) {
    // Each write first reads the byte, so that the latches hold the dots the bit mask keeps.
    WriteGraphics(m_, graphics::kBitMask, bits);
    mem.ReadByte(at);
    mem.WriteByte(at, color);
    // Replacing needs a second pass that sets the glyph's clear dots to colour 0. Under exclusive
    // or that pass would change nothing.
    if (!Xors(color)) {
      WriteGraphics(m_, graphics::kBitMask, static_cast<uint8_t>(~bits));
      mem.ReadByte(at);
      mem.WriteByte(at, kBackground);
    }
    return;
  }
  if (s_.info->layout == Layout::kLinear) {
    for (int x = 0; x < kDotsPerCell; ++x) {
      mem.WriteByte(at + static_cast<uint16_t>(x), (bits & (kLeftmostDot >> x)) ? color : 0);
    }
    return;
  }
  const bool xors = Xors(color);
  auto put = [&](FarPtr where, uint8_t value) {
    mem.WriteByte(where, xors ? static_cast<uint8_t>(mem.ReadByte(where) ^ value) : value);
  };
  if (s_.info->bits_per_dot == 2) {
    // Each dot of the glyph becomes two bits of the colour: four dots a byte.
    uint16_t dots = 0;
    for (int x = 0; x < kDotsPerCell; ++x) {
      if (bits & (kLeftmostDot >> x)) {
        // The leftmost dot goes to the top two bits: glyph byte 81h in colour 3 gives C003h,
        // stored as C0h and then 03h.
        dots = static_cast<uint16_t>(dots | (color & kTwoBitMask) << (2 * (kDotsPerCell - 1 - x)));
      }
    }
    put(at, static_cast<uint8_t>(dots >> 8));
    put(at + 1, static_cast<uint8_t>(dots));
    return;
  }
  // One bit a dot. The CGA's 640-dot mode draws the glyph whatever the colour (only bit 7
  // counts there, as on the PC); the 640x480 mode draws it in colour 1 or 0.
  const bool cga = s_.info->layout == Layout::kCgaGraphics;
  // In the 640x480 mode an even colour such as 2 has bit 0 clear, so the whole line is written as
  // 0.
  put(at, (cga || (color & kOneBitMask)) ? bits : uint8_t{0});
}

// Returns a line as a glyph byte with a 1 for each dot not in colour 0. The planar read gives a 1
// for background, hence the inversion.
uint8_t GraphicsText::ReadLine(uint16_t offset) {
  Memory& mem = m_.memory();
  const FarPtr at(s_.segment(), offset);
  if (Planar()) return static_cast<uint8_t>(~mem.ReadByte(at));
  uint8_t bits = 0;
  if (s_.info->layout == Layout::kLinear) {
    for (int x = 0; x < kDotsPerCell; ++x) {
      if (mem.ReadByte(at + static_cast<uint16_t>(x)) != 0) {
        bits = static_cast<uint8_t>(bits | (kLeftmostDot >> x));
      }
    }
    return bits;
  }
  if (s_.info->bits_per_dot == 2) {
    const uint16_t dots = static_cast<uint16_t>(mem.ReadByte(at) << 8 | mem.ReadByte(at + 1));
    for (int x = 0; x < kDotsPerCell; ++x) {
      if ((dots >> (2 * (kDotsPerCell - 1 - x))) & kTwoBitMask) {
        bits = static_cast<uint8_t>(bits | (kLeftmostDot >> x));
      }
    }
    return bits;
  }
  return mem.ReadByte(at);
}

void GraphicsText::Write(uint8_t page, int row, int col, uint8_t ch, uint8_t color,
                         uint16_t count) {
  if (!Draws()) return;
  Memory& mem = m_.memory();
  const FarPtr glyph = GlyphAt(ch);
  const int height = CellHeight();
  const bool planar = Planar();
  if (planar) BeginPlanarWrite(Xors(color));
  for (uint16_t i = 0; i < count; ++i) {
    if (col >= s_.cols) {
      col = 0;
      ++row;
    }
    // This leaves the loop and not the method, so that EndPlanar still runs.
    if (row >= s_.rows || !LineOnScreen(row, 0)) break;
    // A bottom row that only partly fits is cut off at the last scan line.
    for (int line = 0; line < height && LineOnScreen(row, line); ++line) {
      const uint8_t bits = mem.ReadByte(glyph + static_cast<uint16_t>(line));
      WriteLine(LineStart(page, row, line, col), bits, color);
    }
    ++col;
  }
  if (planar) EndPlanar();
}

uint8_t GraphicsText::Read(uint8_t page, int row, int col) {
  if (!Draws() || row >= s_.rows || col >= s_.cols) return 0;
  const int height = CellHeight();
  std::array<uint8_t, kMaxCellHeight> cell{};
  // INT 10h 1121h stores any height from CX, so the comparison is limited to the 32 lines that
  // `cell` can hold.
  const int lines = std::min(height, kMaxCellHeight);
  const bool planar = Planar();
  if (planar) BeginPlanarRead();
  for (int line = 0; line < lines && LineOnScreen(row, line); ++line) {
    cell[static_cast<size_t>(line)] = ReadLine(LineStart(page, row, line, col));
  }
  // The controller is put back before the font is read, since read mode 1 would garble a font
  // lying in video memory.
  if (planar) EndPlanar();
  Memory& mem = m_.memory();
  // The lowest matching character wins, so a blank cell gives the first character with a blank
  // glyph. Lines below the screen's end count as empty.
  for (int ch = 0; ch < kCharacters; ++ch) {
    const FarPtr glyph = GlyphAt(static_cast<uint8_t>(ch));
    bool same = true;
    for (int line = 0; line < lines && same; ++line) {
      same = mem.ReadByte(glyph + static_cast<uint16_t>(line)) == cell[static_cast<size_t>(line)];
    }
    if (same) return static_cast<uint8_t>(ch);
  }
  return 0;
}

}  // namespace pc::video
