#include "pc/dos/dos_boot.h"

#include <memory>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"

namespace pc::dos {

void Dos::OnRestart() {
  const Memory& mem = m_.memory();
  const uint32_t ticks = mem.PeekWord(bda::At(bda::kTickCount).Linear()) |
                         uint32_t{mem.PeekWord(bda::At(bda::kTickCount + 2).Linear())} << 16;
  clock_.Advance(mem.Peek(bda::At(bda::kMidnight).Linear()) != 0);
  const DosDate d = clock_.date();
  const DosTime t = DosClock::TimeOfTicks(ticks);
  time_at_restart_ = DosDateTime{d.year, d.month, d.day, t.hour, t.minute, t.second};
}

NativeFn MakeDosBoot(DosConfig config) {
  return [config = std::move(config)](Machine& m) {
    // Built in a scope of its own: nothing of this frame is left to clean up while DOS
    // runs, so the exceptions that end its programs pass it without stopping.
    Dos& dos = [&]() -> Dos& {
      // After a restart the clock goes on from where the DOS before left it.
      DosConfig this_boot = config;
      if (const Dos* before = Dos::Of(m); before && before->time_at_restart()) {
        this_boot.start_time = before->time_at_restart();
      }
      auto owned = std::make_unique<Dos>(m, std::move(this_boot));
      Dos& made = *owned;
      m.set_operating_system(std::move(owned));
      return made;
    }();
    dos.Install();
    dos.CreateRootProcess();
    if (!dos.config().shell.empty()) dos.Execute(dos.config().shell, "");
    dos.IdleForever();
  };
}

}  // namespace pc::dos
