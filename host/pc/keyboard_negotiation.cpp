/*
 * Settles the key protocol once: while still asking, the first kitty flags or device attributes
 * reply decides it and returns the sequence that switches it on.
 */
#include "host/pc/keyboard_negotiation.h"

#include "host/pc/terminal_codes.h"

namespace pc::host {

std::string KeyboardNegotiation::OnReply(const TerminalEvent& event) {
  // After a kitty reply, the device attributes that follow stop here and cannot change the choice.
  if (protocol_ != KeyProtocol::kAsking) return {};
  if (std::holds_alternative<KittyFlagsReply>(event)) {
    protocol_ = KeyProtocol::kKitty;
    return std::string(term::kPushKittyFlags);
  }
  if (std::holds_alternative<DeviceAttributesReply>(event)) {
    protocol_ = KeyProtocol::kModifyOtherKeys;
    return std::string(term::kModifyOtherKeysOn);
  }
  return {};
}

std::string_view KeyboardNegotiation::Name() const {
  switch (protocol_) {
    case KeyProtocol::kKitty:
      return "kitty keys";
    case KeyProtocol::kModifyOtherKeys:
      return "xterm keys";
    case KeyProtocol::kAsking:
      break;
  }
  return "";
}

}  // namespace pc::host
