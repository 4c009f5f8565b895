// A DOS machine that runs test programs built on the run time: each program's Main makes
// its Runtime first, as every program of the PC does, then runs the test's body. The
// parent (the first process) sees the exit code through function 4Dh, and INT 10h
// teletype output is recorded so the run-time error report can be read back exactly.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "pc/dos/dos_program.h"
#include "pc/runtime/runtime.h"
#include "tests/support/dos_machine.h"

namespace pc::runtime::testing {

using Body = std::function<void(Runtime&, dos::Process&)>;

// A program whose Runtime lives as long as the program object, so a Main that returns
// still ends through the run time with everything in place.
class Program : public dos::DosProgram {
 public:
  Program(Body body, RuntimeOptions options) : body_(std::move(body)), options_(options) {}
  void Main(dos::Process& p) override {
    rt_.emplace(p, options_);
    body_(*rt_, p);
  }

 private:
  Body body_;
  RuntimeOptions options_;
  std::optional<Runtime> rt_;
};

class RuntimeMachine : public pc::testing::DosMachine {
 public:
  explicit RuntimeMachine(dos::DosConfig config = {}) : DosMachine(std::move(config)) {
    RecordScreen();
  }

  // Runs `body` as the program TEST.COM, whose object owns its Runtime as a program of
  // the PC does; returns function 4Dh's AX (type high, code low).
  uint16_t RunProgram(Body body, std::string_view tail = "", dos::ProgramInfo info = {},
                      RuntimeOptions options = {}) {
    info.name = "TEST.COM";
    info.create = [body, options] { return std::make_unique<Program>(body, options); };
    programs().Add(std::move(info));
    Exec("Z:\\TEST.COM", tail);
    EXPECT_FALSE(r().carry()) << "EXEC failed with error " << r().ax;
    return ExitCode();
  }

  FarPtr Vector(uint8_t n) { return mem().ReadFarPtr(VectorAddress(n)); }
};

// A drive C: on a fresh host folder.
inline dos::DosConfig WithDriveC(const pc::testing::TempFolder& folder,
                                 dos::DosVersion version = dos::DosVersion::k6_22) {
  dos::DosConfig config;
  config.version = version;
  dos::DriveConfig drive;
  drive.letter = 'C';
  drive.folder = folder.path();
  config.drives.push_back(drive);
  return config;
}

}  // namespace pc::runtime::testing
