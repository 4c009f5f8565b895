// A PC with DOS, drive C: on a fresh host folder and QVIEW on Z:, driven from the test's
// thread: write snapshot files, prepare the screen through the BIOS, run QVIEW by EXEC and
// look at video memory, the displayed screen and DOS's calls.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/video_services.h"
#include "qview/qview.h"
#include "snapshot/snapshot_image.h"
#include "tests/support/dos_machine.h"

namespace pc::qview::testing {

using pc::testing::DosMachine;
using pc::testing::TempFolder;

// Cell i holds character i and attribute 255 - i: every byte value shows up, and two
// images made with different seeds differ in every cell.
inline snapshot::SnapshotImage PatternImage(uint8_t seed = 0) {
  snapshot::SnapshotImage image{};
  for (size_t cell = 0; cell < image.size() / 2; ++cell) {
    image[cell * 2] = static_cast<uint8_t>(cell + seed);
    image[cell * 2 + 1] = static_cast<uint8_t>(255 - cell - seed);
  }
  return image;
}

inline dos::DosConfig ConfigWithDriveC(const std::filesystem::path& folder,
                                       bool read_only = false) {
  dos::DosConfig config;
  dos::DriveConfig c;
  c.letter = 'C';
  c.folder = folder;
  c.read_only = read_only;
  config.drives.push_back(c);
  config.programs = std::make_shared<dos::ProgramRegistry>();
  RegisterQview(*config.programs);
  return config;
}

// One INT 21h call as the recorder saw it on the way in.
struct DosCallSeen {
  uint8_t function = 0;
  uint8_t al = 0;
  uint16_t bx = 0;
  uint16_t cx = 0;
  std::string path;  // DS:DX for the functions that take a path
};

class QviewPc {
 public:
  explicit QviewPc(MachineConfig machine = {}, bool read_only_drive = false)
      : folder_("qview"),
        pc_(ConfigWithDriveC(folder_.path(), read_only_drive), std::move(machine)) {
    // C: is the current drive, as it is after booting from it.
    pc_.r().dx = 2;
    pc_.Int21(0x0E00);
  }

  DosMachine& pc() { return pc_; }
  Machine& m() { return pc_.m; }
  const std::filesystem::path& folder() const { return folder_.path(); }

  void WriteHostFile(const std::string& relative, const std::vector<uint8_t>& bytes) {
    const std::filesystem::path p = folder_.path() / relative;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  void WriteImage(const std::string& relative, const snapshot::SnapshotImage& image) {
    WriteHostFile(relative, std::vector<uint8_t>(image.begin(), image.end()));
  }

  // INT 10h with AX (and BX, CX, DX) as given.
  Registers& Video(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    Registers& r = pc_.r();
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    return pc_.Int(vec::kVideo);
  }
  void SetCursor(uint8_t page, uint8_t row, uint8_t col) {
    Video(0x0200, static_cast<uint16_t>(page << 8), 0, static_cast<uint16_t>(row << 8 | col));
  }
  std::pair<int, int> Cursor(uint8_t page = 0) {
    const uint16_t dx = Video(0x0300, static_cast<uint16_t>(page << 8)).dx;
    return {dx >> 8, dx & 0xFF};
  }
  // Fills video memory from a segment on with a byte pattern of its own.
  void FillVideo(uint16_t segment, uint32_t bytes, uint8_t salt) {
    for (uint32_t i = 0; i < bytes; ++i) {
      m().memory().Poke(LinearAddress(segment * 16u + i), static_cast<uint8_t>(i * 13 + salt));
    }
  }
  std::vector<uint8_t> VideoBytes(uint16_t segment, uint32_t offset, uint32_t count) {
    std::vector<uint8_t> out(count);
    m().memory().PeekBlock(LinearAddress(segment * 16u + offset), out);
    return out;
  }

  // EXEC of QVIEW on Z: with a command tail; returns the exit code as function 4Dh gives
  // it (the type in the high byte).
  uint16_t Run(std::string_view tail) {
    const Registers& r = pc_.Exec("Z:\\" + std::string(kProgramName), tail);
    EXPECT_FALSE(r.carry()) << "EXEC failed with error " << r.ax;
    return pc_.ExitCode();
  }

  // Puts a handler before DOS that records every call (and, for one function, answers
  // with an error for the handles a program opened itself instead of passing it on).
  // `before`, when given, runs first for every call.
  using CallHook = std::function<void(Machine&, const DosCallSeen&)>;
  std::vector<DosCallSeen>& WatchDos(uint8_t failing_function = 0, uint16_t error = 0,
                                     CallHook before = {}) {
    const FarPtr dos = m().memory().ReadFarPtr(VectorAddress(dos::dosvec::kDos));
    pc_.Hook(dos::dosvec::kDos, "test DOS watch",
             [this, dos, failing_function, error, before](Machine& mm) {
               Registers& r = mm.regs();
               DosCallSeen seen{r.ah(), r.al(), r.bx, r.cx, {}};
               if (seen.function == dos::fn::kOpen || seen.function == dos::fn::kCreate) {
                 seen.path = pc_.ReadString(FarPtr(r.ds, r.dx));
               }
               calls_.push_back(seen);
               if (before) {
                 const Registers saved = r;
                 before(mm, seen);
                 r = saved;
               }
               constexpr uint16_t kFirstOwnHandle = 5;
               if (failing_function != 0 && seen.function == failing_function &&
                   r.bx >= kFirstOwnHandle) {
                 r.ax = error;
                 mm.cpu().SetCallerFlag(flag::kCarry, true);
                 return;
               }
               mm.cpu().JumpFar(dos);
             });
    return calls_;
  }
  std::vector<DosCallSeen> CallsOf(uint8_t function) const {
    std::vector<DosCallSeen> out;
    for (const DosCallSeen& c : calls_) {
      if (c.function == function) out.push_back(c);
    }
    return out;
  }

  // The interrupt vector table.
  std::vector<uint8_t> Vectors() { return VideoBytes(0, 0, 0x400); }

  // The text of one row of the displayed screen, trailing blanks removed.
  std::string Row(int row) {
    std::string s = m().Screen().RowBytes(row);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  }

 private:
  TempFolder folder_;
  DosMachine pc_;
  std::vector<DosCallSeen> calls_;
};

inline std::vector<uint8_t> Bytes(const snapshot::SnapshotImage& image) {
  return std::vector<uint8_t>(image.begin(), image.end());
}

}  // namespace pc::qview::testing
