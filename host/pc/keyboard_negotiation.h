// Choosing how the terminal reports keys: ask for kitty's flags and for the device
// attributes; a flags reply before the attributes means the kitty protocol (push
// "disambiguate"), the attributes alone mean xterm's modifyOtherKeys, which terminals
// without it ignore.
#pragma once

#include <string>
#include <string_view>

#include "host/pc/terminal_input.h"

namespace pc::host {

enum class KeyProtocol : uint8_t { kAsking, kKitty, kModifyOtherKeys };

class KeyboardNegotiation {
 public:
  // What to send the terminal in answer to one of its replies (often nothing).
  std::string OnReply(const TerminalEvent& event);
  KeyProtocol protocol() const { return protocol_; }
  // For the status line.
  std::string_view Name() const;

 private:
  KeyProtocol protocol_ = KeyProtocol::kAsking;
};

}  // namespace pc::host
