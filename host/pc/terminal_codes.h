// The escape sequences the front end sends to the host terminal.
#pragma once

#include <string>
#include <string_view>

namespace pc::host::term {

inline constexpr std::string_view kEnterAltScreen = "\x1b[?1049h";
inline constexpr std::string_view kLeaveAltScreen = "\x1b[?1049l";
inline constexpr std::string_view kAutoWrapOff = "\x1b[?7l";
inline constexpr std::string_view kAutoWrapOn = "\x1b[?7h";
// Asked at start: a kitty-protocol terminal answers the first with CSI ? flags u; every
// terminal answers the second (device attributes), so its reply ends the wait.
inline constexpr std::string_view kQueryKittyFlags = "\x1b[?u";
inline constexpr std::string_view kQueryDeviceAttributes = "\x1b[c";
// kitty: push "disambiguate escape codes" (Ctrl-Tab, Ctrl-I and Tab become distinct).
inline constexpr std::string_view kPushKittyFlags = "\x1b[>1u";
inline constexpr std::string_view kPopKittyFlags = "\x1b[<u";
// xterm: modifyOtherKeys level 2 reports Ctrl-Tab and the like as CSI 27;mods;code ~.
inline constexpr std::string_view kModifyOtherKeysOn = "\x1b[>4;2m";
inline constexpr std::string_view kModifyOtherKeysOff = "\x1b[>4m";
inline constexpr std::string_view kBell = "\a";

// What the front end writes on start, and on every way out.
std::string StartSequence();
std::string RestoreSequence();

}  // namespace pc::host::term
