// Critical errors: INT 24h with the registers, stack and flags DOS gives its handler, and
// each answer as each version takes it; full drives give short writes instead.
#include <gtest/gtest.h>

#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"
#include "tests/support/test_names.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

// Puts drive D: in a state where file functions fail and checks what INT 24h receives and what its
// answer does to the call. Fixture builds the machine and hooks INT 24h; each call is recorded as
// a Seen before a callback picks the answer, whose codes are the values of Answer. The open test
// runs inside a process because an answer can end the program, while the other tests call INT 21h
// directly and look at the registers and the number of records. The last test uses a drive with a
// quota instead and expects no INT 24h at all.
enum class Answer : uint8_t { kIgnore = 0, kRetry = 1, kAbort = 2, kFail = 3 };

// What the INT 24h handler saw, once per call.
struct Seen {
  uint8_t ah, al;
  uint16_t di;
  FarPtr header;
  uint16_t header_attributes;
  uint8_t in_dos, critical;
  std::vector<uint16_t> frame;  // the caller's registers on the stack: AX BX CX DX SI DI BP DS ES
};

struct Fixture {
  // The folders are declared before the machine, so they exist when it is built and are removed
  // only after it is gone.
  TempFolder good{"crit_c"};
  TempFolder bad{"crit_d"};
  std::unique_ptr<DosMachine> d;
  std::vector<Seen> seen;

  Fixture(DosVersion version, bool not_ready, bool write_protected,
          std::function<uint8_t(int)> answer) {
    DosConfig config;
    config.version = version;
    DriveConfig drive = HostDrive('D', bad.path());
    drive.not_ready = not_ready;
    drive.write_protected = write_protected;
    config.drives = {HostDrive('C', good.path()), drive};
    // Written from the host, past the emulated drive's state, so a failing open comes from the
    // drive and not from a missing file.
    std::ofstream(bad.path() / "OLD.TXT") << "old";
    d = std::make_unique<DosMachine>(config);
    // The hook keeps this, so a Fixture has to stay where it was constructed for as long as the
    // machine runs.
    d->Hook(dosvec::kCriticalError, "test INT 24h", [this, answer](Machine& m) {
      Registers& r = m.regs();
      Dos& dos = *Dos::Of(m);
      Seen s{r.ah(), r.al(), r.di, FarPtr(r.bp, r.si), 0, 0, 0, {}};
      // The attribute word follows the header's 4-byte link to the next device.
      s.header_attributes = m.memory().ReadWord(s.header + 4);
      s.in_dos = m.memory().ReadByte(dos.in_dos_address());
      s.critical = m.memory().ReadByte(dos.critical_error_address());
      for (uint16_t i = 0; i < 9; ++i) {
        // The 6 skips the IP, CS and flags pushed by INT 24h itself. AX is then at SP+6, BX at
        // SP+8, and ES, the ninth word, at SP+22.
        s.frame.push_back(
            m.memory().ReadWord(FarPtr(r.ss, static_cast<uint16_t>(r.sp + 6 + 2 * i))));
      }
      seen.push_back(s);
      // The record is already stored, so the callback sees 1 on the first call.
      r.set_al(answer(static_cast<int>(seen.size())));
    });
  }
};

class CriticalAnswers : public ::testing::TestWithParam<std::tuple<DosVersion, Answer>> {};

