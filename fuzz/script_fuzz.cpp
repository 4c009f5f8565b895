// The pc script parser on arbitrary text, and its pieces (durations, quoted text) alone.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "host/pc/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)pc::host::ParseScript(text);
  (void)pc::host::ParseDuration(text);
  (void)pc::host::UnescapeScriptText(text);
  return 0;
}
