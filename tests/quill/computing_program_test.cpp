// QUILL over a real program that computes: COMPUTE.COM (dosprogs/) run from drive C:,
// writing video memory as it goes, with Ctrl-Tab pressed several times while it runs; and
// COMPUTE /D, which writes its counter through DOS, at times in calls lasting several timer
// ticks, with Ctrl-Tab pressed inside such a call. The test holds two watches in PC
// memory: one in front of QUILL's popup procedure in its popup table, which keeps video
// memory as the popup finds it and as it leaves it, and one in front of the timer
// interrupt, which notes each tick while the request waits. Each file must be the video
// memory of the moment the popup started, which came only when DOS was free; the program
// must get its screen back exactly and finish with the right result.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/cpu/native.h"
#include "pc/video/video_adapter.h"
#include "tests/quill/quill_pc.h"
#include "tsr/manager_state.h"

namespace pc::quill::testing {
namespace {

namespace fs = std::filesystem;

constexpr FarPtr kWatchCorner{0x9F00, 0x0000};
constexpr PitTicks kBiosTick = 65536;  // timer input ticks per BIOS tick
constexpr uint16_t kPageBytes = kSnapshotWords * 2;
constexpr int kCounterRow = 24, kCounterCol = 5, kCounterDigits = 5;
constexpr uint16_t kArgumentBytes = 4;   // a popup procedure's: the register block's address
constexpr uint16_t kFarReturnBytes = 4;  // above which the argument lies
// What COMPUTE.COM writes to COMPUTE.OUT after an undisturbed run, with or without /D.
constexpr char kResult[] = "checksum 4E35E5CC3D789D78\r\n";
constexpr char kUndisturbed[] = "COMPUTE.COM: undisturbed";

std::string VideoPage(const Memory& mem) {
  std::string bytes(kPageBytes, '\0');
  const LinearAddress page = FarPtr(video_memory::kColorTextSegment, 0).Linear();
  for (uint16_t i = 0; i < kPageBytes; ++i) bytes[i] = static_cast<char>(mem.Peek(page + i));
  return bytes;
}

// The step counter COMPUTE shows on its status line, from a page's bytes.
int Counter(const std::string& page) {
  std::string digits;
  for (int i = 0; i < kCounterDigits; ++i) {
    digits.push_back(page[static_cast<size_t>((kCounterRow * 80 + kCounterCol + i) * 2)]);
  }
  return std::atoi(digits.c_str());
}

// What the watches saw of one popup.
struct PopupSeen {
  std::string at_start;  // video page 0 as the popup procedure was called
  std::string at_end;    // and as it returned
  uint16_t cursor_at_start = 0, cursor_at_end = 0;
  uint8_t in_dos = 0xFF, crit_err = 0xFF;
  uint16_t busy = 0xFFFF;
  size_t dos_calls = 99;  // DOS calls in progress
  FarPtr interrupted;     // where the tick that started it came in
};

// One timer tick that came while a request was pending.
struct TickSeen {
  FarPtr interrupted;
  uint8_t in_dos = 0;
  bool started = false;  // the popup ran inside this tick
};

class QuillOverComputing : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file(fs::path(PC_DOSPROGS_DIR) / "COMPUTE.COM", pc.c() / "COMPUTE.COM");
    // FINDQ: asks the module chain (INT 16h F0F0h) for the newest module: QUILL's record.
    pc.programs().AddFunction("FINDQ.COM", [this](dos::Process& p) {
      p.r().ax = tsr::module_query::kRequest;
      p.Int(vec::kKeyboard);
      if (p.r().ax == tsr::module_query::kAnswer) quill_module_ = FarPtr(p.r().es, p.r().di);
    });
    ASSERT_TRUE(pc.Boot());
    ASSERT_TRUE(pc.LoadQuill()) << pc.Text();
    ASSERT_TRUE(pc.Command("FINDQ"));
    ASSERT_FALSE(quill_module_.IsNil());
    state_ = FarPtr(quill_module_.segment(),
                    static_cast<uint16_t>(quill_module_.offset() - tsr::state::kOwnModule));
    WatchPopup();
    WatchTicks();
  }

  Memory& mem() { return pc.m().memory(); }
  dos::Dos& dos() { return *dos::Dos::Of(pc.m()); }
  FarPtr PopupProcedureSlot() const {
    return state_ + tsr::state::kPopupTable + tsr::popup_entry::kProcedure;
  }
  bool Pending() { return mem().ReadWord(state_ + tsr::state::kRequestCountdown) != 0; }

