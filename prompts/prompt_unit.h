// The prompt unit of one program: a one-line editor behind a prompt (PromptLine) and a
// question answered by one key (ReadKeyInSet, AskYesNo), both written straight into video
// memory at screen positions through the screen unit, with the cursor placed and shaped
// through it and keys read with its WaitForKeyWord.
//
// Positions are 1-based screen coordinates (or, with PositionsInWindow, relative to the
// screen unit's console window). A cell that falls outside the screen's rows and columns
// is not written and the cursor is not moved there; the edit goes on regardless. Keys
// with no meaning are ignored without a sound.
#pragma once

#include <bitset>
#include <cstdint>
#include <functional>

#include "pc/runtime/pstring.h"

namespace pc::runtime {
class Runtime;
}
namespace pc::screen {
class ScreenUnit;
}

namespace pc::prompts {

using runtime::PString;

// The editing commands a key classifier returns.
inline constexpr uint8_t CmdNone = 0;
inline constexpr uint8_t CmdChar = 1;
inline constexpr uint8_t CmdLiteral = 2;
inline constexpr uint8_t CmdAccept = 3;
inline constexpr uint8_t CmdCancel = 4;
inline constexpr uint8_t CmdRestore = 5;
inline constexpr uint8_t CmdHome = 6;
inline constexpr uint8_t CmdEnd = 7;
inline constexpr uint8_t CmdLeft = 8;
inline constexpr uint8_t CmdRight = 9;
inline constexpr uint8_t CmdWordLeft = 10;
inline constexpr uint8_t CmdWordRight = 11;
inline constexpr uint8_t CmdBackspace = 12;
inline constexpr uint8_t CmdDelete = 13;
inline constexpr uint8_t CmdDeleteToEnd = 14;
inline constexpr uint8_t CmdDeleteToStart = 15;
inline constexpr uint8_t CmdClearLine = 16;
inline constexpr uint8_t CmdDeleteWord = 17;
inline constexpr uint8_t CmdToggleInsert = 18;

// A set of characters, bit n for character n.
using CharSet = std::bitset<256>;

// The longest text PromptLine edits; a larger MaxLen counts as this.
inline constexpr uint8_t kLongestEdit = 254;

class PromptUnit {
 public:
  PromptUnit(runtime::Runtime& runtime, screen::ScreenUnit& screen);
  PromptUnit(const PromptUnit&) = delete;
  PromptUnit& operator=(const PromptUnit&) = delete;

  // The unit's start-up: KeyClassifier := ClassifyKey. After the screen unit's start-up.
  void InitPromptUnit();

  // --- module variables ---
  // From a key word to an editing command. Empty until InitPromptUnit; PromptLine then
  // classifies with ClassifyKey.
  std::function<uint8_t(uint16_t Key)> KeyClassifier;
  // The last key word PromptLine or ReadKeyInSet read.
  uint16_t LastKey = 0;

  // --- settings (fixed configuration) ---
  uint8_t UpcaseInput = 0;
  uint8_t CursorAtEnd = 1;
  uint8_t TrimResult = 1;
  uint8_t StartInInsert = 1;
  uint8_t FieldWidthLimit = 0;
  uint8_t FirstKeyReplaces = 1;
  uint8_t PositionsInWindow = 0;
  uint8_t EchoAnswer = 0;
  uint8_t HideAnswerCursor = 0;

  // --- line editor ---
  // Shows Prompt at (Row, Col) in PromptAttr and edits Text in the field behind it, at
  // most MaxLen characters, until Enter (Escaped 0) or Esc / Ctrl-Break (Escaped 1, Text
  // the initial text cut to MaxLen). Control characters show in CtrlAttr; when CtrlAttr
  // equals FieldAttr, Ctrl-P does nothing. The cursor's position and shape are put back.
  void PromptLine(PString Prompt, uint8_t Row, uint8_t Col, uint8_t MaxLen, uint8_t PromptAttr,
                  uint8_t FieldAttr, uint8_t CtrlAttr, uint8_t& Escaped, PString& Text);
  // The default key classifier. Ctrl-Q reads the second key of its pair itself.
  uint8_t ClassifyKey(uint16_t Key);
  // S without leading and trailing blanks (20h only).
  static PString StripOuterBlanks(PString S);

  // --- yes/no question ---
  // Asks Question at (Row, Col) in Attr; with a Default of Y or N (either case) shows it in
  // brackets and takes Enter for it. True for yes.
  bool AskYesNo(PString Question, uint8_t Row, uint8_t Col, uint8_t Attr, uint8_t Default);
  // Shows S and a blank and waits for a key in Keys. Answer is the upper-cased character,
  // or the scan code with bit 7 set for an extended key (80h for Ctrl-Break's 0000h).
  void ReadKeyInSet(PString S, uint8_t Row, uint8_t Col, uint8_t Attr, CharSet Keys,
                    uint8_t& Answer);

 private:
  class LineEdit;

  // The question with its blank, the cursor, and the wait for a key in the set.
  void WaitForKeyInSet(const PString& S, uint8_t Row, uint8_t Col, uint8_t Attr,
                       const CharSet& Keys, uint8_t& Answer);
  // A key word read for editing, upper-cased when UpcaseInput asks for it.
  uint16_t ReadEditKey();
  // The screen unit's WriteStringAt, or WriteStringInWindow with PositionsInWindow; only
  // the cells that fall on the screen are written.
  void WriteAt(const PString& S, int Row, int Col, uint8_t Attr);
  // MoveCursorTo, or MoveCursorInWindow with PositionsInWindow; a cell off the screen
  // leaves the cursor where it is.
  void CursorTo(int Col, int Row);

  [[maybe_unused]] runtime::Runtime& rt_;  // the program the unit belongs to
  screen::ScreenUnit& screen_;
};

}  // namespace pc::prompts
