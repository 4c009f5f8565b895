/*
 * Decodes the bytes a host terminal sends into events: keys, and the replies to two queries. Feed
 * appends to buffer_ and Flush adds nothing; both run Parse, which calls ParseAt again and again
 * and erases what was consumed. ParseAt chooses by the first bytes between a CSI sequence, an SS3
 * sequence, a control byte and UTF-8 text, and takes any other ESC as an Alt prefix. A sequence
 * cut short stays in buffer_ for the next Feed, until Flush settles it as it stands; that is how a
 * lone ESC becomes the Esc key.
 */
#include "host/pc/terminal_input.h"

#include <array>
#include <optional>
#include <utility>

#include "host/render/utf8.h"

namespace pc::host {

namespace {

namespace byte {
constexpr char kEsc = '\x1b';
constexpr char kCsiIntroducer = '[';
constexpr char kSs3Introducer = 'O';
constexpr unsigned char kNul = 0x00;
constexpr unsigned char kCtrlA = 0x01;
constexpr unsigned char kCtrlZ = 0x1A;
constexpr unsigned char kBackspace = 0x08;
constexpr unsigned char kTab = 0x09;
constexpr unsigned char kLineFeed = 0x0A;
constexpr unsigned char kReturn = 0x0D;
constexpr unsigned char kFileSeparator = 0x1C;    // Ctrl-backslash
constexpr unsigned char kGroupSeparator = 0x1D;   // Ctrl-]
constexpr unsigned char kRecordSeparator = 0x1E;  // Ctrl-^
constexpr unsigned char kUnitSeparator = 0x1F;    // Ctrl-_
constexpr unsigned char kDelete = 0x7F;
constexpr unsigned char kFirstPrintable = 0x20;
}  // namespace byte

// Control sequence bytes (ECMA-48): parameters, then intermediates, then one final byte.
namespace csi {
constexpr unsigned char kParamFirst = 0x30;
constexpr unsigned char kParamLast = 0x3F;
constexpr unsigned char kIntermediateFirst = 0x20;
constexpr unsigned char kIntermediateLast = 0x2F;
constexpr unsigned char kFinalFirst = 0x40;
constexpr unsigned char kFinalLast = 0x7E;
// Longer than any key or reply we know: garbage is dropped rather than buffered forever.
constexpr size_t kMaxLength = 64;
}  // namespace csi

// The modifier parameter is 1 + a bit mask; kitty's meta bit counts as Alt, super and
// hyper (and xterm's meta at the super bit) are dropped, as are the lock-state bits.
namespace mod_param {
constexpr int kShift = 1;
constexpr int kAlt = 2;
constexpr int kCtrl = 4;
constexpr int kMeta = 32;
}  // namespace mod_param

// Key numbers of the kitty protocol.
namespace kitty {
constexpr int kTab = 9;
constexpr int kEnter = 13;
constexpr int kEsc = 27;
constexpr int kBackspace = 127;
constexpr int kBackspaceBs = 8;
constexpr int kFirstFunctional = 57344;  // the private-use area starts here
constexpr int kReleaseEvent = 3;
}  // namespace kitty

// CSI 27 ; mods ; code ~ is xterm's modifyOtherKeys form.
constexpr int kModifyOtherKeysPrefix = 27;

// The result of one parse attempt. If incomplete is set, nothing is consumed and the bytes wait
// for more; otherwise consumed must be above zero, or the loop in Parse would not advance. No
// event with bytes consumed means they were dropped.
struct Step {
  size_t consumed = 0;
  std::optional<TerminalEvent> event;
  bool incomplete = false;
};

Step Incomplete() {
  return Step{0, std::nullopt, true};
}
Step Consumed(size_t n) {
  return Step{n, std::nullopt, false};
}
Step Key(size_t n, HostKey k) {
  return Step{n, TerminalEvent{k}, false};
}

// A parameter of 6 is 1 + 5, bits 1 and 4, so Shift and Ctrl. Zero, which ParseSs3 passes when
// there were no digits, gives no modifiers.
uint8_t ModsFrom(int param) {
  if (param < 1) return 0;
  const int bits = param - 1;
  uint8_t mods = 0;
  if (bits & mod_param::kShift) mods |= mod::kShift;
  if (bits & (mod_param::kAlt | mod_param::kMeta)) mods |= mod::kAlt;
  if (bits & mod_param::kCtrl) mods |= mod::kCtrl;
  return mods;
}

// Fields separated by ';', each with sub-fields separated by ':'; empty means default.
class Params {
 public:
  // "97:65;5:3" becomes two fields, {97, 65} and {5, 3}. Even empty text makes one field with one
  // empty sub-field, so back() is valid from the start. Characters other than digits and the two
  // separators are skipped.
  explicit Params(std::string_view text) {
    fields_.emplace_back();
    fields_.back().emplace_back();
    for (char c : text) {
      if (c == ';') {
        fields_.emplace_back();
        fields_.back().emplace_back();
      } else if (c == ':') {
        fields_.back().emplace_back();
      } else if (c >= '0' && c <= '9') {
        std::optional<int>& v = fields_.back().back();
        // Keeps the next step inside an int however many digits come: 16777216 * 10 + 9 is still
        // far below the limit.
        constexpr int kClamp = 1 << 24;
        v = std::min(v.value_or(0) * 10 + (c - '0'), kClamp);
      }
    }
  }
  // A field that is absent and one that is empty both give the fallback: Get(1, 0, 1) is 1 for
  // "13" and for "13;", but 5 for "13;5".
  int Get(size_t field, size_t sub, int fallback) const {
    if (field >= fields_.size() || sub >= fields_[field].size()) return fallback;
    return fields_[field][sub].value_or(fallback);
  }
  size_t size() const { return fields_.size(); }

