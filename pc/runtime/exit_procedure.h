// One unit's place in the exit procedure chain. Install, at the unit's start-up, saves the
// run time's current link and puts this procedure first; when the run time calls it at
// termination it puts the saved link back and then runs the unit's clean-up, so the units
// started later are cleaned up earlier.
#pragma once

#include <functional>
#include <string>

#include "pc/address.h"

namespace pc::runtime {

class Runtime;

class ExitProcedure {
 public:
  ExitProcedure() = default;
  ExitProcedure(const ExitProcedure&) = delete;
  ExitProcedure& operator=(const ExitProcedure&) = delete;

  // Binds the procedure in the program's code area (once) and chains it in.
  void Install(Runtime& runtime, std::string name, std::function<void()> cleanup);

  FarPtr address() const { return address_; }
  FarPtr saved_link() const { return saved_link_; }

 private:
  Runtime* rt_ = nullptr;
  std::function<void()> cleanup_;
  FarPtr address_;
  FarPtr saved_link_;
};

}  // namespace pc::runtime
