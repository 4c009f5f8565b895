// PromptLine: the edit loop, its commands and the field's redrawing.
#include <algorithm>
#include <array>

#include "prompts/break_check_off.h"
#include "prompts/prompt_unit.h"
#include "screen/screen_unit.h"

namespace pc::prompts {

namespace {
constexpr uint8_t kBlank = 0x20;
constexpr uint8_t kControlShown = 0x40;  // 01h shows as A, 1Bh as [

}  // namespace

// The edit state of one PromptLine call. Buf is 1-based like the text it holds; its 256
// bytes cover every position the editor touches (MaxLen + 1 at most, 255).
class PromptUnit::LineEdit {
 public:
  LineEdit(PromptUnit& unit, const PString& initial, uint8_t max_len, int row, int field_start,
           uint8_t field_attr, uint8_t ctrl_attr)
      : unit_(unit),
        initial_(initial),
        max_len_(max_len),
        row_(row),
        field_start_(field_start),
        field_attr_(field_attr),
        ctrl_attr_(ctrl_attr) {
    // One cell more than the text can hold, so the cursor has a place behind a full field: MaxLen
    // 30 gives 31 cells. A nonzero FieldWidthLimit below that narrows the field, and the text then
    // scrolls in it.
    width_ = max_len_ + 1;
    if (unit_.FieldWidthLimit != 0 && unit_.FieldWidthLimit < max_len_ + 1) {
      width_ = unit_.FieldWidthLimit;
    }
    LoadInitial();
    insert_ = unit_.StartInInsert != 0;
    ShowInsertCursor();
  }

  // Steps 10 and 11: edits until Enter or a cancel; true when cancelled.
  bool Run() {
    // Each round brings the view up to date before it waits, so Carry and its helpers change only
    // the state and leave the drawing of the text to the next round.
    bool first_key = true;
    while (!done_) {
      if (pos_ > max_len_) pos_ = max_len_ + 1;
      Scroll();
      RedrawField();
      // pos_ counts from 1 and offset_ is what has scrolled out at the left: with the field at
      // column 13, pos_ 5 and offset_ 2 the cursor goes to column 15.
      unit_.CursorTo(field_start_ + (pos_ - 1) - offset_, row_);
      unit_.LastKey = unit_.ReadEditKey();
      uint8_t cmd = Classify(unit_.LastKey);
      // Must come before the first-key test: a literal turns into CmdChar there and so replaces
      // the initial text like a plainly typed character.
      if (cmd == CmdLiteral) cmd = ReadLiteral();
      if (first_key) {
        first_key = false;
        // Only the very first key can replace the text. An arrow key, or even an ignored key, uses
        // up the chance and the text stays for editing.
        if (unit_.FirstKeyReplaces == 1 && cmd == CmdChar) {
          offset_ = 0;
          len_ = 0;
          pos_ = 1;
        }
      }
      Carry(cmd);
    }
    // The last command ran after the last drawing, so a cancel's reloaded text would otherwise not
    // be shown.
    Scroll();
    RedrawField();
    return escaped_;
  }

  PString Text() const {
    return PString(std::string_view(reinterpret_cast<const char*>(&buf_[1]), len_));
  }

 private:
  uint8_t Classify(uint16_t key) {
    if (unit_.KeyClassifier) return unit_.KeyClassifier(key);
    return unit_.ClassifyKey(key);
  }

  // Ctrl-P: the next key is typed as it is, shown under a block cursor meanwhile.
  uint8_t ReadLiteral() {
    // With equal attributes a control character could not be told from the letter it shows as.
    // Returning before the read leaves the next key to be handled as usual.
    if (ctrl_attr_ == field_attr_) return CmdNone;
    unit_.screen_.SetBlockCursor();
    // Overwrites the Ctrl-P in LastKey, which is where Carry takes the character from: Ctrl-P
    // Ctrl-A types 01h.
    unit_.LastKey = unit_.ReadEditKey();
    ShowInsertCursor();
    return CmdChar;
  }

