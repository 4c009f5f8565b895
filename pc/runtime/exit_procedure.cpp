/*
 * Keeps a unit's clean-up and links it into the run time's exit chain.
 */
#include "pc/runtime/exit_procedure.h"

#include "pc/runtime/runtime.h"

namespace pc::runtime {

void ExitProcedure::Install(Runtime& runtime, std::string name, std::function<void()> cleanup) {
  cleanup_ = std::move(cleanup);
  if (address_.IsNil() || rt_ != &runtime) {
    rt_ = &runtime;
    // The procedure captures this object, which must therefore outlive any call through the chain.
    address_ = runtime.BindProcedure(std::move(name), [this] {
      rt_->ExitProc = saved_link_;
      if (cleanup_) cleanup_();
    });
  }
  saved_link_ = runtime.ExitProc;
  runtime.ExitProc = address_;
}

}  // namespace pc::runtime
