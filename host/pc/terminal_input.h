// Bytes from the host terminal turned into key events and the replies to our queries.
//
// Hand-written on purpose: terminal libraries here know the legacy xterm/VT forms from
// terminfo but not the kitty keyboard protocol (CSI code;mods u with its private-use key
// numbers) nor xterm's modifyOtherKeys (CSI 27;mods;code ~), and neither tells us about
// the query replies we need to choose between them. The forms understood:
//   - kitty: CSI code[:alt] [; mods[:event] [; text]] u, functional keys included;
//   - xterm modifyOtherKeys: CSI 27 ; mods ; code ~;
//   - legacy: CSI [1;mods] A-D/H/F/E/P-S, CSI n [;mods] ~ (Home, Ins, Del, End, PgUp,
//     PgDn, F1-F12), SS3 A-D/H/F/P-S and the keypad, CSI Z (Shift-Tab), the Linux
//     console's CSI [ A-E (F1-F5);
//   - Alt as an ESC prefix, Ctrl letters as C0 bytes, DEL and BS as Backspace, UTF-8;
//   - replies: CSI ? flags u (kitty protocol present), CSI ? ... c (device attributes).
// A sequence may arrive split across reads: the parser keeps the unfinished tail. A lone
// ESC is only known to be the Esc key when nothing follows it in time, so the caller
// calls Flush after a short quiet spell while pending() is true.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "host/pc/host_key.h"

namespace pc::host {

struct KittyFlagsReply {
  int flags = 0;
  bool operator==(const KittyFlagsReply&) const = default;
};
struct DeviceAttributesReply {
  bool operator==(const DeviceAttributesReply&) const = default;
};

using TerminalEvent = std::variant<HostKey, KittyFlagsReply, DeviceAttributesReply>;

class TerminalInputParser {
 public:
  // Parses what it can; an unfinished sequence at the end waits for more bytes.
  std::vector<TerminalEvent> Feed(std::string_view bytes);
  // Takes the unfinished tail as it stands: a lone ESC is the Esc key, ESC [ is Alt-[.
  std::vector<TerminalEvent> Flush();
  bool pending() const { return !buffer_.empty(); }

 private:
  std::vector<TerminalEvent> Parse(bool final);

  std::string buffer_;
};

}  // namespace pc::host