  void ShowInsertCursor() {
    if (insert_) {
      unit_.screen_.SetThickCursor();
    } else {
      unit_.screen_.SetUnderlineCursor();
    }
  }

  void LoadInitial() {
    const std::string_view text = initial_.view();
    std::copy(text.begin(), text.end(), buf_.begin() + 1);
    // Cuts the length only; the characters copied beyond it are blanked by the next RedrawField.
    len_ = static_cast<int>(std::min<size_t>(text.size(), max_len_));
    pos_ = unit_.CursorAtEnd == 1 ? len_ + 1 : 1;
  }

  // Moves the view just far enough to hold the cursor. With width_ 10 and offset_ 0, pos_ 12 gives
  // offset_ 2 (characters 3 to 12 show); going back to pos_ 2 then gives offset_ 1.
  void Scroll() {
    if (pos_ > offset_ + width_) {
      offset_ = pos_ - width_;
    } else if (offset_ + 1 > pos_) {
      offset_ = pos_ - 1;
    }
  }

  void RedrawField() {
    // Commands that shorten the text only lower len_; this wipes what they leave behind it, so old
    // characters do not show.
    for (int i = len_ + 1; i <= max_len_ + 1; ++i) buf_[i] = kBlank;
    for (int i = 1; i <= width_; ++i) {
      uint8_t c = buf_[offset_ + i];
      uint8_t attr = field_attr_;
      // Only the copy in c is changed; the buffer keeps the control character itself.
      if (c < kBlank) {
        c = static_cast<uint8_t>(c | kControlShown);
        attr = ctrl_attr_;
      }
      unit_.WriteAt(PString(std::string_view(reinterpret_cast<const char*>(&c), 1)), row_,
                    field_start_ + i - 1, attr);
    }
  }

  bool IsBlank(int at) const { return buf_[at] == kBlank; }

  // Closes the gap but leaves pos_ to the caller. at + count must not pass len_ + 1: with len_ 5,
  // Remove(2, 2) moves characters 4 and 5 to 2 and 3 and leaves len_ 3.
  void Remove(int at, int count) {
    std::copy(buf_.begin() + at + count, buf_.begin() + len_ + 1, buf_.begin() + at);
    len_ -= count;
  }

  void TypeChar(uint8_t ch) {
    if (insert_) {
      if (len_ >= max_len_) return;
      // The ranges overlap and the text moves right, so it is copied from its end; a forward copy
      // would repeat the first character moved.
      std::copy_backward(buf_.begin() + pos_, buf_.begin() + len_ + 1, buf_.begin() + len_ + 2);
      buf_[pos_] = ch;
      ++len_;
      ++pos_;
      return;
    }
    if (pos_ > max_len_) return;
    buf_[pos_] = ch;
    // Overtyping lengthens the text only when the cursor stands behind its last character.
    if (pos_ > len_) len_ = pos_;
    ++pos_;
  }

  void WordLeft() {
    if (pos_ <= 1) return;
    --pos_;
    while (pos_ >= 1 && (pos_ > len_ || IsBlank(pos_))) --pos_;
    while (pos_ >= 1 && !IsBlank(pos_)) --pos_;
    // The loops stop one before the word, or at 0 when it starts the line. In "ab cd" from pos_ 6
    // they stop at 3, and this step lands on the c at 4.
    ++pos_;
  }

  void WordRight() {
    if (pos_ > len_) return;
    ++pos_;
    while (pos_ <= len_ && !IsBlank(pos_)) ++pos_;
    while (pos_ <= len_ && IsBlank(pos_)) ++pos_;
  }

  // Takes the rest of the word from the cursor on and the blanks after it, or just the blanks when
  // it stands on one. In "ab cd" at pos_ 1, end becomes 4 and "cd" is left.
  void DeleteWord() {
    if (pos_ > len_) return;
    int end = pos_;
    if (!IsBlank(pos_)) {
      while (end <= len_ && !IsBlank(end)) ++end;
    }
    while (end <= len_ && IsBlank(end)) ++end;
    Remove(pos_, end - pos_);
  }

