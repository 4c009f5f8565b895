// Two ways to meet the shell in a test. ShellDos: DOS on a machine driven from the test's
// thread, the shell run with /C by a real EXEC, and everything DOS writes to the screen
// recorded as text, for exact output. ShellPc: a whole PC booted to the prompt and typed
// at on its keyboard, for what the screen, the BIOS data area and DOS's flags show while
// programs run.
#pragma once

#include <gtest/gtest.h>
#include <utime.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "drive_z/drive_z.h"
#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_boot.h"
#include "pc/driver.h"
#include "tests/support/dos_machine.h"

namespace pc::shell::testing {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

inline void WriteHostFile(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(text.data(), static_cast<std::streamsize>(text.size()));
}

inline std::string ReadHostFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets a host file's modification time to a local date and time.
inline void SetHostTime(const std::filesystem::path& path, int year, int month, int day, int hour,
                        int minute) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_isdst = -1;
  const std::time_t when = std::mktime(&tm);
  const utimbuf times{when, when};
  ASSERT_EQ(utime(path.c_str(), &times), 0) << path;
}

struct DriveSetup {
  bool d_not_ready = false;
  bool d_write_protected = false;
};

inline dos::DosConfig ShellConfig(const std::filesystem::path& c, const std::filesystem::path& d,
                                  DriveSetup setup, dos::DosVersion version) {
  dos::DosConfig config;
  config.version = version;
  dos::DriveConfig drive_d = HostDrive('D', d);
  drive_d.not_ready = setup.d_not_ready;
  drive_d.write_protected = setup.d_write_protected;
  config.drives = {HostDrive('C', c), drive_d};
  drive_z::AddTo(config);
  return config;
}

class ShellDos {
 public:
  explicit ShellDos(DriveSetup setup = {}, dos::DosVersion version = dos::DosVersion::k6_22)
      : c_("shell_c"), d_("shell_d"), dos_(ShellConfig(c_.path(), d_.path(), setup, version)) {
    dos_.RecordScreen();
  }

  DosMachine& dos() { return dos_; }
  const std::filesystem::path& c() const { return c_.path(); }
  const std::filesystem::path& d() const { return d_.path(); }

  // COMMAND /C line: what it wrote to the screen.
  std::string Run(std::string_view line) {
    const size_t from = dos_.screen().size();
    const Registers& r = dos_.Exec("Z:\\COMMAND.COM", "/C " + std::string(line));
    EXPECT_FALSE(r.carry()) << "EXEC of the shell failed with error " << r.ax;
    return dos_.screen().substr(from);
  }
  // A batch file on C: run through the shell.
  std::string RunBatch(std::string_view name, std::string_view text, std::string_view args = "") {
    WriteHostFile(c() / std::string(name), text);
    return Run(std::string(name) + (args.empty() ? "" : " " + std::string(args)));
  }
  // A program on Z: that the tests give a body.
  void AddProgram(std::string name, std::function<void(dos::Process&)> main) {
    dos_.programs().AddFunction(std::move(name), std::move(main));
  }

 private:
  TempFolder c_;
  TempFolder d_;
  DosMachine dos_;
};

// The rows of a displayed screen as text, trailing blanks removed.
inline std::string ScreenText(const DisplayedScreen& s) {
  std::string out;
  for (int row = 0; row < s.rows; ++row) {
    std::string line = s.RowBytes(row);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\0')) line.pop_back();
    out += line + "\n";
  }
  return out;
}

// A wrapper on an interrupt vector that notes when a call of a given function (AH) is in
// progress, bound in a corner of memory that nothing the tests run uses.
class VectorWatch {
 public:
  static constexpr FarPtr kCorner{0x9F00, 0x0000};

  VectorWatch(Machine& m, uint8_t vector, std::optional<uint8_t> function = std::nullopt,
              FarPtr corner = kCorner)
      : code_(m, corner, 0x40) {
    const FarPtr slot = VectorAddress(vector);
    const FarPtr previous = m.memory().ReadFarPtr(slot);
    const FarPtr at = code_.Bind("test watch", [this, previous, function](Machine& mm) {
      Cpu& cpu = mm.cpu();
      const bool counted = !function || mm.regs().ah() == *function;
      if (counted) {
        ++calls_;
        ++inside_;
      }
      cpu.CallFarAsInterrupt(previous);
      if (counted) --inside_;
      cpu.SetCallerFlag(flag::kCarry, cpu.r.carry());
      cpu.SetCallerFlag(flag::kZero, cpu.r.zero());
    });
    m.memory().WriteFarPtr(slot, at);
  }
  VectorWatch(const VectorWatch&) = delete;
  VectorWatch& operator=(const VectorWatch&) = delete;

