/*
 * Builds one sentence from two answers got through the DosClient: the detected display and the
 * memory size in kilobytes.
 */
#include "pc/shell/this_pc.h"

#include "pc/bios/bios_data_area.h"
#include "pc/shell/display.h"

namespace pc::shell {

std::string ThisPcLine(DosClient& dos) {
  const std::string display(DisplayName(DetectDisplay(dos)));
  const uint16_t kilobytes = dos.Int(vec::kMemorySize).ax;
  // A name read out as letters takes "an" before E or M: "an EGA", but "a VGA".
  const bool vowel = display[0] == 'E' || display[0] == 'M';
  return "Quill PC: a simulated IBM PC with " + std::string(vowel ? "an " : "a ") + display +
         " display and " + std::to_string(kilobytes) + "K of memory";
}

}  // namespace pc::shell
