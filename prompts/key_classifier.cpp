// The default key map of the line editor.
#include "prompts/prompt_unit.h"
#include "screen/screen_unit.h"

namespace pc::prompts {

namespace {
// Scan codes of the extended keys the editor knows (character byte 0).
namespace scan {
// Ctrl-Break arrives as key word 0000h, so its scan code is 0 as well as its character byte.
inline constexpr uint8_t kCtrlBreak = 0x00;
inline constexpr uint8_t kHome = 0x47;
inline constexpr uint8_t kEnd = 0x4F;
inline constexpr uint8_t kLeft = 0x4B;
inline constexpr uint8_t kRight = 0x4D;
inline constexpr uint8_t kIns = 0x52;
inline constexpr uint8_t kDel = 0x53;
inline constexpr uint8_t kCtrlLeft = 0x73;
inline constexpr uint8_t kCtrlRight = 0x74;
inline constexpr uint8_t kCtrlEnd = 0x75;
inline constexpr uint8_t kCtrlHome = 0x77;
}  // namespace scan

// Control characters: the letter's position in the alphabet.
constexpr uint8_t Ctrl(char letter) {
  // Holds for capital letters only: Ctrl('S') is 53h - 41h + 1 = 13h.
  return static_cast<uint8_t>(letter - 'A' + 1);
}
constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEsc = 0x1B;
constexpr uint8_t kBackspace = 0x08;
// Lies above kFirstPrintable, so without its own case in ClassifyKey it would be typed as a
// character.
constexpr uint8_t kCtrlBackspace = 0x7F;
constexpr uint8_t kFirstPrintable = 0x20;

uint8_t ClassifyExtended(uint8_t scan_code) {
  switch (scan_code) {
    case scan::kCtrlBreak:
      return CmdCancel;
    case scan::kHome:
      return CmdHome;
    case scan::kEnd:
      return CmdEnd;
    case scan::kLeft:
      return CmdLeft;
    case scan::kRight:
      return CmdRight;
    case scan::kIns:
      return CmdToggleInsert;
    case scan::kDel:
      return CmdDelete;
    case scan::kCtrlLeft:
      return CmdWordLeft;
    case scan::kCtrlRight:
      return CmdWordRight;
    case scan::kCtrlEnd:
      return CmdDeleteToEnd;
    case scan::kCtrlHome:
      return CmdDeleteToStart;
    default:
      return CmdNone;
  }
}

// The second key after Ctrl-Q, its character upper-cased.
uint8_t ClassifyQuickKey(uint8_t ch) {
  // Folding the letter lets Ctrl-Q s, Ctrl-Q S and Ctrl-Q Ctrl-S all mean the same; control
  // characters lie below 'a' and pass unchanged.
  if (ch >= 'a' && ch <= 'z') ch = static_cast<uint8_t>(ch - 'a' + 'A');
  if (ch == Ctrl('S') || ch == 'S') return CmdHome;
  if (ch == Ctrl('D') || ch == 'D') return CmdEnd;
  if (ch == Ctrl('Y') || ch == 'Y') return CmdDeleteToEnd;
  if (ch == Ctrl('L') || ch == 'L') return CmdRestore;
  return CmdNone;
}
}  // namespace

// The low byte of Key is the character and the high byte the scan code. A character of 0 marks an
// extended key, which the scan code alone decides: 4B00h gives CmdLeft.
uint8_t PromptUnit::ClassifyKey(uint16_t Key) {
  const uint8_t ch = static_cast<uint8_t>(Key);
  if (ch == 0) return ClassifyExtended(static_cast<uint8_t>(Key >> 8));
  switch (ch) {
    case kEnter:
      return CmdAccept;
    case kEsc:
      return CmdCancel;
    // 08h is also Ctrl('H'), as 0Dh is Ctrl('M') and 1Bh is Ctrl('['); a separate case for one of
    // those would be a duplicate label.
    case kBackspace:
    case kCtrlBackspace:
      return CmdBackspace;
    case Ctrl('R'):
      return CmdRestore;
    case Ctrl('S'):
      return CmdLeft;
    case Ctrl('D'):
      return CmdRight;
    case Ctrl('A'):
      return CmdWordLeft;
    case Ctrl('F'):
      return CmdWordRight;
    case Ctrl('G'):
      return CmdDelete;
    case Ctrl('T'):
      return CmdDeleteWord;
    case Ctrl('Y'):
    case Ctrl('X'):
      return CmdClearLine;
    case Ctrl('P'):
      return CmdLiteral;
    case Ctrl('Q'):
      // Blocks until the second key comes. It is read past ReadEditKey, so LastKey keeps the
      // Ctrl-Q word, and a second key without a meaning is used up as CmdNone.
      return ClassifyQuickKey(static_cast<uint8_t>(screen_.WaitForKeyWord()));
    default:
      // Characters 80h to FFh count as printable too. Control characters left over here are
      // ignored and can be entered only through Ctrl-P.
      return ch >= kFirstPrintable ? CmdChar : CmdNone;
  }
}

}  // namespace pc::prompts
