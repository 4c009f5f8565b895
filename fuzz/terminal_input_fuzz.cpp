// The terminal input parser on arbitrary bytes, fed in pieces as reads would split them;
// every key it reports also goes through the translation to PC scan codes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/pc/key_translation.h"
#include "host/pc/terminal_input.h"

namespace {

void Translate(const std::vector<pc::host::TerminalEvent>& events) {
  for (const pc::host::TerminalEvent& event : events) {
    if (const auto* key = std::get_if<pc::host::HostKey>(&event)) {
      (void)pc::host::ScanCodesFor(*key);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte chooses where the reads split the rest.
  const size_t step = 1 + data[0] % 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  pc::host::TerminalInputParser parser;
  for (size_t at = 0; at < bytes.size(); at += step) Translate(parser.Feed(bytes.substr(at, step)));
  if (parser.pending()) Translate(parser.Flush());
  return 0;
}
