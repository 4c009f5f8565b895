// Text straight into video memory, screen copies and the scrolling primitives, with the
// CGA snow avoidance: on a CGA, touching video memory while the beam draws makes snow, so
// each word then waits for a retrace with interrupts off for that one word only.
#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/cpu/cpu.h"
#include "pc/machine.h"
#include "pc/video/video_adapter.h"
#include "screen/screen_calls.h"
#include "screen/screen_unit.h"

namespace pc::screen {

namespace {
constexpr uint8_t kCgaSegmentHigh = 0xB8;  // video memory at B800h, page 0 of a CGA
constexpr uint16_t kCellBytes = 2;
constexpr int kAttrShift = 8;

// The test and jump around each status read.
constexpr PitTicks kPollTicks = cost::kInstruction;
// The instruction after STI, where a pending interrupt is taken.
constexpr PitTicks kAfterStiTicks = cost::kInstruction;

bool InCgaSegment(uint16_t segment) {
  return (segment >> 8) == kCgaSegmentHigh;
}
uint16_t Cell(uint8_t ch, uint8_t attr) {
  return static_cast<uint16_t>((attr << kAttrShift) | ch);
}
}  // namespace

// --- the two rules ---

// The write rule: interrupts off; in a vertical retrace store at once; otherwise let a
// horizontal retrace under way pass and wait for the next one to begin.
uint8_t ScreenUnit::ReadStatus() {
  const uint8_t status = cpu_.In(video_port::kColorStatus);
  machine_.clock().Advance(kPollTicks);
  return status;
}

void ScreenUnit::WaitForWriteWindow() {
  cpu_.Cli();
  for (;;) {
    const uint8_t status = ReadStatus();
    if (status & status_bit::kVerticalRetrace) return;
    if (!(status & status_bit::kDisplayInactive)) break;
  }
  while (!(ReadStatus() & status_bit::kDisplayInactive)) {
  }
}

// Interrupts on again after one word; one that came meanwhile is taken now, as the CPU
// takes it after the instruction that follows STI.
void ScreenUnit::EndOfWordWindow() {
  cpu_.Sti();
  cpu_.WaitUntil(machine_.now() + kAfterStiTicks);
}

// The copy rule: interrupts off; wait for the display to draw, then for the retrace after
// it, so that the move falls at the start of a retrace.
void ScreenUnit::WaitForCopyWindow() {
  cpu_.Cli();
  while (ReadStatus() & status_bit::kDisplayInactive) {
  }
  while (!(ReadStatus() & status_bit::kDisplayInactive)) {
  }
}

void ScreenUnit::StoreWord(FarPtr at, uint16_t value, bool avoid_snow) {
  if (!avoid_snow) {
    mem_.WriteWord(at, value);
    return;
  }
  WaitForWriteWindow();
  mem_.WriteWord(at, value);
  EndOfWordWindow();
}

void ScreenUnit::StoreByte(FarPtr at, uint8_t value, bool avoid_snow) {
  if (!avoid_snow) {
    mem_.WriteByte(at, value);
    return;
  }
  WaitForWriteWindow();
  mem_.WriteByte(at, value);
  EndOfWordWindow();
}

uint8_t ScreenUnit::LoadByte(FarPtr at, bool avoid_snow) {
  if (!avoid_snow) return mem_.ReadByte(at);
  WaitForWriteWindow();
  const uint8_t value = mem_.ReadByte(at);
  EndOfWordWindow();
  return value;
}

void ScreenUnit::MoveWord(FarPtr from, FarPtr to, bool avoid_snow) {
  if (!avoid_snow) {
    mem_.WriteWord(to, mem_.ReadWord(from));
    return;
  }
  WaitForCopyWindow();
  mem_.WriteWord(to, mem_.ReadWord(from));
  EndOfWordWindow();
}

// --- the write family ---

bool ScreenUnit::AvoidsSnowIn(uint16_t segment) const {
  return AvoidSnow == 1 && InCgaSegment(segment);
}

ScreenPlace ScreenUnit::ScreenOffset(uint8_t Row, uint8_t Col) const {
  const uint16_t cols = ScreenCols;
  const uint16_t cell = static_cast<uint16_t>((Row - 1) * cols + (Col - 1));
  return ScreenPlace{static_cast<uint16_t>(cell * kCellBytes), AvoidsSnowIn(VideoSeg)};
}

void ScreenUnit::WriteStringAt(const runtime::PString& S, uint8_t Row, uint8_t Col, uint8_t Attr) {
  const ScreenPlace place = ScreenOffset(Row, Col);
  if (S.empty()) return;
  FarPtr at(VideoSeg, place.offset);
  for (const char c : S.view()) {
    StoreWord(at, Cell(static_cast<uint8_t>(c), Attr), place.avoid_snow);
    at = at + kCellBytes;
  }
}

void ScreenUnit::WriteStringInWindow(const runtime::PString& S, uint8_t Row, uint8_t Col,
                                     uint8_t Attr) {
  WriteStringAt(S, static_cast<uint8_t>(Row + ConsoleWindow.Top),
                static_cast<uint8_t>(Col + ConsoleWindow.Left), MapAttr(Attr));
}

void ScreenUnit::WriteCharsAt(const runtime::PString& S, uint8_t Row, uint8_t Col) {
  const ScreenPlace place = ScreenOffset(Row, Col);
  FarPtr at(VideoSeg, place.offset);
  for (const char c : S.view()) {
    StoreByte(at, static_cast<uint8_t>(c), place.avoid_snow);
    at = at + kCellBytes;
  }
}

void ScreenUnit::WriteCharsInWindow(const runtime::PString& S, uint8_t Row, uint8_t Col) {
  WriteCharsAt(S, static_cast<uint8_t>(Row + ConsoleWindow.Top),
               static_cast<uint8_t>(Col + ConsoleWindow.Left));
}

void ScreenUnit::FillCharAt(uint16_t Count, uint8_t Ch, uint8_t Row, uint8_t Col, uint8_t Attr) {
  const ScreenPlace place = ScreenOffset(Row, Col);
  FarPtr at(VideoSeg, place.offset);
  const uint16_t cell = Cell(Ch, Attr);
  for (uint16_t i = 0; i < Count; ++i) {
    StoreWord(at, cell, place.avoid_snow);
    at = at + kCellBytes;
  }
}

void ScreenUnit::FillCharInWindow(uint16_t Count, uint8_t Ch, uint8_t Row, uint8_t Col,
                                  uint8_t Attr) {
  FillCharAt(Count, Ch, static_cast<uint8_t>(Row + ConsoleWindow.Top),
             static_cast<uint8_t>(Col + ConsoleWindow.Left), MapAttr(Attr));
}

void ScreenUnit::SetAttrAt(uint16_t Count, uint8_t Row, uint8_t Col, uint8_t Attr) {
  const ScreenPlace place = ScreenOffset(Row, Col);
  FarPtr at(VideoSeg, static_cast<uint16_t>(place.offset + 1));
  for (uint16_t i = 0; i < Count; ++i) {
    StoreByte(at, Attr, place.avoid_snow);
    at = at + kCellBytes;
  }
}

void ScreenUnit::SetAttrInWindow(uint16_t Count, uint8_t Row, uint8_t Col, uint8_t Attr) {
  SetAttrAt(Count, static_cast<uint8_t>(Row + ConsoleWindow.Top),
            static_cast<uint8_t>(Col + ConsoleWindow.Left), MapAttr(Attr));
}

void ScreenUnit::ReadCharsAt(uint8_t Count, uint8_t Row, uint8_t Col, runtime::PString& S) {
  const ScreenPlace place = ScreenOffset(Row, Col);
  FarPtr at(VideoSeg, place.offset);
  std::string chars;
  chars.reserve(Count);
  for (uint8_t i = 0; i < Count; ++i) {
    chars.push_back(static_cast<char>(LoadByte(at, place.avoid_snow)));
    at = at + kCellBytes;
  }
  S = runtime::PString(chars);
}

void ScreenUnit::ReadCharsInWindow(uint8_t Count, uint8_t Row, uint8_t Col, runtime::PString& S) {
  ReadCharsAt(Count, static_cast<uint8_t>(Row + ConsoleWindow.Top),
              static_cast<uint8_t>(Col + ConsoleWindow.Left), S);
}

void ScreenUnit::WriteCentred(const runtime::PString& S, uint8_t Row, uint8_t Attr) {
  const unsigned middle = (ConsoleWindow.Left + ConsoleWindow.Right + 1u) >> 1;
  const auto col = static_cast<uint8_t>(middle - (S.length() >> 1) + 1);
  WriteStringAt(S, static_cast<uint8_t>(Row + ConsoleWindow.Top), col, Attr);
}

void ScreenUnit::WriteRightAligned(const runtime::PString& S, uint8_t Row, uint8_t Attr) {
  const auto col = static_cast<uint8_t>(ConsoleWindow.Right + 2u - S.length());
  WriteStringAt(S, static_cast<uint8_t>(Row + ConsoleWindow.Top), col, Attr);
}

// --- copying ---

void ScreenUnit::CopyScreenWords(FarPtr Source, FarPtr Dest, uint16_t Count) {
  if (Count == 0) return;
  const bool avoid_snow =
      AvoidSnow == 1 && (InCgaSegment(Source.segment()) || InCgaSegment(Dest.segment()));
  // Within one segment a block moved to a higher offset is copied from its end, so that
  // an overlapping source is read before it is overwritten.
  if (Source.segment() == Dest.segment() && Source.offset() < Dest.offset()) {
    const auto last = static_cast<uint16_t>((Count - 1) * kCellBytes);
    FarPtr from = Source + last;
    FarPtr to = Dest + last;
    for (uint16_t i = 0; i < Count; ++i) {
      MoveWord(from, to, avoid_snow);
      from = FarPtr(from.segment(), static_cast<uint16_t>(from.offset() - kCellBytes));
      to = FarPtr(to.segment(), static_cast<uint16_t>(to.offset() - kCellBytes));
    }
    return;
  }
  FarPtr from = Source;
  FarPtr to = Dest;
  for (uint16_t i = 0; i < Count; ++i) {
    MoveWord(from, to, avoid_snow);
    from = from + kCellBytes;
    to = to + kCellBytes;
  }
}

// --- scrolling ---

void ScreenUnit::ScrollUp(uint8_t Lines, uint8_t FillAttr, uint8_t Top, uint8_t Left,
                          uint8_t Bottom, uint8_t Right) {
  if (ScrollViaBios == 0) {
    ScrollDirect(true, Lines, FillAttr, Top, Left, Bottom, Right);
    return;
  }
  Registers in;
  in.set_ah(video_function::kScrollUp);
  in.set_al(Lines);
  in.set_bh(FillAttr);
  in.cx = static_cast<uint16_t>((Top << 8) | Left);
  in.dx = static_cast<uint16_t>((Bottom << 8) | Right);
  Bios(vec::kVideo, in);
}

void ScreenUnit::ScrollDown(uint8_t Lines, uint8_t FillAttr, uint8_t Top, uint8_t Left,
                            uint8_t Bottom, uint8_t Right) {
  if (ScrollViaBios == 0) {
    ScrollDirect(false, Lines, FillAttr, Top, Left, Bottom, Right);
    return;
  }
  Registers in;
  in.set_ah(video_function::kScrollDown);
  in.set_al(Lines);
  in.set_bh(FillAttr);
  in.cx = static_cast<uint16_t>((Top << 8) | Left);
  in.dx = static_cast<uint16_t>((Bottom << 8) | Right);
  Bios(vec::kVideo, in);
}

void ScreenUnit::ScrollDirect(bool up, uint8_t Lines, uint8_t FillAttr, uint8_t Top, uint8_t Left,
                              uint8_t Bottom, uint8_t Right) {
  // A rectangle with its corners out of order has no cells.
  if (Bottom < Top || Right < Left) return;
  const int height = Bottom - Top + 1;
  const int width = Right - Left + 1;
  const int lines = (Lines == 0 || Lines > height) ? height : Lines;
  const uint16_t cols = ScreenCols;
  const uint16_t row_bytes = static_cast<uint16_t>(cols * kCellBytes);
  const uint16_t segment = VideoSeg;
  const bool avoid_snow = AvoidSnow == 1 && InCgaSegment(segment);
  auto cell_at = [&](int row, int col) {
    return FarPtr(segment, static_cast<uint16_t>((row * cols + col) * kCellBytes));
  };
  auto next_row = [&](FarPtr p) {
    const uint16_t step = up ? row_bytes : static_cast<uint16_t>(-row_bytes);
    return FarPtr(p.segment(), static_cast<uint16_t>(p.offset() + step));
  };
  FarPtr to = up ? cell_at(Top, Left) : cell_at(Bottom, Left);
  FarPtr from = up ? cell_at(Top + lines, Left) : cell_at(Bottom - lines, Left);
  for (int row = 0; row < height - lines; ++row) {
    for (int c = 0; c < width; ++c) {
      MoveWord(from + static_cast<uint16_t>(c * kCellBytes),
               to + static_cast<uint16_t>(c * kCellBytes), avoid_snow);
    }
    from = next_row(from);
    to = next_row(to);
  }
  const uint16_t blank = Cell(ch::kSpace, FillAttr);
  for (int row = 0; row < lines; ++row) {
    for (int c = 0; c < width; ++c) {
      StoreWord(to + static_cast<uint16_t>(c * kCellBytes), blank, avoid_snow);
    }
    to = next_row(to);
  }
}

}  // namespace pc::screen
