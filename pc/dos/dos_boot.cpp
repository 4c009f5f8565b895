#include "pc/dos/dos_boot.h"

#include <memory>

#include "pc/dos/dos.h"

namespace pc::dos {

NativeFn MakeDosBoot(DosConfig config) {
  return [config = std::move(config)](Machine& m) {
    auto owned = std::make_unique<Dos>(m, config);
    Dos& dos = *owned;
    m.set_operating_system(std::move(owned));
    dos.Install();
    dos.CreateRootProcess();
    if (!config.shell.empty()) dos.Execute(config.shell, "");
    dos.IdleForever();
  };
}

}  // namespace pc::dos
