// The front end's own keys, behind a prefix no DOS program needs: Ctrl-]. After it,
//   Tab     sends Ctrl-Tab (for terminals that send a bare Tab for it)
//   b       sends Ctrl-Break (no terminal has a Break key to send)
//   Del     sends Ctrl-Alt-Del, which restarts the PC (terminals and desktops keep it)
//   q       quits the PC
//   Ctrl-]  sends Ctrl-] itself
// Any other key after the prefix ('?', say) goes nowhere and asks for the list of these keys. Every
// other key goes to the PC.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/pc/host_key.h"

namespace pc::host {

struct HotkeyOutcome {
  std::vector<uint8_t> codes;  // scan codes for the PC's keyboard
  bool quit = false;
  bool keys_asked = false;  // the prefix and a key that is none of the above
};

class HotkeyFilter {
 public:
  HotkeyOutcome Process(const HostKey& key);
  // The prefix was pressed and the next key is awaited.
  bool armed() const { return armed_; }

  // How the status line and --help spell the keys.
  static constexpr std::string_view kPrefixName = "Ctrl-]";

 private:
  bool armed_ = false;
};

bool IsHotkeyPrefix(const HostKey& key);

}  // namespace pc::host
