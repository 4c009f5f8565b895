// The screen unit of one program: its knowledge of the display (adapter, mode, columns,
// rows, page, where the page lies, whether writes must avoid CGA snow), direct screen
// writing and copying, cursor control, keyboard input through the BIOS, the console window
// and the console text device, Ctrl-Break handling, a calibrated delay and speaker tones.
//
// The screen state that the other units of the program read (the window unit, the prompts,
// the popup) and what the INT 1Bh handler touches live in PC memory in the program's data
// area; the members below are views onto it, so code on the PC and C++ code see the same
// bytes. The fixed settings are plain initialised members; BoxChars, which the window
// unit reads and SetBoxChars changes, lives in PC memory with the state.
//
// Every call the unit makes to the BIOS or DOS is an INT through the vector table with the
// registers set for it; the program's registers are put back afterwards. Screen, window
// and cursor operations take 1-based coordinates unless their comment says otherwise and
// ignore invalid ones where the operation checks at all; nothing here is a machine fault
// for bad coordinates or keys.
#pragma once

#include <array>
#include <cstdint>

#include "pc/address.h"
#include "pc/cpu/registers.h"
#include "pc/runtime/exit_procedure.h"
#include "pc/runtime/pstring.h"
#include "pc/runtime/text_file.h"
#include "tsr/pc_variable.h"

namespace pc {
class Machine;
class Cpu;
class Memory;
}  // namespace pc
namespace pc::runtime {
class Runtime;
}

namespace pc::screen {

using tsr::PcByte;
using tsr::PcFarPtr;
using tsr::PcWord;

// AdapterKind values.
inline constexpr uint8_t AdapterMono = 0;
inline constexpr uint8_t AdapterCGA = 1;
inline constexpr uint8_t AdapterMCGA = 2;
inline constexpr uint8_t AdapterEGA = 3;
inline constexpr uint8_t AdapterVGA = 4;
inline constexpr uint8_t AdapterPGA = 5;

// VideoMode bit 8: the small (8x8) font is loaded, 43 or 50 rows.
inline constexpr uint16_t kSmallFontBit = 0x0100;

// Where each shared variable lies in the unit's state block.
namespace screen_state {
inline constexpr uint16_t kVideoMode = 0;       // word
inline constexpr uint16_t kScreenCols = 2;      // word
inline constexpr uint16_t kLastScreenRow = 4;   // word
inline constexpr uint16_t kDisplayPage = 6;     // byte
inline constexpr uint16_t kTextModeActive = 7;  // byte
inline constexpr uint16_t kVideoSeg = 8;        // word
inline constexpr uint16_t kAdapterKind = 10;    // byte
inline constexpr uint16_t kNoSnowMachine = 11;  // byte
inline constexpr uint16_t kAvoidSnow = 12;      // byte
inline constexpr uint16_t kShadowBufferInUse = 13;
inline constexpr uint16_t kWriteDirect = 14;
inline constexpr uint16_t kCurrentAttr = 15;
inline constexpr uint16_t kStartAttr = 16;
inline constexpr uint16_t kBreakCheckEnabled = 17;
inline constexpr uint16_t kBreakPending = 18;
inline constexpr uint16_t kPendingScanCode = 19;
inline constexpr uint16_t kConsoleWindow = 20;     // 4 bytes: left, top, right, bottom
inline constexpr uint16_t kSavedBreakVector = 24;  // far pointer
inline constexpr uint16_t kLoopsPerMs = 28;        // word
inline constexpr uint16_t kInputLineLimit = 30;    // word
inline constexpr uint16_t kCtrlZEndsInput = 32;    // byte
inline constexpr uint16_t kBoxChars = 33;          // 6 bytes
inline constexpr uint16_t kSize = 48;
}  // namespace screen_state

// The console window's corners in PC memory, 0-based and inclusive: left column, top row,
// right column, bottom row, so that top-left and bottom-right each form one word with the
// row in the high byte (the register layout of INT 10h functions 06h and 07h).
struct ConsoleRect {
  ConsoleRect(Memory& memory, FarPtr at)
      : Left(memory, at), Top(memory, at + 1), Right(memory, at + 2), Bottom(memory, at + 3) {}
  PcByte Left, Top, Right, Bottom;
  uint16_t TopLeft() const { return static_cast<uint16_t>((Top << 8) | Left); }
  uint16_t BottomRight() const { return static_cast<uint16_t>((Bottom << 8) | Right); }
  FarPtr address() const { return Left.address(); }
};

// The six frame characters: top-left, bottom-left, top-right, bottom-right, horizontal,
// vertical.
inline constexpr int kBoxCharCount = 6;
namespace box {
inline constexpr int kTopLeft = 0, kBottomLeft = 1, kTopRight = 2, kBottomRight = 3,
                     kHorizontal = 4, kVertical = 5;
}

// A cursor cell, 0-based screen coordinates (what ReadCursor gives).
struct CursorCell {
  uint8_t Row = 0;
  uint8_t Col = 0;
};

// The snow decision and offset of a write (ScreenOffset).
struct ScreenPlace {
  uint16_t offset = 0;
  bool avoid_snow = false;
};

class ScreenUnit {
  // Declared first: the views below are made from the state block's address.
  runtime::Runtime& rt_;
  Machine& machine_;
  Cpu& cpu_;
  Memory& mem_;
  FarPtr base_;

