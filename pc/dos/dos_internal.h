// Pieces the kernel's source files share: the guards that keep InDOS, the call frames and
// the current call right across exceptions.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "pc/dos/dos.h"

namespace pc::dos {

// "4Bh (load and execute program)", for fault reports and notes.
std::string FunctionName(uint8_t function);

// One INT 21h call in progress: InDOS counts it, the frame list knows its function and
// state, and call_ points at its registers.
class Dos::CallGuard {
 public:
  CallGuard(Dos& dos, uint8_t function, DosCall& call, bool outside_rules)
      : dos_(dos), outer_call_(dos.call_) {
    dos_.frames_.push_back({function, CallState::kRunning, outside_rules});
    dos_.AdjustInDos(+1);
    dos_.call_ = &call;
  }
  ~CallGuard() {
    dos_.AdjustInDos(-1);
    if (!dos_.frames_.empty()) dos_.frames_.pop_back();
    dos_.call_ = outer_call_;
  }
  CallGuard(const CallGuard&) = delete;
  CallGuard& operator=(const CallGuard&) = delete;

 private:
  Dos& dos_;
  DosCall* outer_call_;
};

// The innermost call waits in a given state (issuing INT 28h, or inside INT 24h) for as
// long as the guard lives. Outside any call (the bootstrap's EXEC) it stands in a frame of
// its own so the same re-entry rules apply.
class Dos::StateGuard {
 public:
  StateGuard(Dos& dos, CallState state) : dos_(dos), pushed_(dos.frames_.empty()) {
    if (pushed_) dos_.frames_.push_back({0, CallState::kRunning});
    previous_ = dos_.frames_.back().state;
    dos_.frames_.back().state = state;
  }
  ~StateGuard() {
    if (dos_.frames_.empty()) return;
    if (pushed_) {
      dos_.frames_.pop_back();
    } else {
      dos_.frames_.back().state = previous_;
    }
  }
  StateGuard(const StateGuard&) = delete;
  StateGuard& operator=(const StateGuard&) = delete;

 private:
  Dos& dos_;
  bool pushed_;
  CallState previous_ = CallState::kRunning;
};

// While a child runs, the parent's EXEC call is not "in progress" as far as the child can
// tell: InDOS goes back to its value before the call and the frame list starts empty.
class Dos::ExecScope {
 public:
  ExecScope(Dos& dos, bool inside_call)
      : dos_(dos),
        frames_(std::move(dos.frames_)),
        call_(dos.call_),
        in_dos_(dos.in_dos()),
        critical_(dos.critical_error_flag()) {
    dos_.frames_.clear();
    dos_.call_ = nullptr;
    if (inside_call && in_dos_ > 0) dos_.SetInDos(static_cast<uint8_t>(in_dos_ - 1));
    ++dos_.processes_.exec_depth;
  }
  ~ExecScope() {
    --dos_.processes_.exec_depth;
    dos_.frames_ = std::move(frames_);
    dos_.call_ = call_;
    dos_.SetInDos(in_dos_);
    dos_.SetCriticalErrorFlag(critical_);
  }
  ExecScope(const ExecScope&) = delete;
  ExecScope& operator=(const ExecScope&) = delete;

 private:
  Dos& dos_;
  std::vector<CallFrame> frames_;
  DosCall* call_;
  uint8_t in_dos_;
  uint8_t critical_;
};

}  // namespace pc::dos