  // QUILL's popup (entry 1) goes through a procedure of the test's: it keeps what it sees,
  // calls QUILL's with the same argument, keeps what it sees again and returns as QUILL's
  // does (RETF 4).
  void WatchPopup() {
    const FarPtr quill_procedure = mem().ReadFarPtr(PopupProcedureSlot());
    const FarPtr at = code_.Bind(
        "test popup watch",
        [this, quill_procedure](Machine& m) {
          Cpu& cpu = m.cpu();
          Memory& mm = m.memory();
          const FarPtr block = mm.ReadFarPtr(FarPtr(cpu.r.ss, cpu.r.sp) + kFarReturnBytes);
          PopupSeen seen;
          seen.at_start = VideoPage(mm);
          seen.cursor_at_start = mm.ReadWord(bda::At(bda::kCursorPositions));
          seen.in_dos = dos().in_dos();
          seen.crit_err = dos().critical_error_flag();
          seen.busy = mm.ReadWord(state_ + tsr::state::kBusyWord);
          seen.dos_calls = dos().calls_in_progress();
          seen.interrupted = last_tick_;
          cpu.Push(block.segment());
          cpu.Push(block.offset());
          cpu.CallFar(quill_procedure, kArgumentBytes);
          seen.at_end = VideoPage(mm);
          seen.cursor_at_end = mm.ReadWord(bda::At(bda::kCursorPositions));
          popups_.push_back(seen);
        },
        NativeReturn::kNone);
    const FarPtr ret = at + kStubLength;
    mem().Poke(ret.Linear(), opcode::kRetfImm);
    mem().PokeWord((ret + 1).Linear(), kArgumentBytes);
    mem().WriteFarPtr(PopupProcedureSlot(), at);
  }

  // In front of the timer interrupt (QUILL's handler and the BIOS behind it).
  void WatchTicks() {
    const FarPtr slot = VectorAddress(vec::kTimerIrq);
    const FarPtr previous = mem().ReadFarPtr(slot);
    const FarPtr at = code_.Bind("test tick watch", [this, previous](Machine& m) {
      Cpu& cpu = m.cpu();
      const FarPtr frame(cpu.r.ss, cpu.r.sp);
      TickSeen tick;
      tick.interrupted = FarPtr(m.memory().ReadWord(frame + 2), m.memory().ReadWord(frame));
      tick.in_dos = dos().in_dos();
      const bool pending = Pending();
      last_tick_ = tick.interrupted;
      const size_t popups = popups_.size();
      ++in_tick_;
      cpu.CallFarAsInterrupt(previous);
      --in_tick_;
      tick.started = popups_.size() != popups;
      if (pending) ticks_.push_back(tick);
    });
    mem().WriteFarPtr(slot, at);
  }

  uint32_t BiosTicks() {
    const LinearAddress at = bda::At(bda::kTickCount).Linear();
    return mem().PeekWord(at) | uint32_t{mem().PeekWord(at + 2)} << 16;
  }

  // Ctrl-Tab while the program runs, the name, Enter; true once the popup has returned
  // and the tick that started it has ended.
  bool SnapshotWhileComputing(const std::string& name) {
    const size_t before = popups_.size();
    // Long enough for a request that waits while DOS is busy.
    if (!pc.PopUp(TicksFromSeconds(20))) return false;
    if (popups_.size() != before) return false;  // the name is asked inside the popup
    if (!pc.Keys(name + "\r")) return false;
    return pc.driver().RunUntil(
        [&](Machine&) { return popups_.size() == before + 1 && in_tick_ == 0; },
        TicksFromSeconds(3));
  }

  // Runs until DOS has been inside a call for 10 ms: COMPUTE /D's long calls last several
  // timer ticks, its short ones a few milliseconds at most.
  bool RunIntoALongDosCall() {
    int inside = 0;
    return pc.driver().RunUntil(
        [&](Machine&) {
          inside = dos().in_dos() != 0 ? inside + 1 : 0;
          return inside >= 20;
        },
        TicksFromSeconds(3), TicksFromMicroseconds(500));
  }

