// The handle tables: each PSP's job file table (handle -> system file table index, FFh
// free) in PC memory, and what the kernel knows of each open system file table entry
// beyond the FileSystem (its drive, whether it was written, raw mode, no-inherit).
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "pc/address.h"
#include "pc/dos/file_system.h"
#include "pc/memory.h"

namespace pc::dos {

struct OpenFileInfo {
  uint8_t drive = 0;
  bool written = false;
  bool raw = false;
  bool no_inherit = false;
};

class HandleTable {
 public:
  HandleTable(Memory& memory, FileSystem& files) : mem_(memory), files_(files) {}

  FarPtr JftEntry(uint16_t psp, uint16_t handle) const;
  uint16_t JftSize(uint16_t psp) const;
  // The open system file table entry behind a handle of a PSP, if any.
  std::optional<uint16_t> SftOf(uint16_t psp, uint16_t handle) const;
  std::optional<uint16_t> FreeHandle(uint16_t psp) const;
  void Assign(uint16_t psp, uint16_t handle, uint16_t sft);
  // Drops one reference to an entry (a handle closed); what is known of it goes with the
  // last one.
  void Release(uint16_t sft);
  // Copies the parent's inheritable handles into the child's table.
  void Inherit(uint16_t parent, uint16_t child);
  void CloseAll(uint16_t psp);

  OpenFileInfo& Info(uint16_t sft) { return info_[sft]; }
  void SetInfo(uint16_t sft, OpenFileInfo info) { info_[sft] = info; }

 private:
  Memory& mem_;
  FileSystem& files_;
  std::map<uint16_t, OpenFileInfo> info_;
};

}  // namespace pc::dos
