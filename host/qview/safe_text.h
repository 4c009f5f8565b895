// Host text (file names, the system's error texts) as it may reach a terminal or a page:
// every control character, C0 (00h-1Fh), DEL and C1 (U+0080-U+009F), and every byte that
// is not part of well-formed UTF-8 becomes '?'. A terminal in 8-bit mode takes a lone
// 9Bh as CSI, so an invalid byte is as dangerous as an escape.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pc::qview {

std::string SafeText(std::string_view text);
std::string SafeName(const std::filesystem::path& path);

}  // namespace pc::qview
