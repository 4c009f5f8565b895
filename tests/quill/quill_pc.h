// A whole PC with the shell and QUILL on Z:, booted to the prompt and driven through its
// keyboard, with a few foreground programs to interrupt: KEYWAIT (a full screen and a wait
// for a key through the BIOS), CRUNCH (a full screen and computing, no DOS or BIOS call)
// and both check that the registers they hold come back unchanged from every interrupt.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "drive_z/drive_z.h"
#include "pc/address.h"
#include "pc/bios/bios_data_area.h"
#include "pc/cpu/cpu.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_boot.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/driver.h"
#include "pc/machine.h"
#include "quill/quill.h"
#include "quill/snapshot_popup.h"
#include "tests/shell/shell_fixture.h"
#include "tests/support/dos_machine.h"

namespace pc::quill::testing {

using pc::shell::testing::ReadHostFile;
using pc::shell::testing::ScreenText;
using pc::shell::testing::WriteHostFile;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

inline constexpr char kFrameTitle[] = "Quill Korvane Video Snap Shot";
inline constexpr char kKeyWaitReady[] = "KEYWAIT READY";
inline constexpr char kCrunchReady[] = "CRUNCH READY";
inline constexpr char kRegistersKept[] = "REGISTERS KEPT";
inline constexpr char kRegistersLost[] = "REGISTERS LOST";

struct QuillSetup {
  AdapterType adapter = AdapterType::kVga;
  dos::DosVersion version = dos::DosVersion::k6_22;
  bool d_not_ready = false;
  bool d_write_protected = false;
  uint64_t e_quota = 0;  // E: takes this many bytes (0: no E:)
};

// Register values a foreground program holds across interrupts.
struct HeldRegisters {
  uint16_t bx = 0x1234, cx = 0x5678, dx = 0x9ABC, si = 0xDEF0, di = 0x0F1E, bp = 0x2D3C;
  void Load(Registers& r) const {
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    r.si = si;
    r.di = di;
    r.bp = bp;
  }
  bool Same(const Registers& r) const {
    return r.bx == bx && r.cx == cx && r.dx == dx && r.si == si && r.di == di && r.bp == bp;
  }
};

// Writes a recognisable full screen straight into page 0 of the colour or mono segment.
inline void FillPattern(dos::Process& p, std::string_view title) {
  Memory& m = p.memory();
  const uint8_t mode = m.ReadByte(bda::At(bda::kVideoMode));
  const uint16_t segment = mode == 7 ? 0xB000 : 0xB800;
  const uint8_t cols = m.ReadByte(bda::At(bda::kColumns));
  for (int row = 0; row < 25; ++row) {
    for (int col = 0; col < cols; ++col) {
      const uint8_t ch = static_cast<uint8_t>(0x20 + (row * 7 + col * 3) % 0xDF);
      const uint8_t attr = static_cast<uint8_t>(0x01 + (row + col) % 0x7E);
      m.WriteWord(FarPtr(segment, static_cast<uint16_t>((row * cols + col) * 2)),
                  static_cast<uint16_t>(attr << 8 | ch));
    }
  }
  for (size_t i = 0; i < title.size(); ++i) {
    m.WriteWord(FarPtr(segment, static_cast<uint16_t>(i * 2)),
                static_cast<uint16_t>(0x1F00 | static_cast<uint8_t>(title[i])));
  }
}

inline void PrintDollar(dos::Process& p, std::string_view text) {
  const FarPtr at(p.psp(), 0x0300);
  for (size_t i = 0; i < text.size(); ++i) {
    p.memory().WriteByte(at + static_cast<uint16_t>(i), static_cast<uint8_t>(text[i]));
  }
  p.memory().WriteByte(at + static_cast<uint16_t>(text.size()), '$');
  p.r().ds = at.segment();
  p.r().dx = at.offset();
  p.r().ax = 0x0900;
  p.Int(dos::dosvec::kDos);
}

class QuillPc {
 public:
  static constexpr PitTicks kLimit = TicksFromSeconds(20);

  explicit QuillPc(QuillSetup setup = {}) : c_("quill_c"), d_("quill_d"), e_("quill_e") {
    dos::DosConfig config;
    config.version = setup.version;
    dos::DriveConfig d = HostDrive('D', d_.path());
    d.not_ready = setup.d_not_ready;
    d.write_protected = setup.d_write_protected;
    config.drives = {HostDrive('C', c_.path()), d};
    if (setup.e_quota != 0) {
      dos::DriveConfig e = HostDrive('E', e_.path());
      e.quota_bytes = setup.e_quota;
      config.drives.push_back(e);
    }
    drive_z::AddTo(config);
    programs_ = config.programs;
    AddForegroundPrograms();
    MachineConfig machine;
    machine.adapter = setup.adapter;
    machine.boot = dos::MakeDosBoot(config);
    driver_ = std::make_unique<Driver>(machine);
  }

  Driver& driver() { return *driver_; }
  Machine& m() { return driver_->machine(); }
  const std::filesystem::path& c() const { return c_.path(); }
  const std::filesystem::path& d() const { return d_.path(); }
  const std::filesystem::path& e() const { return e_.path(); }
  std::string Text() { return ScreenText(driver_->Screen()); }
  bool Shows(std::string_view text) { return m().Screen().Contains(std::string(text)); }

