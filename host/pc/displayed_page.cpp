/*
 * Divides the display's start address, counted in two-byte cells, by the BIOS page size.
 */
#include "host/pc/displayed_page.h"

#include "pc/bios/bios_data_area.h"

namespace pc::host {

namespace {
constexpr uint32_t kBytesPerCell = 2;
}  // namespace

int DisplayedPage(Machine& machine) {
  const Memory& memory = machine.memory();
  const uint16_t page_bytes = memory.PeekWord(bda::At(bda::kPageSize).Linear());
  if (page_bytes == 0 || !machine.video().hardware_mode().text) {
    return memory.Peek(bda::At(bda::kActivePage).Linear());
  }
  // A start of 2048 cells is byte 4096, which is page 1 with 4096-byte pages.
  return static_cast<int>(machine.video().start_address() * kBytesPerCell / page_bytes);
}

}  // namespace pc::host