  bool inside() const { return inside_ > 0; }
  int calls() const { return calls_; }

 private:
  CodeArea code_;
  int inside_ = 0;
  int calls_ = 0;
};

// Whether the shell waits for a line: DOS inside function 0Ah with every key read, and
// the cursor right after the prompt's '>'.
inline bool ShellWaitsAtPrompt(Machine& m) {
  dos::Dos* kernel = dos::Dos::Of(m);
  if (kernel == nullptr || kernel->in_dos() != 1) return false;
  Memory& mem = m.memory();
  if (mem.PeekWord(bda::At(bda::kKeyboardHead).Linear()) !=
      mem.PeekWord(bda::At(bda::kKeyboardTail).Linear())) {
    return false;
  }
  const DisplayedScreen s = m.Screen();
  return s.text_mode && s.cursor_col > 0 && s.Char(s.cursor_row, s.cursor_col - 1) == '>';
}

struct PcSetup {
  AdapterType adapter = AdapterType::kVga;
  dos::DosVersion version = dos::DosVersion::k6_22;
  DriveSetup drives;
  std::string autoexec;  // written to C:\AUTOEXEC.BAT when not empty
};

class ShellPc {
 public:
  static constexpr PitTicks kCommandLimit = TicksFromSeconds(20);

  explicit ShellPc(PcSetup setup = {}) : c_("pc_c"), d_("pc_d") {
    if (!setup.autoexec.empty()) WriteHostFile(c_.path() / "AUTOEXEC.BAT", setup.autoexec);
    dos::DosConfig config = ShellConfig(c_.path(), d_.path(), setup.drives, setup.version);
    programs_ = config.programs;
    MachineConfig machine;
    machine.adapter = setup.adapter;
    machine.boot = dos::MakeDosBoot(config);
    driver_ = std::make_unique<Driver>(machine);
  }

  Driver& driver() { return *driver_; }
  Machine& m() { return driver_->machine(); }
  dos::Dos& dos() { return *dos::Dos::Of(m()); }
  dos::ProgramRegistry& programs() { return *programs_; }
  const std::filesystem::path& c() const { return c_.path(); }
  const std::filesystem::path& d() const { return d_.path(); }
  std::string Text() { return ScreenText(driver_->Screen()); }

  // Powers on and runs until the shell waits at its first prompt.
  bool Boot() {
    driver_->PowerOn();
    return RunUntilPrompt();
  }

  // Runs until AtPrompt holds at two checks in a row: a batch file's echoed prompt holds
  // only for the moment between writing the prompt and writing its command.
  bool RunUntilPrompt() {
    int held = 0;
    return driver_->RunUntil(
        [this, &held](Machine&) {
          held = AtPrompt() ? held + 1 : 0;
          return held >= 2;
        },
        kCommandLimit);
  }

  bool AtPrompt() { return ShellWaitsAtPrompt(m()); }

  // Types keys and lets them all arrive.
  void Type(std::string_view keys) {
    driver_->Type(keys);
    ASSERT_TRUE(driver_->RunUntilKeysDelivered());
  }
  // Types a command line and runs until the prompt is back.
  bool Command(std::string_view line) {
    driver_->Type(std::string(line) + "\r");
    if (!driver_->RunUntilKeysDelivered()) return false;
    return RunUntilPrompt();
  }
  // Types a command line and runs until `condition` holds.
  bool Start(std::string_view line, const std::function<bool(Machine&)>& condition) {
    driver_->Type(std::string(line) + "\r");
    if (!driver_->RunUntilKeysDelivered()) return false;
    return driver_->RunUntil(condition, kCommandLimit);
  }
  bool WaitForPrompt() { return RunUntilPrompt(); }
  uint8_t Bda(uint16_t offset) { return m().memory().Peek(bda::At(offset).Linear()); }

 private:
  TempFolder c_;
  TempFolder d_;
  std::shared_ptr<dos::ProgramRegistry> programs_;
  std::unique_ptr<Driver> driver_;
};

}  // namespace pc::shell::testing