TEST_P(CriticalAnswers, OpenOnADriveNotReady) {
  const auto [version, answer] = GetParam();
  const bool dos3 = version != DosVersion::k2_11;
  // Retry is answered once; the second time the handler gives up as the trap would.
  Fixture f(version, true, false, [&](int call) {
    if (answer == Answer::kRetry && call == 1) return uint8_t{1};
    // Under 2.11 an answer of 3 ends the program, so Ignore is what lets the Retry case return
    // there.
    if (answer == Answer::kRetry) return dos3 ? uint8_t{3} : uint8_t{0};
    return static_cast<uint8_t>(answer);
  });
  DosMachine& d = *f.d;
  bool returned = false;
  Registers after;
  d.Run([&](Process& p) {
    const std::string path = "D:\\OLD.TXT";
    p.memory().WriteBlock(
        FarPtr(p.psp(), 0x200),
        std::span(reinterpret_cast<const uint8_t*>(path.c_str()), path.size() + 1));
    p.r().ds = p.psp();
    p.r().dx = 0x200;
    // BX and CX mean nothing to an open; they are markers to be found again in the handler's stack
    // frame.
    p.r().bx = 0x1234;
    p.r().cx = 0x5678;
    p.r().ax = 0x3D00;
    p.Int(dosvec::kDos);
    // Copied at once, while the registers still hold what the open returned.
    after = p.r();
    returned = true;
    Dos& dos = *Dos::Of(p.machine());
    EXPECT_EQ(dos.in_dos(), 0);
    EXPECT_EQ(dos.critical_error_flag(), 0);
  });

  // Without a record the loop below would check nothing and pass.
  ASSERT_FALSE(f.seen.empty());
  for (const Seen& s : f.seen) {
    EXPECT_EQ(s.ah & 0x01, 0) << "reading";
    EXPECT_EQ(s.ah & 0x06, 0x04) << "data area";
    EXPECT_EQ(s.ah & 0x38, dos3 ? 0x38 : 0x00) << "Fail, Retry and Ignore allowed from 3.00 on";
    EXPECT_EQ(s.ah & 0x80, 0) << "a disk";
    EXPECT_EQ(s.al, 3) << "drive D:";
    // Only the low byte of DI carries the error code, so the high byte is masked off.
    EXPECT_EQ(s.di & 0xFF, 0x02) << "drive not ready";
    EXPECT_EQ(s.header, d.dos().device_header_address());
    EXPECT_EQ(s.header_attributes & 0x8000, 0) << "a block device";
    EXPECT_EQ(s.in_dos, 0) << "DOS lowers InDOS around the call";
    EXPECT_EQ(s.critical, 1);
    EXPECT_EQ(s.frame[0], 0x3D00);
    EXPECT_EQ(s.frame[1], 0x1234);
    EXPECT_EQ(s.frame[2], 0x5678);
    EXPECT_EQ(s.frame[3], 0x0200);
  }

  // 2.11 does not know Fail and treats it as Abort.
  const bool aborts = answer == Answer::kAbort || (answer == Answer::kFail && !dos3);
  EXPECT_EQ(f.seen.size(), answer == Answer::kRetry ? 2u : 1u);
  EXPECT_EQ(returned, !aborts);
  if (aborts) {
    EXPECT_EQ(d.ExitCode() >> 8, 2) << "ended by a critical error";
    return;
  }
  EXPECT_EQ(d.ExitCode(), 0x0000);
  // Retry counts as failed from 3.00 on because its second answer is Fail; under 2.11 that answer
  // is Ignore, and the open reports success.
  const bool failed = dos3 && (answer == Answer::kFail || answer == Answer::kRetry);
  EXPECT_EQ(after.carry(), failed);
  if (failed) {
    // 53h is the error for a call failed through INT 24h.
    EXPECT_EQ(after.ax, 0x53);
  }
}

const char* AnswerName(Answer answer) {
  switch (answer) {
    case Answer::kIgnore:
      return "Ignore";
    case Answer::kRetry:
      return "Retry";
    case Answer::kAbort:
      return "Abort";
    case Answer::kFail:
      return "Fail";
  }
  return "?";
}

// Seven versions with four answers each make 28 cases.
INSTANTIATE_TEST_SUITE_P(Dos, CriticalAnswers,
                         ::testing::Combine(::testing::Values(DosVersion::k2_11, DosVersion::k3_00,
                                                              DosVersion::k3_00Other,
                                                              DosVersion::k3_30, DosVersion::k4_01,
                                                              DosVersion::k5_00, DosVersion::k6_22),
                                            ::testing::Values(Answer::kIgnore, Answer::kRetry,
                                                              Answer::kAbort, Answer::kFail)),
                         [](const auto& info) {
                           // 3.00 comes twice: the index tells them apart.
                           return pc::testing::CaseName(std::to_string(info.index) + " Dos" +
                                                        VersionName(std::get<0>(info.param)) + " " +
                                                        AnswerName(std::get<1>(info.param)));
                         });

