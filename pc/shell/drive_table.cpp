/*
 * Both functions start from the DOS kernel of the process's machine; without one the request is a
 * fault, not an error code to handle.
 */
#include "pc/shell/drive_table.h"

#include "pc/dos/dos.h"
#include "pc/fault.h"

namespace pc::shell {

dos::FileSystem& DriveTable(dos::Process& process) {
  dos::Dos* kernel = dos::Dos::Of(process.machine());
  if (kernel == nullptr) Fault("a program asked for DOS's drive table on a machine without DOS");
  return kernel->files();
}

uint8_t HoldingDrive(dos::Process& process, uint8_t drive) {
  // The target path begins with its drive letter: "D:\WORK" gives 'D' - 'A' = 3. An unsubstituted
  // drive answers for itself.
  const auto target = DriveTable(process).SubstituteOf(drive);
  return target ? static_cast<uint8_t>((*target)[0] - 'A') : drive;
}

}  // namespace pc::shell
