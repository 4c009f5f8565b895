/*
 * Keeps the records of programs that outlive or run outside an EXEC frame, and releases their code
 * areas before the C++ objects behind them are destroyed.
 */
#include "pc/dos/dos_processes.h"

#include <algorithm>

namespace pc::dos {

ProcessTable::~ProcessTable() {
  for (auto& [psp, loaded] : residents_) loaded->process->code().ReleaseAll();
  for (auto& [psp, loaded] : detached_) loaded->process->code().ReleaseAll();
}

void ProcessTable::KeepResident(uint16_t psp, std::unique_ptr<LoadedProgram> loaded) {
  residents_[psp] = std::move(loaded);
}

void ProcessTable::KeepDetached(uint16_t psp, std::unique_ptr<LoadedProgram> loaded) {
  detached_[psp] = std::move(loaded);
}

std::unique_ptr<LoadedProgram> ProcessTable::TakeDetached(uint16_t psp) {
  const auto it = detached_.find(psp);
  if (it == detached_.end()) return nullptr;
  std::unique_ptr<LoadedProgram> loaded = std::move(it->second);
  detached_.erase(it);
  return loaded;
}

// A resident stays while the chain has a block at its PSP segment that it still owns; a block at
// 1234h now owned by 0 drops program 1234h. If the walk fails, nothing is dropped.
void ProcessTable::SweepRemoved(MemoryArena& arena) {
  if (residents_.empty()) return;
  const auto chain = arena.Walk();
  if (!chain) return;
  for (auto it = residents_.begin(); it != residents_.end();) {
    const uint16_t seg = it->first;
    const bool kept = std::any_of(chain->begin(), chain->end(), [seg](const MemoryBlock& b) {
      return b.segment() == seg && b.owner == seg;
    });
    if (kept) {
      ++it;
    } else {
      it->second->process->code().ReleaseAll();
      it = residents_.erase(it);
    }
  }
}

}  // namespace pc::dos