TEST(CriticalError, IgnoredOpenGivesAHandleThatReadsNothing) {
  Fixture f(DosVersion::k3_30, true, false, [](int) { return uint8_t{0}; });
  DosMachine& d = *f.d;
  d.PutPath("D:\\OLD.TXT");
  const uint16_t handle = d.Int21(0x3D00).ax;
  ASSERT_FALSE(d.r().carry());
  d.r().bx = handle;
  d.r().cx = 16;
  d.r().ds = d.Scratch().segment();
  d.r().dx = d.Scratch(0x400).offset();
  // OLD.TXT holds three bytes, but the handle from an ignored open acts as if at the end of a
  // file: zero bytes and no carry.
  EXPECT_EQ(d.Int21(0x3F00).ax, 0);
  EXPECT_FALSE(d.r().carry());
}

TEST(CriticalError, WritesToAWriteProtectedDriveSayWriting) {
  Fixture f(DosVersion::k6_22, false, true, [](int) { return uint8_t{3}; });
  DosMachine& d = *f.d;
  d.PutPath("D:\\NEW.TXT");
  Registers& r = d.Int21(0x3C00);
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 0x53);
  ASSERT_EQ(f.seen.size(), 1u);
  EXPECT_EQ(f.seen[0].ah & 0x01, 0x01);
  EXPECT_EQ(f.seen[0].di & 0xFF, 0x00) << "write protect";
  // Reading is fine there.
  d.PutPath("D:\\OLD.TXT");
  EXPECT_FALSE(d.Int21(0x3D00).carry());
  // Still one record, so the open for reading did not raise INT 24h.
  EXPECT_EQ(f.seen.size(), 1u);
}

TEST(CriticalError, EveryFileFunctionOnADriveNotReadyAsksTheHandler) {
  struct Op {
    const char* name;
    uint16_t ax;
  };
  for (const Op& op : {Op{"find first", 0x4E00}, Op{"delete", 0x4100}, Op{"attributes", 0x4300},
                       Op{"make directory", 0x3900}, Op{"change directory", 0x3B00}}) {
    // A new machine for each function, so the count of calls starts from zero every time.
    Fixture f(DosVersion::k6_22, true, false, [](int) { return uint8_t{3}; });
    DosMachine& d = *f.d;
    d.PutPath("D:\\OLD.TXT");
    d.r().cx = 0;
    Registers& r = d.Int21(op.ax);
    EXPECT_TRUE(r.carry()) << op.name;
    // Fail gives the same 53h whatever the function, instead of an error of its own.
    EXPECT_EQ(r.ax, 0x53) << op.name;
    EXPECT_EQ(f.seen.size(), 1u) << op.name;
  }
}

TEST(CriticalError, DiskFreeOnADriveNotReadyReportsNoDrive) {
  Fixture f(DosVersion::k6_22, true, false, [](int) { return uint8_t{3}; });
  f.d->r().dx = 4;  // D:
  // Function 36h reports failure through AX alone, so the handler's Fail shows up as FFFFh and not
  // as 53h.
  EXPECT_EQ(f.d->Int21(0x3600).ax, 0xFFFF);
  EXPECT_EQ(f.seen.size(), 1u);
}

TEST(CriticalError, AFullDriveGivesShortWritesWithoutAsking) {
  TempFolder folder("full");
  DosConfig config;
  DriveConfig drive = HostDrive('C', folder.path());
  drive.quota_bytes = 100;
  config.drives = {drive};
  DosMachine d(config);
  int asked = 0;
  d.Hook(dosvec::kCriticalError, "count", [&](Machine&) { ++asked; });
  d.PutPath("C:\\BIG.DAT");
  const uint16_t handle = d.Int21(0x3C00).ax;
  ASSERT_FALSE(d.r().carry());
  d.PutBytes(std::string(150, 'x'), 0x400);
  // The return type is spelled out because plain auto would return a copy, and r below has to
  // follow the second write too.
  auto write = [&](uint16_t count) -> Registers& {
    d.r().bx = handle;
    d.r().cx = count;
    d.r().ds = d.Scratch().segment();
    d.r().dx = d.Scratch(0x400).offset();
    return d.Int21(0x4000);
  };
  Registers& r = write(150);
  EXPECT_FALSE(r.carry());
  // Of the 150 bytes asked for, the quota of 100 lets 100 through; the next write finds no room
  // and returns 0, also without carry.
  EXPECT_EQ(r.ax, 100);
  write(10);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 0);
  d.r().bx = handle;
  d.Int21(0x3E00);
  EXPECT_EQ(asked, 0);
  EXPECT_EQ(std::filesystem::file_size(folder.path() / "BIG.DAT"), 100u);
}

}  // namespace
}  // namespace pc::dos
