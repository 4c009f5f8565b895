// A powered-on machine with DOS installed and its first process current, driven from the
// test's own thread: a test sets registers and calls INT 21h as that process would, and
// runs programs whose Main is a lambda through the real function 4B00h. Keyboard and
// screen can be replaced by scripted INT 16h and recording INT 10h handlers, so console
// tests see exactly the keys they give and the characters DOS writes.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/fault.h"
#include "pc/machine.h"

namespace pc::testing {

// A fresh host folder for a drive, removed with the object. The process id keeps the same
// test run twice at once (two builds' suites side by side) out of each other's folders.
class TempFolder {
 public:
  explicit TempFolder(std::string_view tag) {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("dos_") + std::string(tag);
    if (info) name += std::string("_") + info->test_suite_name() + "_" + info->name();
    for (char& c : name) {
      if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    path_ = std::filesystem::temp_directory_path() / (name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

inline dos::DriveConfig HostDrive(char letter, const std::filesystem::path& folder) {
  dos::DriveConfig drive;
  drive.letter = letter;
  drive.folder = folder;
  return drive;
}

// A DOS of the given version, everything else as configured by default.
inline dos::DosConfig WithVersion(dos::DosVersion v) {
  dos::DosConfig config;
  config.version = v;
  return config;
}

class DosMachine {
 public:
  // The first process's block: PSP, 4 KiB of scratch memory, a 2 KiB code area for the
  // test's own routines, and its stack up to the top.
  static constexpr uint16_t kRootParagraphs = 0x0400;
  static constexpr uint16_t kScratch = 0x0100;
  static constexpr uint16_t kScratchSize = 0x1000;
  static constexpr uint16_t kCodeArea = kScratch + kScratchSize;
  static constexpr uint16_t kCodeAreaSize = 0x0800;

  explicit DosMachine(dos::DosConfig config = {}, MachineConfig machine = {})
      : m(std::move(machine)) {
    if (!config.programs) config.programs = std::make_shared<dos::ProgramRegistry>();
    programs_ = config.programs;
    m.PowerOnReset();
    m.SetTimeLimit(m.now() + TicksFromSeconds(60));
    auto owned = std::make_unique<dos::Dos>(m, std::move(config));
    dos_ = owned.get();
    m.set_operating_system(std::move(owned));
    dos_->Install();
    root_ = dos_->CreateRootProcess(kRootParagraphs);
    code_ = std::make_unique<CodeArea>(m, FarPtr(root_, kCodeArea), kCodeAreaSize);
    Registers& r = m.regs();
    r.ss = root_;
    r.sp = static_cast<uint16_t>(kRootParagraphs * 16 - 2);
    r.ds = root_;
    r.es = root_;
  }

  Registers& r() { return m.regs(); }
  Memory& mem() { return m.memory(); }
  dos::Dos& dos() { return *dos_; }
  dos::ProgramRegistry& programs() { return *programs_; }
  uint16_t root() const { return root_; }

  Registers& Int(uint8_t vector) {
    m.cpu().Interrupt(vector);
    return m.regs();
  }
  Registers& Int21() { return Int(dos::dosvec::kDos); }
  Registers& Int21(uint16_t ax) {
    r().ax = ax;
    return Int21();
  }

  // Scratch memory of the first process.
  FarPtr Scratch(uint16_t offset = 0) const {
    return FarPtr(root_, static_cast<uint16_t>(kScratch + offset));
  }
  FarPtr PutBytes(std::string_view bytes, uint16_t offset = 0) {
    const FarPtr at = Scratch(offset);
    m.memory().WriteBlock(at,
                          std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    return at;
  }
  // An ASCIZ string in scratch memory; DS:DX point at it.
  FarPtr PutPath(std::string_view text, uint16_t offset = 0) {
    const FarPtr at = PutBytes(text, offset);
    m.memory().WriteByte(at + static_cast<uint16_t>(text.size()), 0);
    r().ds = at.segment();
    r().dx = at.offset();
    return at;
  }
  std::string ReadString(FarPtr at, size_t max = 256) {
    std::string s;
    for (size_t i = 0; i < max; ++i) {
      const uint8_t c = m.memory().Peek((at + static_cast<uint16_t>(i)).Linear());
      if (c == 0) break;
      s.push_back(static_cast<char>(c));
    }
    return s;
  }
  std::vector<uint8_t> Peek(FarPtr at, size_t count) {
    std::vector<uint8_t> out(count);
    for (size_t i = 0; i < count; ++i)
      out[i] = m.memory().Peek((at + static_cast<uint16_t>(i)).Linear());
    return out;
  }

  // Function 4B00h as a program makes it: the path at DS:DX, a parameter block at ES:BX
  // with a copy of the parent's environment and the tail. Returns the registers after.
  Registers& Exec(std::string_view path, std::string_view tail = "", uint16_t environment = 0) {
    constexpr uint16_t kTailAt = 0x0200;
    constexpr uint16_t kBlockAt = 0x0300;
    std::string tail_bytes(1, static_cast<char>(tail.size()));
    tail_bytes += tail;
    tail_bytes += '\r';
    const FarPtr tail_ptr = PutBytes(tail_bytes, kTailAt);
    const FarPtr block = Scratch(kBlockAt);
    m.memory().WriteWord(block + dos::exec_block::kEnvironment, environment);
    m.memory().WriteFarPtr(block + dos::exec_block::kTail, tail_ptr);
    m.memory().WriteFarPtr(block + dos::exec_block::kFcb1, FarPtr());
    m.memory().WriteFarPtr(block + dos::exec_block::kFcb2, FarPtr());
    PutPath(path);
    r().es = block.segment();
    r().bx = block.offset();
    return Int21(0x4B00);
  }
  // Registers a program whose Main is `main`, then runs it; returns 4Bh's registers.
  Registers& Run(std::function<void(dos::Process&)> main, std::string_view tail = "",
                 dos::ProgramInfo info = {}) {
    programs().AddFunction("TEST.COM", std::move(main), std::move(info));
    return Exec("Z:\\TEST.COM", tail);
  }
  // Function 4Dh.
  uint16_t ExitCode() { return Int21(0x4D00).ax; }

  // A routine of the test in the first process's memory.
  FarPtr Bind(std::string name, NativeFn fn, NativeReturn ret = NativeReturn::kIret) {
    return code_->Bind(std::move(name), std::move(fn), ret);
  }
  FarPtr Hook(uint8_t vector, std::string name, NativeFn fn) {
    const FarPtr at = Bind(std::move(name), std::move(fn));
    m.memory().WriteFarPtr(VectorAddress(vector), at);
    return at;
  }

  // INT 16h answering from a list of key words (scan code high, character low). Each
  // entry of `idle_polls` makes that many polls report "no key" first.
  struct Keys {
    std::deque<uint16_t> words;
    int idle_polls = 0;  // before the next key shows
    int polls = 0;
    int reads = 0;
  };
  Keys& ScriptKeyboard() {
    Hook(vec::kKeyboard, "test INT 16h", [this](Machine& mm) {
      Registers& r = mm.regs();
      const uint8_t function = r.ah() & 0xEF;  // 10h/11h as 00h/01h
      if (function == 0x01) {
        ++keys_.polls;
        const bool none = keys_.idle_polls > 0 || keys_.words.empty();
        if (keys_.idle_polls > 0) --keys_.idle_polls;
        mm.cpu().SetCallerFlag(flag::kZero, none);
        if (!none) r.ax = keys_.words.front();
      } else if (function == 0x00) {
        ++keys_.reads;
        if (keys_.words.empty()) Fault("the test's keyboard has no more keys");
        r.ax = keys_.words.front();
        keys_.words.pop_front();
      }
    });
    return keys_;
  }
  void Type(std::string_view text) {
    for (char c : text)
      keys_.words.push_back(static_cast<uint16_t>(0x2000 | static_cast<uint8_t>(c)));
  }
  void Key(uint16_t word) { keys_.words.push_back(word); }

  // INT 10h recording what teletype output (function 0Eh) writes; other functions do
  // nothing.
  std::string& RecordScreen() {
    Hook(vec::kVideo, "test INT 10h", [this](Machine& mm) {
      if (mm.regs().ah() == 0x0E) screen_.push_back(static_cast<char>(mm.regs().al()));
    });
    return screen_;
  }
  std::string& screen() { return screen_; }

  // The memory chain from the first block: owner and size of each, 'Z' last.
  std::vector<dos::MemoryBlock> Chain() {
    auto chain = dos_->arena().Walk();
    EXPECT_TRUE(chain.has_value()) << "memory chain broken";
    return chain.value_or(std::vector<dos::MemoryBlock>{});
  }

  Machine m;

 private:
  std::shared_ptr<dos::ProgramRegistry> programs_;
  dos::Dos* dos_ = nullptr;
  uint16_t root_ = 0;
  std::unique_ptr<CodeArea> code_;
  Keys keys_;
  std::string screen_;
};

}  // namespace pc::testing