 private:
  std::vector<std::vector<std::optional<int>>> fields_;
};

// kitty's functional keys in the private-use area, by number.
struct KittyFunctional {
  int code;
  HostKey key;
};
// The entries stand for bare keys; KittyKey copies one and sets the modifiers on the copy, so the
// shared table stays unchanged.
const std::array<KittyFunctional, 36>& KittyFunctionalKeys() {
  static const std::array<KittyFunctional, 36> table = {{
      {57358, Named(NamedKey::kCapsLock)},
      {57359, Named(NamedKey::kScrollLock)},
      {57360, Named(NamedKey::kNumLock)},
      {57361, Named(NamedKey::kPrintScreen)},
      {57362, Named(NamedKey::kPause)},
      // The keypad digits type their digit whatever the PC's Num Lock says: the host's
      // Num Lock was on, or the terminal would have sent the navigation key.
      {57399, Char('0')},
      {57400, Char('1')},
      {57401, Char('2')},
      {57402, Char('3')},
      {57403, Char('4')},
      {57404, Char('5')},
      {57405, Char('6')},
      {57406, Char('7')},
      {57407, Char('8')},
      {57408, Char('9')},
      {57409, Char('.')},
      {57410, Named(NamedKey::kKeypadDivide)},
      {57411, Named(NamedKey::kKeypadMultiply)},
      {57412, Named(NamedKey::kKeypadSubtract)},
      {57413, Named(NamedKey::kKeypadAdd)},
      {57414, Named(NamedKey::kKeypadEnter)},
      {57415, Char('=')},
      // Keypad navigation is the keypad's own keys, which the PC reads with Num Lock off.
      {57417, Named(NamedKey::kKeypad4)},
      {57418, Named(NamedKey::kKeypad6)},
      {57419, Named(NamedKey::kKeypad8)},
      {57420, Named(NamedKey::kKeypad2)},
      {57421, Named(NamedKey::kKeypad9)},
      {57422, Named(NamedKey::kKeypad3)},
      {57423, Named(NamedKey::kKeypad7)},
      {57424, Named(NamedKey::kKeypad1)},
      {57425, Named(NamedKey::kKeypad0)},
      {57426, Named(NamedKey::kKeypadDecimal)},
      {57427, Named(NamedKey::kKeypad5)},
      {57441, Named(NamedKey::kLeftShift)},
      {57442, Named(NamedKey::kLeftCtrl)},
      {57443, Named(NamedKey::kLeftAlt)},
  }};
  return table;
}

constexpr std::array<std::pair<int, NamedKey>, 3> kKittyRightModifiers = {{
    {57447, NamedKey::kRightShift},
    {57448, NamedKey::kRightCtrl},
    {57449, NamedKey::kRightAlt},
}};

// Takes codes from kitty's form and from xterm's modifyOtherKeys form alike. Keys with a name of
// their own are picked out first; what remains from the space upwards, below the private-use area,
// is taken as a Unicode character.
std::optional<HostKey> KittyKey(int code, uint8_t mods) {
  switch (code) {
    case kitty::kTab:
      return Named(NamedKey::kTab, mods);
    case kitty::kEnter:
      return Named(NamedKey::kEnter, mods);
    case kitty::kEsc:
      return Named(NamedKey::kEsc, mods);
    case kitty::kBackspace:
    case kitty::kBackspaceBs:
      return Named(NamedKey::kBackspace, mods);
    default:
      break;
  }
  if (code >= kitty::kFirstFunctional) {
    for (const auto& f : KittyFunctionalKeys()) {
      if (f.code == code) {
        HostKey k = f.key;
        k.mods = mods;
        return k;
      }
    }
    for (const auto& [c, named] : kKittyRightModifiers) {
      if (c == code) return Named(named, mods);
    }
    return std::nullopt;  // media keys, F13 and up, super: nothing the PC has
  }
  // A missing code comes in as 0 and ends here, like the control codes that the switch does not
  // know.
  if (code < byte::kFirstPrintable || code == byte::kDelete) return std::nullopt;
  return Char(static_cast<char32_t>(code), mods);
}

// CSI n ~ keys of the VT220 and xterm.
std::optional<NamedKey> TildeKey(int n) {
  switch (n) {
    case 1:
    case 7:
      return NamedKey::kHome;
    case 2:
      return NamedKey::kInsert;
    case 3:
      return NamedKey::kDelete;
    case 4:
    case 8:
      return NamedKey::kEnd;
    case 5:
      return NamedKey::kPageUp;
    case 6:
      return NamedKey::kPageDown;
    case 11:
      return NamedKey::kF1;
    case 12:
      return NamedKey::kF2;
    case 13:
      return NamedKey::kF3;
    case 14:
      return NamedKey::kF4;
    case 15:
      return NamedKey::kF5;
    case 17:
      return NamedKey::kF6;
    case 18:
      return NamedKey::kF7;
    case 19:
      return NamedKey::kF8;
    case 20:
      return NamedKey::kF9;
    case 21:
      return NamedKey::kF10;
    case 23:
      return NamedKey::kF11;
    case 24:
      return NamedKey::kF12;
    default:
      return std::nullopt;
  }
}

// Final letters shared by CSI 1;mods X and SS3 X.
std::optional<NamedKey> LetterKey(char final) {
  switch (final) {
    case 'A':
      return NamedKey::kUp;
    case 'B':
      return NamedKey::kDown;
    case 'C':
      return NamedKey::kRight;
    case 'D':
      return NamedKey::kLeft;
    case 'H':
      return NamedKey::kHome;
    case 'F':
      return NamedKey::kEnd;
    case 'E':
      return NamedKey::kKeypad5;
    case 'P':
      return NamedKey::kF1;
    case 'Q':
      return NamedKey::kF2;
    case 'R':
      return NamedKey::kF3;
    case 'S':
      return NamedKey::kF4;
    default:
      return std::nullopt;
  }
}

// SS3 keypad keys in application mode.
std::optional<HostKey> Ss3KeypadKey(char final, uint8_t mods) {
  // The letters p to y stand for 0 to 9: 's' is three after 'p' and gives '3'.
  if (final >= 'p' && final <= 'y') return Char(static_cast<char32_t>('0' + (final - 'p')), mods);
  switch (final) {
    case 'M':
      return Named(NamedKey::kKeypadEnter, mods);
    case 'j':
      return Named(NamedKey::kKeypadMultiply, mods);
    case 'k':
      return Named(NamedKey::kKeypadAdd, mods);
    case 'm':
      return Named(NamedKey::kKeypadSubtract, mods);
    case 'o':
      return Named(NamedKey::kKeypadDivide, mods);
    case 'l':
      return Char(',', mods);
    case 'n':
      return Char('.', mods);
    case 'X':
      return Char('=', mods);
    default:
      return std::nullopt;
  }
}

// Returns nothing for a complete sequence that has no meaning here. ParseCsi consumes it all the
// same, so an unknown sequence disappears instead of having its tail typed as text.
std::optional<TerminalEvent> InterpretCsi(std::string_view params, std::string_view intermediates,
                                          char final) {
  if (!intermediates.empty()) return std::nullopt;  // DECSCUSR echoes, DECRQM replies
  // A marker in front of the parameters sets replies apart from keys with the same final byte: CSI
  // ? 1 u reports flags of 1, while CSI 97 u is the key a.
  if (!params.empty() &&
      (params[0] == '?' || params[0] == '>' || params[0] == '<' || params[0] == '=')) {
    if (params[0] != '?') return std::nullopt;  // secondary attributes and the like
    const Params p(params.substr(1));
    if (final == 'u') return KittyFlagsReply{p.Get(0, 0, 0)};
    if (final == 'c') return DeviceAttributesReply{};
    return std::nullopt;
  }
  const Params p(params);
  // The modifiers are the second field in each key form below: 1;5 A is Ctrl-Up, and 27;5;9 ~ has
  // them in the same place. Without that field the default of 1 means none.
  const uint8_t mods = ModsFrom(p.Get(1, 0, 1));
  std::optional<HostKey> key;
  if (final == 'u') {
    // The event type is a sub-field of the modifiers: 97;1:3 u is the release of a and is dropped.
    // A press (1, also the default) or a repeat (2) goes on as a key.
    if (p.Get(1, 1, 1) == kitty::kReleaseEvent) return std::nullopt;
    key = KittyKey(p.Get(0, 0, 0), mods);
  } else if (final == '~') {
    const int n = p.Get(0, 0, 0);
    // 27;5;9 ~ is Ctrl-Tab: 5 is 1 + 4 for Ctrl, and the key code 9 is in the third field. With
    // fewer fields 27 falls through to TildeKey, which has no key for it.
    if (n == kModifyOtherKeysPrefix && p.size() >= 3) {
      key = KittyKey(p.Get(2, 0, 0), mods);
    } else if (n >= kitty::kFirstFunctional) {
      key = KittyKey(n, mods);
    } else if (auto named = TildeKey(n)) {
      key = Named(*named, mods);
    }
  } else if (final == 'Z') {
    // CSI Z is back-tab. Its Shift is implied by the letter and need not be in the parameters, so
    // it is added here.
    key = Named(NamedKey::kTab, static_cast<uint8_t>(mods | mod::kShift));
  } else if (auto named = LetterKey(final)) {
    key = Named(*named, mods);
  }
  if (!key) return std::nullopt;
  return TerminalEvent{*key};
}

Step ParseAt(std::string_view s, bool final);

Step ParseCsi(std::string_view s, bool final) {
  // The Linux console's F1..F5: ESC [ [ A..E.
  if (s.size() >= 3 && s[2] == '[') {
    // This form has to be handled before the general scan: '[' is itself in the range of final
    // bytes, so the scan would end the sequence there and leave the letter to be typed.
    if (s.size() == 3) return final ? Consumed(3) : Incomplete();
    const char c = s[3];
    if (c >= 'A' && c <= 'E') {
      // ESC [ [ C is 'C' - 'A' = 2 past F1, so F3. This needs F1 to F5 to be consecutive in
      // NamedKey.
      return Key(4, Named(static_cast<NamedKey>(static_cast<int>(NamedKey::kF1) + (c - 'A'))));
    }
    // The fourth byte is left in place and parsed afresh.
    return Consumed(3);
  }
  // Index 2 is just past ESC [. For ESC [ 1 ; 5 A the parameters are bytes 2 to 4, there are no
  // intermediates, and the final byte at 5 makes six bytes consumed.
  size_t i = 2;
  auto in = [&](unsigned char lo, unsigned char hi) {
    return i < s.size() && static_cast<unsigned char>(s[i]) >= lo &&
           static_cast<unsigned char>(s[i]) <= hi;
  };
  while (in(csi::kParamFirst, csi::kParamLast)) ++i;
  const size_t params_end = i;
  while (in(csi::kIntermediateFirst, csi::kIntermediateLast)) ++i;
  const size_t intermediates_end = i;
  // The bytes ran out before a final byte. An overlong run is dropped even when more could follow;
  // a shorter one waits, unless this is a flush.
  if (i >= s.size()) {
    if (i > csi::kMaxLength) return Consumed(i);
    if (!final) return Incomplete();
    // Only ESC [ came: that is Alt-[ typed on its own.
    if (s.size() == 2) return Key(2, Char('[', mod::kAlt));
    return Consumed(s.size());
  }
  // The offending byte itself is not consumed, so an ESC that interrupts a sequence can start the
  // next one.
  if (!in(csi::kFinalFirst, csi::kFinalLast)) return Consumed(i);  // broken: drop it
  const char final_byte = s[i];
  auto event = InterpretCsi(s.substr(2, params_end - 2),
                            s.substr(params_end, intermediates_end - params_end), final_byte);
  return Step{i + 1, event, false};
}

// Reads ESC O, an optional modifier number and one letter: ESC O 5 P is Ctrl-F1, four bytes. The
// cursor and function letters are tried before the keypad ones.
Step ParseSs3(std::string_view s, bool final) {
  size_t i = 2;
  int param = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
    // The cap keeps a long run of digits from overflowing the int.
    param = std::min(param * 10 + (s[i] - '0'), 255);
    ++i;
  }
  if (i >= s.size()) {
    if (i > csi::kMaxLength) return Consumed(i);
    if (!final) return Incomplete();
    // ESC O with nothing after it is also what Alt with a capital O sends, so a flush reads it
    // that way.
    if (s.size() == 2) return Key(2, Char('O', mod::kAlt));
    return Consumed(s.size());
  }
  const char f = s[i];
  const uint8_t mods = ModsFrom(param);
  if (auto named = LetterKey(f)) return Key(i + 1, Named(*named, mods));
  if (auto key = Ss3KeypadKey(f, mods)) return Key(i + 1, *key);
  return Consumed(i + 1);
}

// Backspace, Tab and Return lie inside the Ctrl-A to Ctrl-Z range, so the switch must come before
// the range test. Ctrl-H, Ctrl-I and Ctrl-M therefore come out as those keys when sent as plain
// bytes.
Step ParseControl(unsigned char c) {
  switch (c) {
    case byte::kNul:
      return Key(1, Char('2', mod::kCtrl));  // the PC gives NUL for Ctrl-2
    case byte::kBackspace:
      // Terminals set to send ^H for Backspace; Ctrl-H means the same to DOS.
      return Key(1, Named(NamedKey::kBackspace));
    case byte::kTab:
      return Key(1, Named(NamedKey::kTab));
    case byte::kReturn:
      return Key(1, Named(NamedKey::kEnter));
    case byte::kFileSeparator:
      return Key(1, Char('\\', mod::kCtrl));
    case byte::kGroupSeparator:
      return Key(1, Char(']', mod::kCtrl));
    case byte::kRecordSeparator:
      // The key is given by its unshifted character: on a US keyboard ^ is on the 6 key and, in
      // the next case, _ is on the minus key.
      return Key(1, Char('6', mod::kCtrl));
    case byte::kUnitSeparator:
      return Key(1, Char('-', mod::kCtrl));
    case byte::kDelete:
      return Key(1, Named(NamedKey::kBackspace));
    default:
      break;
  }
  if (c >= byte::kCtrlA && c <= byte::kCtrlZ) {
    // Line feed has no case above and belongs to this range: 0x0A is 9 past Ctrl-A, so it becomes
    // Ctrl-J and not Enter.
    static_assert(byte::kLineFeed > byte::kCtrlA && byte::kLineFeed < byte::kCtrlZ);
    return Key(1, Char(static_cast<char32_t>('a' + (c - byte::kCtrlA)), mod::kCtrl));
  }
  return Consumed(1);
}

// A character split between two reads waits for its other bytes; on a flush the fragment is
// dropped. Invalid bytes are consumed without an event.
Step ParseUtf8(std::string_view s, bool final) {
  const render::utf8::Decoded d = render::utf8::DecodeFirst(s);
  switch (d.status) {
    case render::utf8::Status::kOk:
      return Key(d.length, Char(d.code_point));
    case render::utf8::Status::kIncomplete:
      return final ? Consumed(d.length) : Incomplete();
    case render::utf8::Status::kInvalid:
      break;
  }
  return Consumed(d.length);
}

// Needs at least one byte in s, which the loop in Parse ensures. When final is set no result is
// incomplete: each ambiguous or unfinished start is settled or dropped.
Step ParseAt(std::string_view s, bool final) {
  const auto c = static_cast<unsigned char>(s[0]);
  if (s[0] == byte::kEsc) {
    // A lone ESC may be the Esc key or the start of a longer sequence; only a flush decides for
    // the key.
    if (s.size() == 1) return final ? Key(1, Named(NamedKey::kEsc)) : Incomplete();
    if (s[1] == byte::kCsiIntroducer) return ParseCsi(s, final);
    if (s[1] == byte::kSs3Introducer) return ParseSs3(s, final);
    // ESC ESC ESC: the first is a key of its own, which also bounds the recursion.
    if (s[1] == byte::kEsc && s.size() > 2 && s[2] == byte::kEsc) {
      // Just the first ESC is consumed, and the other two are looked at again on the next round.
      // With only two, as in ESC ESC [ A, the second starts a sequence and the result is Alt-Up.
      return Key(1, Named(NamedKey::kEsc));
    }
    // Alt sends ESC before what the key sends alone.
    Step inner = ParseAt(s.substr(1), final);
    // Nothing is consumed, so the ESC stays in the buffer with the unfinished rest and is read
    // again with it.
    if (inner.incomplete) return inner;
    // Counts the ESC in front: for ESC x the inner step consumed one byte, so this one takes two
    // and gives Alt-x.
    inner.consumed += 1;
    if (inner.event) {
      // Only keys carry modifiers; a terminal's reply passes through as it is.
      if (auto* key = std::get_if<HostKey>(&*inner.event)) key->mods |= mod::kAlt;
    }
    return inner;
  }
  if (c < byte::kFirstPrintable || c == byte::kDelete) return ParseControl(c);
  return ParseUtf8(s, final);
}

}  // namespace

std::vector<TerminalEvent> TerminalInputParser::Feed(std::string_view bytes) {
  buffer_.append(bytes);
  return Parse(false);
}

// Calling this between the parts of one sequence breaks it up: an ESC flushed alone becomes the
// Esc key, and a [A that comes afterwards is read as two typed characters.
std::vector<TerminalEvent> TerminalInputParser::Flush() {
  return Parse(true);
}

std::vector<TerminalEvent> TerminalInputParser::Parse(bool final) {
  std::vector<TerminalEvent> events;
  size_t at = 0;
  while (at < buffer_.size()) {
    const Step step = ParseAt(std::string_view(buffer_).substr(at), final);
    // What came before this point is still delivered; the unfinished tail remains for the next
    // call.
    if (step.incomplete) break;
    if (step.event) events.push_back(*step.event);
    at += step.consumed;
  }
  // Erased only after the loop, because the views handed to ParseAt point into buffer_; the tail
  // is also moved just once this way.
  buffer_.erase(0, at);
  return events;
}

}  // namespace pc::host