 public:
  explicit ScreenUnit(runtime::Runtime& runtime);
  ScreenUnit(const ScreenUnit&) = delete;
  ScreenUnit& operator=(const ScreenUnit&) = delete;

  // ------------------------------------------------------------------ screen state
  PcWord VideoMode;      // low byte: BIOS mode with bit 7 cleared; bit 8: small font
  PcWord ScreenCols;     // columns of the mode (high byte always 0)
  PcWord LastScreenRow;  // 0-based last row: 24, 42, 49
  PcByte DisplayPage;
  PcWord VideoSeg;
  PcByte TextModeActive;
  PcByte AdapterKind;
  PcByte NoSnowMachine;
  PcByte AvoidSnow;
  PcByte ShadowBufferInUse;
  PcByte WriteDirect;
  PcByte CurrentAttr;
  PcByte StartAttr;
  ConsoleRect ConsoleWindow;

  // ------------------------------------------------------------------ settings
  uint8_t MapMonoColors = 1;
  uint8_t ScrollViaBios = 1;
  uint8_t DetectShadowBuffer = 0;
  uint8_t ForcedAdapter = 0xFF;
  // D5h, D4h, B8h, BEh, CDh, B3h at load; indexed by box::k*.
  std::array<PcByte, kBoxCharCount> BoxChars;

  // A 4-bit colour number to its monochrome colour.
  static constexpr std::array<uint8_t, 16> MonoColorMap = {0x00, 0x01, 0x07, 0x07, 0x07, 0x07,
                                                           0x07, 0x07, 0x07, 0x07, 0x07, 0x07,
                                                           0x07, 0x07, 0x0F, 0x0F};

  // ------------------------------------------------------------------ video state
  void RefreshVideoState();
  uint8_t ReadVideoMode();
  void DetectAdapter();
  void SetVideoMode(uint16_t Mode);
  uint8_t CurrentVideoMode();
  bool SmallFontActive();
  void SelectSmallFont(bool On);
  void SetDisplayPage(uint8_t Page);
  uint8_t MapAttr(uint8_t Attr) const;
  void SetDimText();
  void SetBrightText();
  void SetNormalText();
  void SetForeColor(uint8_t Color);
  void SetBackColor(uint8_t Color);
  void SetBoxChars(uint8_t Vertical, uint8_t Horizontal, uint8_t BottomRight, uint8_t TopRight,
                   uint8_t BottomLeft, uint8_t TopLeft);

  // ------------------------------------------------------------------ direct writing
  // Screen coordinates are 1-based; InWindow variants are relative to the console window.
  // Nothing clips: a run past a row's end goes on in the next row.
  void WriteStringAt(const runtime::PString& S, uint8_t Row, uint8_t Col, uint8_t Attr);
  void WriteStringInWindow(const runtime::PString& S, uint8_t Row, uint8_t Col, uint8_t Attr);
  void WriteCharsAt(const runtime::PString& S, uint8_t Row, uint8_t Col);
  void WriteCharsInWindow(const runtime::PString& S, uint8_t Row, uint8_t Col);
  void FillCharAt(uint16_t Count, uint8_t Ch, uint8_t Row, uint8_t Col, uint8_t Attr);
  void FillCharInWindow(uint16_t Count, uint8_t Ch, uint8_t Row, uint8_t Col, uint8_t Attr);
  void SetAttrAt(uint16_t Count, uint8_t Row, uint8_t Col, uint8_t Attr);
  void SetAttrInWindow(uint16_t Count, uint8_t Row, uint8_t Col, uint8_t Attr);
  void ReadCharsAt(uint8_t Count, uint8_t Row, uint8_t Col, runtime::PString& S);
  void ReadCharsInWindow(uint8_t Count, uint8_t Row, uint8_t Col, runtime::PString& S);
  void WriteCentred(const runtime::PString& S, uint8_t Row, uint8_t Attr);
  void WriteRightAligned(const runtime::PString& S, uint8_t Row, uint8_t Attr);
  // Count words; either side may be video memory; overlapping blocks in one segment are
  // copied in the safe direction.
  void CopyScreenWords(FarPtr Source, FarPtr Dest, uint16_t Count);

