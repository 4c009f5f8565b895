/*
 * Runs the PC until a prompt waits, then types the command with Enter and runs on until the keys
 * are delivered.
 */
#include "host/pc/boot_command.h"

#include "host/render/cp437.h"

namespace pc::host {

namespace {
constexpr uint8_t kPromptEnd = '>';
constexpr char kEnter = '\r';
}  // namespace

bool PromptShown(const DisplayedScreen& screen) {
  // The column may equal `cols`, because only the cell to its left is read; column 0 has no such
  // cell.
  if (!screen.text_mode || screen.cursor_col < 1 || screen.cursor_row < 0 ||
      screen.cursor_row >= screen.rows || screen.cursor_col > screen.cols) {
    return false;
  }
  return screen.Char(screen.cursor_row, screen.cursor_col - 1) == kPromptEnd;
}

std::string BootCommandKeys(std::string_view command_utf8) {
  std::string keys = render::Utf8ToCp437(command_utf8);
  keys.push_back(kEnter);
  return keys;
}

bool TypeBootCommand(Driver& driver, std::string_view command_utf8, PitTicks limit) {
  if (!driver.RunUntil([](Machine& m) { return PromptShown(m.Screen()); }, limit)) return false;
  driver.Type(BootCommandKeys(command_utf8));
  return driver.RunUntilKeysDelivered();
}

}  // namespace pc::host