  // COMPUTE with `tail`, snapshots taken `count` times with `gap` between them, then the
  // end of the program; checks everything a snapshot while computing must keep. Without
  // DOS calls in its loop every popup interrupts the program's own code; with them,
  // Ctrl-Tab is pressed inside a long DOS call, and the request has to wait.
  void RunWithSnapshots(const std::string& tail, int count, PitTicks gap, bool calls_dos) {
    const uint32_t ticks_before = BiosTicks();
    const PitTicks time_before = pc.driver().now();
    ASSERT_TRUE(pc.Start("COMPUTE" + tail, "Step 0")) << pc.Text();
    // A .COM program: its code runs in its PSP's segment.
    program_segment_ = dos().current_psp();
    int last_counter = 0;
    for (int i = 0; i < count; ++i) {
      SCOPED_TRACE("snapshot " + std::to_string(i));
      pc.driver().RunFor(gap);
      ASSERT_FALSE(pc.Shows(kUndisturbed)) << "the program ended before snapshot " << i;
      if (calls_dos) {
        ASSERT_TRUE(RunIntoALongDosCall());
      }
      ticks_.clear();
      const std::string name = "RUN" + std::to_string(i);
      ASSERT_TRUE(SnapshotWhileComputing(name)) << pc.Text();
      // Every tick that came inside DOS while the request waited left it waiting.
      for (const TickSeen& t : ticks_) {
        if (t.in_dos != 0) {
          EXPECT_FALSE(t.started) << t.interrupted.ToString();
        }
      }
      if (calls_dos) {
        EXPECT_GT(TicksDeclinedInDos(), 0);
      }
      const PopupSeen& seen = popups_.back();
      // Only when DOS was free: no call in progress (a tick may come as DOS enters, before
      // the call begins), nothing hooked busy.
      EXPECT_EQ(seen.in_dos, 0);
      EXPECT_EQ(seen.crit_err, 0);
      EXPECT_EQ(seen.dos_calls, 0u);
      EXPECT_EQ(seen.busy, 0);
      if (!calls_dos) {
        EXPECT_EQ(seen.interrupted.segment(), program_segment_) << seen.interrupted.ToString();
      }
      // The file is the program's video memory as the popup found it, and the popup left
      // exactly that behind, cursor included.
      EXPECT_EQ(ReadHostFile(pc.c() / (name + ".KVR")), seen.at_start);
      EXPECT_EQ(seen.at_end, seen.at_start) << "the screen came back as the popup found it";
      EXPECT_EQ(seen.cursor_at_end, seen.cursor_at_start);
      // The program was in the middle of its work, further on than the last time.
      const int counter = Counter(seen.at_start);
      EXPECT_GT(counter, last_counter);
      last_counter = counter;
      // And it goes on from there.
      ASSERT_TRUE(
          pc.driver().RunUntil([&](Machine& m) { return Counter(VideoPage(m.memory())) > counter; },
                               TicksFromSeconds(1)));
    }
    ASSERT_TRUE(pc.WaitFor(kUndisturbed, TicksFromSeconds(60))) << pc.Text();
    ASSERT_TRUE(pc.driver().RunUntil([&](Machine&) { return pc.AtPrompt(); }, TicksFromSeconds(5)));
    EXPECT_EQ(ReadHostFile(pc.c() / "COMPUTE.OUT"), kResult);
    ASSERT_TRUE(pc.Command("IF NOT ERRORLEVEL 1 ECHO RC=ZERO"));
    EXPECT_NE(pc.Text().find("\nRC=ZERO\n"), std::string::npos) << pc.Text();
    // No timer tick was lost on the way: the BIOS count kept up with the time that passed.
    const int64_t counted = static_cast<int64_t>(BiosTicks() - ticks_before);
    const int64_t passed = static_cast<int64_t>((pc.driver().now() - time_before) / kBiosTick);
    EXPECT_LE(std::llabs(counted - passed), 1)
        << counted << " ticks counted, " << passed << " passed";
  }
  int TicksDeclinedInDos() {
    int n = 0;
    for (const TickSeen& t : ticks_) n += t.in_dos != 0 && !t.started;
    return n;
  }

  QuillPc pc;
  CodeArea code_{pc.m(), kWatchCorner, 0x40};
  FarPtr quill_module_;
  FarPtr state_;
  FarPtr last_tick_;
  uint16_t program_segment_ = 0;
  std::vector<PopupSeen> popups_;
  std::vector<TickSeen> ticks_;
  int in_tick_ = 0;  // the tick watch is running
};

TEST_F(QuillOverComputing, SnapshotsWhileTheProgramWritesVideoMemory) {
  RunWithSnapshots("", 3, TicksFromMilliseconds(900), false);
}

// DOS is busy for most of the run: the request waits through ticks that come inside DOS
// and the popup starts at a tick between two DOS calls.
TEST_F(QuillOverComputing, SnapshotsWhileTheProgramKeepsDosBusy) {
  RunWithSnapshots(" /D", 3, TicksFromSeconds(1), true);
}

}  // namespace
}  // namespace pc::quill::testing