  // Internal, public for the units built on them and for tests.
  ScreenPlace ScreenOffset(uint8_t Row, uint8_t Col) const;
  // Whether writes into `segment` must avoid snow: the CGA's memory on a CGA that snows.
  bool AvoidsSnowIn(uint16_t segment) const;
  // One word of video memory, stored under the write rule when `avoid_snow` (interrupts
  // off until a retrace, on again after the one word), at once otherwise.
  void StoreWord(FarPtr at, uint16_t value, bool avoid_snow);
  // 0-based inclusive rectangle; Lines 0 or above the height blanks it all.
  void ScrollUp(uint8_t Lines, uint8_t FillAttr, uint8_t Top, uint8_t Left, uint8_t Bottom,
                uint8_t Right);
  void ScrollDown(uint8_t Lines, uint8_t FillAttr, uint8_t Top, uint8_t Left, uint8_t Bottom,
                  uint8_t Right);

  // ------------------------------------------------------------------ cursor
  // Position word: row high, column low, 1-based. Shape word: start line high, end low.
  void SaveCursor(uint16_t& Pos, uint16_t& Shape);
  void RestoreCursor(uint16_t Pos, uint16_t Shape);
  void SetUnderlineCursor();
  void SetThickCursor();
  void SetBlockCursor();
  void HideCursor();
  void SetCursorShape(uint8_t Start, uint8_t End);
  uint16_t GetCursorShape();
  uint8_t CursorStartLine();
  uint8_t CursorEndLine();
  void MoveCursorTo(uint8_t Col, uint8_t Row);
  void MoveCursorInWindow(uint8_t Col, uint8_t Row);
  uint16_t GetCursorPos();
  uint8_t CursorColumn();
  uint8_t CursorRow();
  uint8_t CursorColumnInWindow();
  uint8_t CursorRowInWindow();
  // 0-based screen coordinates.
  void PlaceCursor(uint8_t Row, uint8_t Col);
  CursorCell ReadCursor();

  // ------------------------------------------------------------------ keyboard
  PcByte PendingScanCode;
  uint8_t WaitForKey();
  uint16_t WaitForKeyWord();
  bool KeyAvailable();
  bool PeekKey(uint16_t& Key);
  uint8_t ShiftState();

  // ------------------------------------------------------------------ console
  PcByte CtrlZEndsInput;
  PcWord InputLineLimit;
  // 1-based screen coordinates: left column, top row, right column, bottom row.
  void SetConsoleWindow(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2);
  void ClearConsoleWindow();
  void ClearToLineEnd();
  void InsertLine();
  void DeleteLine();
  void ScrollRegionUp(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t Lines);
  void ScrollRegionDown(uint8_t X1, uint8_t Y1, uint8_t X2, uint8_t Y2, uint8_t Lines);

  void BindConsoleDevice(runtime::TextFile& F);
  uint16_t ConsoleOpen(runtime::TextFile& F);
  uint16_t ConsoleWrite(runtime::TextFile& F);
  uint16_t ConsoleReadLine(runtime::TextFile& F);
  uint16_t ConsoleNoOp(runtime::TextFile& F);
  void ConsoleWriteChar(uint8_t Ch);
  void PutCharAtCursor(uint8_t Ch);
  uint8_t CharAtCursor();
  void CheckBreakPending();

  // ------------------------------------------------------------------ break, delay, tone
  PcByte BreakCheckEnabled;
  PcByte BreakPending;
  PcFarPtr SavedBreakVector;
  PcWord LoopsPerMs;
  // The INT 1Bh handler's far address in the program's code area.
  FarPtr BreakHandler() const { return break_handler_; }
  void ScreenExitProc();
  void DelayMs(uint16_t Ms);
  void StartTone(uint16_t Hz);
  void StopTone();

  // ------------------------------------------------------------------ start-up
  void InitScreenUnit();

  FarPtr state_base() const { return base_; }

 private:
  // One BIOS call with these registers; the program's registers are put back after it and
  // the registers the handler returned are handed back.
  Registers Bios(uint8_t vector, Registers in);
  void ClearState();
  void OnBreak();
  void CalibrateDelay();
  // The busy-wait loop on one byte: iterations left when the byte differed from `value`,
  // or 0 when `limit` ran out.
  uint16_t DelayLoop(FarPtr watched, uint8_t value, uint16_t limit);
  bool CursorDirect();
  void LineFeed(uint8_t& Row);
  bool KeyWaiting(uint16_t* key);
  void IdleBeforePoll();
  void WaitBetweenPolls();
  uint16_t ReadKeyWord();
  uint8_t ReadAttrUnderCursor();
  // Snow-avoiding accesses to video memory (the write rule and the copy rule).
  uint8_t ReadStatus();
  void WaitForWriteWindow();
  void EndOfWordWindow();
  void WaitForCopyWindow();
  void StoreByte(FarPtr at, uint8_t value, bool avoid_snow);
  uint8_t LoadByte(FarPtr at, bool avoid_snow);
  void MoveWord(FarPtr from, FarPtr to, bool avoid_snow);
  void ScrollDirect(bool up, uint8_t Lines, uint8_t FillAttr, uint8_t Top, uint8_t Left,
                    uint8_t Bottom, uint8_t Right);

  FarPtr break_handler_;
  runtime::ExitProcedure exit_;
};

}  // namespace pc::screen
