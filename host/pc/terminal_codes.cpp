#include "host/pc/terminal_codes.h"

#include "host/render/ansi_renderer.h"

namespace pc::host::term {

std::string StartSequence() {
  std::string out;
  out.append(kEnterAltScreen);
  out.append(kAutoWrapOff);
  out.append(kQueryKittyFlags);
  out.append(kQueryDeviceAttributes);
  return out;
}

std::string RestoreSequence() {
  // Both keyboard modes are undone whichever was set: each is harmless where unused.
  std::string out;
  out.append(kPopKittyFlags);
  out.append(kModifyOtherKeysOff);
  out.append(render::AnsiRenderer::RestoreSequence());
  out.append(kAutoWrapOn);
  out.append(kLeaveAltScreen);
  return out;
}

}  // namespace pc::host::term