  bool Boot() {
    driver_->PowerOn();
    return driver_->RunUntil([this](Machine&) { return AtPrompt(); }, kLimit);
  }
  bool AtPrompt() { return shell::testing::ShellWaitsAtPrompt(m()); }
  bool Command(std::string_view line) {
    driver_->Type(std::string(line) + "\r");
    if (!driver_->RunUntilKeysDelivered()) return false;
    return driver_->RunUntil([this](Machine&) { return AtPrompt(); }, kLimit);
  }
  bool Start(std::string_view line, std::string_view shown) {
    driver_->Type(std::string(line) + "\r");
    if (!driver_->RunUntilKeysDelivered()) return false;
    return WaitFor(shown);
  }
  bool WaitFor(std::string_view text, PitTicks limit = kLimit) {
    return driver_->RunUntil([&](Machine& mm) { return mm.Screen().Contains(std::string(text)); },
                             limit);
  }
  bool LoadQuill() { return Command("QUILL") && Shows(kLoaded); }

  // Ctrl-Tab, and the run until the popup asks for the name.
  bool PopUp(PitTicks limit = TicksFromSeconds(3)) {
    if (!driver_->Tap("ctrl+tab")) return false;
    return driver_->RunUntil(
        [](Machine& mm) {
          const DisplayedScreen s = mm.Screen();
          // The frame is on the page the window unit draws on; the prompt is always on
          // the page on display.
          return s.Contains(kNamePrompt);
        },
        limit);
  }
  // Types keys into the popup (or anything else) and lets them arrive.
  bool Keys(std::string_view text) {
    driver_->Type(text);
    return driver_->RunUntilKeysDelivered();
  }
  bool Tap(std::string_view chord) {
    if (!driver_->Tap(chord)) return false;
    return driver_->RunUntilKeysDelivered();
  }
  // Runs until the displayed page holds these cells again.
  bool WaitForScreen(const std::vector<uint16_t>& cells, PitTicks limit = TicksFromSeconds(3)) {
    return driver_->RunUntil([&](Machine& mm) { return mm.Screen().cells == cells; }, limit);
  }
  // A whole snapshot: popup, the name, Enter, and the screen back as it was.
  bool Snapshot(std::string_view name) {
    const std::vector<uint16_t> before = Cells();
    if (!PopUp()) return false;
    if (!Keys(std::string(name) + "\r")) return false;
    return WaitForScreen(before);
  }

  std::vector<uint16_t> Cells() { return m().Screen().cells; }
  // The first 25 rows of an 80-column page as a snapshot file holds them.
  static std::string SnapshotBytes(const std::vector<uint16_t>& cells) {
    std::string out;
    for (size_t i = 0; i < kSnapshotWords && i < cells.size(); ++i) {
      out.push_back(static_cast<char>(cells[i] & 0xFF));
      out.push_back(static_cast<char>(cells[i] >> 8));
    }
    return out;
  }
  // The beeps since the last call, once two bells in a row (a quarter second each) have
  // had time to sound.
  int Beeps() {
    driver_->RunFor(TicksFromMilliseconds(800));
    int n = 0;
    for (const SpeakerEvent& e : driver_->TakeSpeakerEvents()) n += e.kind == SoundKind::kBeep;
    return n;
  }
  uint16_t CursorWord() { return m().memory().PeekWord(bda::At(bda::kCursorPositions).Linear()); }
  // The cursor's shape as the CRT controller holds it: start line high, end line low.
  std::pair<int, int> CursorShape() {
    const DisplayedScreen s = m().Screen();
    return {s.cursor_start, s.cursor_end};
  }
  FarPtr Vector(uint8_t n) {
    const Memory& mem = m().memory();
    const LinearAddress slot = VectorAddress(n).Linear();
    return FarPtr(mem.PeekWord(slot + 2), mem.PeekWord(slot));
  }
  dos::ProgramRegistry& programs() { return *programs_; }

 private:
  void AddForegroundPrograms() {
    // KEYWAIT: a full screen, then keys through INT 16h 00h until Esc.
    programs_->AddFunction("KEYWAIT.COM", [](dos::Process& p) {
      FillPattern(p, kKeyWaitReady);
      const HeldRegisters held;
      bool kept = true;
      for (;;) {
        held.Load(p.r());
        p.r().ax = 0x0000;
        p.Int(vec::kKeyboard);
        const uint8_t ch = p.r().al();
        kept = kept && held.Same(p.r());
        if (ch == 0x1B) break;
      }
      PrintDollar(p, std::string(kept ? kRegistersKept : kRegistersLost) + "\r\n");
    });
    // CRUNCH: a full screen, then work with interrupts enabled and no DOS or BIOS call,
    // until a key is in the BIOS's buffer (looked at in memory), which it then reads.
    programs_->AddFunction("CRUNCH.COM", [](dos::Process& p) {
      FillPattern(p, kCrunchReady);
      const HeldRegisters held;
      held.Load(p.r());
      bool kept = true;
      Machine& mm = p.machine();
      Memory& mem = p.memory();
      while (mem.ReadWord(bda::At(bda::kKeyboardHead)) ==
             mem.ReadWord(bda::At(bda::kKeyboardTail))) {
        p.cpu().WaitUntil(mm.now() + TicksFromMicroseconds(200));
        kept = kept && held.Same(p.r());
      }
      p.r().ax = 0x0000;
      p.Int(vec::kKeyboard);
      PrintDollar(p, std::string(kept ? kRegistersKept : kRegistersLost) + "\r\n");
    });
  }

  TempFolder c_;
  TempFolder d_;
  TempFolder e_;
  std::shared_ptr<dos::ProgramRegistry> programs_;
  std::unique_ptr<Driver> driver_;
};

}  // namespace pc::quill::testing
