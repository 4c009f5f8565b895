#include "host/qview/safe_text.h"

#include <optional>

#include "host/render/utf8.h"

namespace pc::qview {

namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kDelete = 0x7F;
constexpr char32_t kLastC1Control = 0x9F;
constexpr char kReplacement = '?';

bool IsControl(char32_t cp) {
  return cp < kFirstPrintable || (cp >= kDelete && cp <= kLastC1Control);
}

}  // namespace

std::string SafeText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    const std::optional<char32_t> cp = render::utf8::Decode(text, pos);
    if (!cp || IsControl(*cp)) {
      // One mark for each byte read, so that the lengths of names still line up.
      out.append(pos - start, kReplacement);
      continue;
    }
    out.append(text.substr(start, pos - start));
  }
  return out;
}

std::string SafeName(const std::filesystem::path& path) {
  return SafeText(path.native());
}

}  // namespace pc::qview
