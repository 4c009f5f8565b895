/*
 * Maps a process's handles to system file table indexes through byte tables in PC memory, keeping
 * the bytes in step with the FileSystem's open entries. The table's address and size are read from
 * the PSP on each call, so a table that has been moved is followed at once. Assign only stores a
 * byte and counts nothing: Inherit takes the extra reference first, and Release gives one back.
 */
#include "pc/dos/dos_handles.h"

#include <algorithm>

#include "pc/dos/dos_data_layout.h"

namespace pc::dos {

FarPtr HandleTable::JftEntry(uint16_t psp, uint16_t handle) const {
  return mem_.ReadFarPtr(FarPtr(psp, psp::kJftPointer)) + handle;
}

uint16_t HandleTable::JftSize(uint16_t psp) const {
  return mem_.ReadWord(FarPtr(psp, psp::kJftSize));
}

std::optional<uint16_t> HandleTable::SftOf(uint16_t psp, uint16_t handle) const {
  if (psp == 0 || handle >= JftSize(psp)) return std::nullopt;
  const uint8_t sft = mem_.ReadByte(JftEntry(psp, handle));
  if (sft == psp::kClosedHandle || !files_.IsOpen(sft)) return std::nullopt;
  return sft;
}

std::optional<uint16_t> HandleTable::FreeHandle(uint16_t psp) const {
  const uint16_t count = JftSize(psp);
  for (uint16_t h = 0; h < count; ++h) {
    if (mem_.ReadByte(JftEntry(psp, h)) == psp::kClosedHandle) return h;
  }
  return std::nullopt;
}

void HandleTable::Assign(uint16_t psp, uint16_t handle, uint16_t sft) {
  mem_.WriteByte(JftEntry(psp, handle), static_cast<uint8_t>(sft));
}

void HandleTable::Release(uint16_t sft) {
  files_.Close(sft);
  // Other handles may still share the entry, so its info stays until the FileSystem reports it
  // closed.
  if (!files_.IsOpen(sft)) info_.erase(sft);
}

void HandleTable::Inherit(uint16_t parent, uint16_t child) {
  // A parent whose table has grown to 40 handles still passes on only the first kJftEntries.
  // Skipped handles leave the child's bytes as they were.
  const uint16_t count = std::min<uint16_t>(JftSize(parent), psp::kJftEntries);
  for (uint16_t h = 0; h < count; ++h) {
    const uint8_t sft = mem_.ReadByte(JftEntry(parent, h));
    if (sft == psp::kClosedHandle || !files_.IsOpen(sft)) continue;
    if (const auto info = info_.find(sft); info != info_.end() && info->second.no_inherit) {
      continue;
    }
    files_.AddReference(sft);
    Assign(child, h, sft);
  }
}

void HandleTable::CloseAll(uint16_t psp) {
  const uint16_t count = JftSize(psp);
  for (uint16_t h = 0; h < count; ++h) {
    const FarPtr entry = JftEntry(psp, h);
    const uint8_t sft = mem_.ReadByte(entry);
    if (sft == psp::kClosedHandle) continue;
    if (files_.IsOpen(sft)) Release(sft);
    // Marked closed even when the entry was no longer open, so a second pass releases nothing
    // twice.
    mem_.WriteByte(entry, psp::kClosedHandle);
  }
}

}  // namespace pc::dos