  void Carry(uint8_t cmd) {
    switch (cmd) {
      case CmdChar:
        TypeChar(static_cast<uint8_t>(unit_.LastKey));
        break;
      case CmdAccept:
        done_ = true;
        break;
      case CmdCancel:
        LoadInitial();
        done_ = true;
        escaped_ = true;
        break;
      case CmdRestore:
        LoadInitial();
        break;
      case CmdHome:
        pos_ = 1;
        break;
      case CmdEnd:
        pos_ = len_ + 1;
        break;
      case CmdLeft:
        if (pos_ > 1) --pos_;
        break;
      case CmdRight:
        if (pos_ <= len_) ++pos_;
        break;
      case CmdWordLeft:
        WordLeft();
        break;
      case CmdWordRight:
        WordRight();
        break;
      case CmdBackspace:
        if (pos_ > 1) {
          --pos_;
          Remove(pos_, 1);
          // When the view reaches the end of the text, it scrolls back along with the cursor. With
          // width_ 10, len_ 15, pos_ 16 and offset_ 6, a backspace gives pos_ 15 and offset_ 5:
          // the cursor stays in its column and more text comes in at the left.
          if (offset_ > 0 && offset_ + width_ >= len_) --offset_;
        }
        break;
      case CmdDelete:
        if (pos_ <= len_) Remove(pos_, 1);
        break;
      case CmdDeleteToEnd:
        len_ = pos_ - 1;
        break;
      case CmdDeleteToStart:
        Remove(1, pos_ - 1);
        pos_ = 1;
        break;
      case CmdClearLine:
        len_ = 0;
        pos_ = 1;
        break;
      case CmdDeleteWord:
        DeleteWord();
        break;
      case CmdToggleInsert:
        insert_ = !insert_;
        ShowInsertCursor();
        break;
      default:
        break;  // CmdNone, and anything a replaced classifier makes up
    }
  }

  PromptUnit& unit_;
  // A reference, so the string must outlive the editor; restore and cancel read it again.
  const PString& initial_;
  const int max_len_;
  const int row_;
  const int field_start_;
  const uint8_t field_attr_;
  const uint8_t ctrl_attr_;
  std::array<uint8_t, PString::kStorageSize> buf_{};
  int len_ = 0;
  // Stays within 1 to len_ + 1, which the commands rely on: CmdDeleteToEnd, for one, could
  // otherwise lengthen the text.
  int pos_ = 1;
  int offset_ = 0;
  int width_ = 1;
  bool insert_ = true;
  bool done_ = false;
  bool escaped_ = false;
};

void PromptUnit::PromptLine(PString Prompt, uint8_t Row, uint8_t Col, uint8_t MaxLen,
                            uint8_t PromptAttr, uint8_t FieldAttr, uint8_t CtrlAttr,
                            uint8_t& Escaped, PString& Text) {
  MaxLen = std::min(MaxLen, kLongestEdit);
  uint16_t saved_pos = 0, saved_shape = 0;
  screen_.SaveCursor(saved_pos, saved_shape);
  bool cancelled = false;
  {
    // A Ctrl-Break during the edit cancels it (key word 0000h) instead of ending the program.
    BreakCheckOff break_check(screen_.BreakCheckEnabled);
    Escaped = 0;
    WriteAt(Prompt, Row, Col, PromptAttr);
    // The field starts right after the prompt, however far that is: a sum past 255 is a
    // column off the screen, not one back at its left.
    const int field_start = Col + static_cast<int>(Prompt.length());
    const PString initial = Text;
    LineEdit edit(*this, initial, MaxLen, Row, field_start, FieldAttr, CtrlAttr);
    cancelled = edit.Run();
    // Text is first written here, so an edit left early by an exception does not change it.
    // Trimming applies to a cancelled edit's text too.
    Text = TrimResult == 1 ? StripOuterBlanks(edit.Text()) : edit.Text();
  }
  Escaped = cancelled ? 1 : 0;
  screen_.RestoreCursor(saved_pos, saved_shape);
}

}  // namespace pc::prompts
