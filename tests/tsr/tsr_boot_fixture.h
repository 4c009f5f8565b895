// A whole PC booted into DOS with a minimal command shell, driven from the host through
// the real keyboard: the shell prints "C>", reads a line and runs the program of that
// name from Z:. Extra programs of a test are added to the same registry.
#pragma once

#include <memory>
#include <string>

#include "pc/dos/dos.h"
#include "pc/dos/dos_boot.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/driver.h"
#include "tsr/programs/tsr_programs.h"

namespace pc::tsr::testing {

// Copies the text to offset 300h of the program's own segment, ends it with '$' and prints it
// through DOS function 09h. That function stops at the first '$', so the text itself must not hold
// one. Up to 255 characters fit before offset 400h, where ShellExec puts its path.
inline void ShellPrint(dos::Process& p, std::string_view text) {
  const FarPtr at(p.psp(), 0x0300);
  p.memory().WriteBlock(at, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
  p.memory().WriteByte(at + static_cast<uint16_t>(text.size()), '$');
  p.r().ds = at.segment();
  p.r().dx = at.offset();
  p.r().ax = 0x0900;
  p.Int(dos::dosvec::kDos);
}

// Reads one line through DOS function 0Ah. The buffer's first byte is its capacity, the second the
// count DOS fills in, and the characters follow from byte 2. After "AB" it holds 64, 2, 'A', 'B',
// 0Dh. The count leaves out the carriage return, so the returned string has none.
inline std::string ShellReadLine(dos::Process& p) {
  const FarPtr buffer(p.psp(), 0x0200);
  // The capacity must be in place before the call. It includes the carriage return, so at most 63
  // characters can be typed.
  p.memory().WriteByte(buffer, 64);
  p.r().ds = buffer.segment();
  p.r().dx = buffer.offset();
  p.r().ax = 0x0A00;
  p.Int(dos::dosvec::kDos);
  std::string line;
  const uint8_t count = p.memory().ReadByte(buffer + 1);
  for (uint8_t i = 0; i < count; ++i) {
    line.push_back(static_cast<char>(p.memory().ReadByte(buffer + static_cast<uint16_t>(2 + i))));
  }
  return line;
}

// Runs Z:\NAME.COM; returns its exit code.
inline int ShellExec(dos::Process& p, const std::string& name) {
  Memory& m = p.memory();
  // The whole typed line becomes the file name: "FOO" turns into "Z:\FOO.COM". Nothing is split
  // off as arguments, and an extension must not be typed.
  const std::string path = "Z:\\" + name + ".COM";
  const FarPtr path_at(p.psp(), 0x0400);
  m.WriteBlock(path_at, std::span(reinterpret_cast<const uint8_t*>(path.data()), path.size()));
  m.WriteByte(path_at + static_cast<uint16_t>(path.size()), 0);
  const FarPtr tail(p.psp(), 0x0480);
  // An empty command tail: a count of zero, then the carriage return that ends every tail in a
  // PSP.
  m.WriteByte(tail, 0);
  m.WriteByte(tail + 1, 0x0D);
  const FarPtr block(p.psp(), 0x0490);
  // Environment segment 0 makes DOS give the program a copy of the shell's own environment.
  m.WriteWord(block + dos::exec_block::kEnvironment, 0);
  m.WriteFarPtr(block + dos::exec_block::kTail, tail);
  m.WriteFarPtr(block + dos::exec_block::kFcb1, FarPtr());
  m.WriteFarPtr(block + dos::exec_block::kFcb2, FarPtr());
  Registers& r = p.r();
  r.ds = path_at.segment();
  r.dx = path_at.offset();
  r.es = block.segment();
  r.bx = block.offset();
  r.ax = 0x4B00;
  p.Int(dos::dosvec::kDos);
  if (r.carry()) ShellPrint(p, "Bad command\r\n");
  // Function 4Dh returns the exit code in AL and the way the program ended in AH; only AL is
  // passed on.
  r.ax = 0x4D00;
  p.Int(dos::dosvec::kDos);
  return r.al();
}

// The shell's function captures this object's address and writes exit_code through it, so the
// object must stay where it was constructed while the machine runs.
struct BootedPc {
  std::shared_ptr<dos::ProgramRegistry> programs = std::make_shared<dos::ProgramRegistry>();
  std::unique_ptr<Driver> d;
  // Stays -1 until a first command has come back from ShellExec, which gives the value of AL and
  // so nothing negative.
  int exit_code = -1;

  explicit BootedPc(dos::DosVersion version = dos::DosVersion::k6_22) {
    RegisterTsrPrograms(*programs);
    programs->AddFunction("COMMAND.COM", [this](dos::Process& p) {
      // Keep 64 KiB (the stack is at its top) and leave the rest to the programs.
      p.r().es = p.psp();
      // BX counts paragraphs of 16 bytes, so 1000h of them are 10000h bytes. Without the shrink,
      // EXEC could find no free memory for the programs.
      p.r().bx = 0x1000;
      p.r().ax = 0x4A00;
      p.Int(dos::dosvec::kDos);
      // The shell has no exit: the loop goes on until the host stops running the machine. An empty
      // line only brings a new prompt and leaves exit_code as it was.
      for (;;) {
        ShellPrint(p, "C>");
        const std::string line = ShellReadLine(p);
        ShellPrint(p, "\r\n");
        if (!line.empty()) {
          exit_code = ShellExec(p, line);
        }
      }
    });
    dos::DosConfig config;
    config.version = version;
    config.programs = programs;
    MachineConfig mc;
    mc.boot = dos::MakeDosBoot(config);
    d = std::make_unique<Driver>(mc);
    // The programs and the shell are registered, and the boot configuration is handed over, before
    // the power goes on.
    d->PowerOn();
  }
  Machine& m() { return d->machine(); }
  // Succeeds as soon as the text is anywhere on the screen, so text left there by an earlier
  // command satisfies it too. Returns what RunUntil reports for the limit.
  bool WaitFor(std::string_view text, PitTicks limit = TicksFromSeconds(5)) {
    return d->RunUntil([text](Machine& mm) { return mm.Screen().Contains(std::string(text)); },
                       limit);
  }
  // Types a command line and waits until the shell prompts again.
  bool Command(std::string_view line) {
    // Counted before typing, because the old prompt is still on the screen; only a count above
    // this one shows that the shell is ready again.
    const size_t prompts = Count("C>");
    d->Type(std::string(line) + "\r");
    return d->RunUntil([&](Machine&) { return Count("C>") > prompts; }, TicksFromSeconds(10));
  }
  size_t Count(std::string_view text) {
    const std::string all = ScreenText();
    size_t n = 0;
    // The search goes on one character after each hit, so overlapping hits count as well: "aa" is
    // found twice in "aaa".
    for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++n;
    return n;
  }
  std::string ScreenText() {
    const DisplayedScreen screen = m().Screen();
    std::string all;
    // Each row ends in a newline, so a text that runs over from one row into the next is not found
    // by Count.
    for (int row = 0; row < screen.rows; ++row) all += screen.RowBytes(row) + "\n";
    return all;
  }
  std::vector<uint8_t> VideoBytes() {
    const DisplayedScreen screen = m().Screen();
    std::vector<uint8_t> out;
    // Splits each cell into its bytes in memory order, character first and attribute second: 0741h
    // becomes 41h, 07h.
    for (const uint16_t cell : screen.cells) {
      out.push_back(static_cast<uint8_t>(cell));
      out.push_back(static_cast<uint8_t>(cell >> 8));
    }
    return out;
  }
};

}  // namespace pc::tsr::testing
