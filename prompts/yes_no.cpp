// ReadKeyInSet and AskYesNo: a question answered by one key.
#include "prompts/break_check_off.h"
#include "prompts/prompt_unit.h"
#include "screen/screen_unit.h"

namespace pc::prompts {

namespace {
constexpr uint8_t kEnter = 0x0D;
// Home, key word 4700h, is answered as C7h.
constexpr uint8_t kExtendedAnswer = 0x80;  // set in an answer made from a scan code

uint8_t Upcase(uint8_t ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<uint8_t>(ch - 'a' + 'A') : ch;
}

PString OneChar(uint8_t ch) {
  return PString(std::string_view(reinterpret_cast<const char*>(&ch), 1));
}
}  // namespace

void PromptUnit::ReadKeyInSet(PString S, uint8_t Row, uint8_t Col, uint8_t Attr, CharSet Keys,
                              uint8_t& Answer) {
  uint16_t saved_pos = 0, saved_shape = 0;
  screen_.SaveCursor(saved_pos, saved_shape);
  {
    // Ctrl-Break now arrives as a key and is answered as 80h, so it ends the wait only if the
    // caller's set holds 80h.
    BreakCheckOff break_check(screen_.BreakCheckEnabled);
    WaitForKeyInSet(S, Row, Col, Attr, Keys, Answer);
  }
  screen_.RestoreCursor(saved_pos, saved_shape);
}

void PromptUnit::WaitForKeyInSet(const PString& S, uint8_t Row, uint8_t Col, uint8_t Attr,
                                 const CharSet& Keys, uint8_t& Answer) {
  PString shown = S;
  shown += ' ';
  WriteAt(shown, Row, Col, Attr);
  // The blank after the question, where the cursor stands.
  const int answer_col = Col + static_cast<int>(S.length());
  if (HideAnswerCursor == 1) {
    screen_.HideCursor();
  } else {
    // Sets the shape on each question, as an earlier edit may have chosen another; ReadKeyInSet
    // puts the caller's back.
    screen_.SetUnderlineCursor();
    CursorTo(answer_col, Row);
  }
  for (;;) {
    LastKey = screen_.WaitForKeyWord();
    const uint8_t ch = static_cast<uint8_t>(LastKey);
    if (ch == 0) {
      Answer = static_cast<uint8_t>((LastKey >> 8) | kExtendedAnswer);
    } else {
      // Upper-cased whatever UpcaseInput says, so Keys must hold capitals: a set with only 'y' in
      // it is not matched by that key.
      Answer = Upcase(ch);
      if (EchoAnswer == 1 && Keys.test(Answer)) WriteAt(OneChar(Answer), Row, answer_col, Attr);
    }
    // Answer is overwritten by rejected keys too and counts only on return. With an empty set the
    // wait does not end.
    if (Keys.test(Answer)) return;
  }
}

bool PromptUnit::AskYesNo(PString Question, uint8_t Row, uint8_t Col, uint8_t Attr,
                          uint8_t Default) {
  PString S = Question;
  const uint8_t echo = EchoAnswer;
  // Echo is held back during the wait, or Enter would be shown as the character 0Dh instead of the
  // default it stands for.
  EchoAnswer = 0;
  const uint8_t d = Upcase(Default);
  uint8_t answer = 0;
  CharSet keys;
  keys.set('Y');
  keys.set('N');
  if (d == 'Y' || d == 'N') {
    S += " [";
    S += static_cast<char>(d);
    S += "] ";
    keys.set(kEnter);
    ReadKeyInSet(S, Row, Col, Attr, keys, answer);
    // Turned into the default letter before the echo and the result, which both look at answer.
    if (answer == kEnter) answer = d;
  } else {
    ReadKeyInSet(S, Row, Col, Attr, keys, answer);
  }
  // Must come before the test below, which reads the caller's setting again. S includes the
  // brackets by now, so the letter lands where the cursor waited: " [N] " moves it 5 columns on.
  EchoAnswer = echo;
  if (EchoAnswer == 1) WriteAt(OneChar(answer), Row, Col + static_cast<int>(S.length()), Attr);
  return answer == 'Y';
}

}  // namespace pc::prompts
