// The smaller functions around files and the clock: set date and time, the clock's start
// from the configuration, country information, file dates and times, new and temporary
// files, the handle count, allocation information and the drive IOCTLs.
#include <gtest/gtest.h>

#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

// A machine whose drive C: is a fresh host folder; drives set in the passed configuration are
// replaced. The folder is declared before the machine, so it outlives it, and the machine is built
// in the constructor body, once the folder's path is known.
struct OnDriveC {
  explicit OnDriveC(DosConfig config = {}) {
    config.drives = {HostDrive('C', folder.path())};
    d = std::make_unique<DosMachine>(config);
  }
  TempFolder folder{"misc"};
  std::unique_ptr<DosMachine> d;
};

TEST(DosClockCalls, SetDateAndTimeAreReadBackAndBadValuesRefused) {
  DosMachine d;
  Registers& r = d.r();
  r.cx = 2026;
  // DH is the month and DL the day: 0Ch = 12 and 18h = 24. The function answers in AL, 00h for
  // done and FFh for refused, and not with the carry flag.
  r.dx = 0x0C18;  // 24 December
  EXPECT_EQ(d.Int21(0x2B00).al(), 0x00);
  d.Int21(0x2A00);
  EXPECT_EQ(r.cx, 2026);
  EXPECT_EQ(r.dh(), 12);
  EXPECT_EQ(r.dl(), 24);
  // Weekdays count from Sunday = 0.
  EXPECT_EQ(r.al(), 4) << "a Thursday";
  r.cx = 2026;
  r.dx = 0x021E;  // 30 February
  EXPECT_EQ(d.Int21(0x2B00).al(), 0xFF);
  // DOS dates begin in 1980, so a day in 1979 is refused although it is a real one.
  r.cx = 1979;
  r.dx = 0x0101;
  EXPECT_EQ(d.Int21(0x2B00).al(), 0xFF);
  d.Int21(0x2A00);
  EXPECT_EQ(r.dl(), 24) << "a refused date changes nothing";

  // CH and CL are hour and minute, 17h = 23 and 2Bh = 43. DH below holds the seconds, 1Eh = 30,
  // and DL the hundredths.
  r.cx = 0x172B;  // 23:43
  r.dx = 0x1E00;  // 30 s
  EXPECT_EQ(d.Int21(0x2D00).al(), 0x00);
  d.Int21(0x2C00);
  EXPECT_EQ(r.ch(), 23);
  EXPECT_EQ(r.cl(), 43);
  EXPECT_EQ(r.dh(), 30);
  r.cx = 0x1800;  // 24:00
  EXPECT_EQ(d.Int21(0x2D00).al(), 0xFF);
}

TEST(DosClockCalls, TheClockStartsAtTheConfiguredTimeAndVirtualTimeAdvancesIt) {
  DosConfig config;
  config.start_time = DosDateTime{2026, 12, 31, 23, 59, 58};
  DosMachine d(config);
  Registers& r = d.r();
  d.Int21(0x2C00);
  EXPECT_EQ(r.ch(), 23);
  EXPECT_EQ(r.cl(), 59);
  EXPECT_EQ(r.dh(), 58);
  // A PC keeps its time of day through the timer interrupt, so interrupts are enabled before the
  // wait. Three seconds from 23:59:58 lead to 00:00:01.
  d.m.cpu().Sti();
  d.m.cpu().WaitUntil(d.m.now() + TicksFromSeconds(3));
  // The date is read before the time, so the date call has to take account of midnight by itself.
  d.Int21(0x2A00);
  EXPECT_EQ(r.cx, 2027) << "midnight passed: the next day, a new year";
  EXPECT_EQ(r.dh(), 1);
  EXPECT_EQ(r.dl(), 1);
  d.Int21(0x2C00);
  EXPECT_EQ(r.ch(), 0);
  EXPECT_EQ(r.cl(), 0);
}

TEST(DosCountry, TheUnitedStatesAndCodePage437) {
  DosMachine d;
  Registers& r = d.r();
  const FarPtr buffer = d.Scratch(0x100);
  r.ds = buffer.segment();
  r.dx = buffer.offset();
  ASSERT_FALSE(d.Int21(0x3800).carry());
  EXPECT_EQ(r.bx, 1);
  // The offsets checked are those of the DOS country table: currency sign at 02h, then the
  // thousands, decimal, date and time separators at 07h, 09h, 0Bh and 0Dh.
  const auto info = d.Peek(buffer, 0x18);
  EXPECT_EQ(info[0x02], '$');
  EXPECT_EQ(info[0x07], ',');
  EXPECT_EQ(info[0x09], '.');
  EXPECT_EQ(info[0x0B], '-');
  EXPECT_EQ(info[0x0D], ':');
  d.Int21(0x6601);
  EXPECT_EQ(r.bx, 437);
  r.es = buffer.segment();
  r.di = buffer.offset();
  // The answer is five bytes: one that names the table and a far pointer to it. The pointer is
  // therefore read from buffer + 1.
  r.cx = 5;
  ASSERT_FALSE(d.Int21(0x6502).carry());
  const FarPtr upper = d.mem().ReadFarPtr(buffer + 1);
  // The table starts with its length in a word: 80h entries, one for each character from 80h to
  // FFh.
  EXPECT_EQ(d.mem().ReadWord(upper), 0x80);
}

TEST(DosFileCalls, FileTimesNewAndTemporaryFiles) {
  OnDriveC c;
  DosMachine& d = *c.d;
  Registers& r = d.r();
  d.PutPath("C:\\NEW.TXT");
  r.cx = 0;
  ASSERT_FALSE(d.Int21(0x5B00).carry());
  const uint16_t handle = r.ax;
  // 5Bh creates a file but, unlike 3Ch, refuses a name that exists. The same path must therefore
  // fail the second time.
  d.PutPath("C:\\NEW.TXT");
  EXPECT_TRUE(d.Int21(0x5B00).carry());
  EXPECT_EQ(r.ax, error::kFileExists);

  // 57h: a stamp set is the stamp read, on the host too.
  r.bx = handle;
  // Packed as 5 bits of hour, 6 of minute and 5 of seconds halved: 5A20h is 11, 17, 0. The date
  // word below has 7 bits of years since 1980, 4 of month and 5 of day: 5B98h is 45, 12, 24.
  r.cx = 0x5A20;  // 11:17:00
  r.dx = 0x5B98;  // 2025-12-24
  ASSERT_FALSE(d.Int21(0x5701).carry());
  r.bx = handle;
  ASSERT_FALSE(d.Int21(0x5700).carry());
  EXPECT_EQ(r.cx, 0x5A20);
  EXPECT_EQ(r.dx, 0x5B98);
  r.bx = handle;
  d.Int21(0x3E00);
  r.bx = 0;
  EXPECT_TRUE(d.Int21(0x5700).carry()) << "CON has no date";

  // 5Ah: a fresh name appended to the path given.
  const FarPtr path = d.PutPath("C:\\");
  r.cx = 0;
  ASSERT_FALSE(d.Int21(0x5A00).carry());
  // DOS writes the new name into the caller's buffer behind the path, so the buffer is read again
  // after the call. Without the three characters "C:\" it is the name in the host folder.
  const std::string made = d.ReadString(path);
  ASSERT_GT(made.size(), 3u);
  EXPECT_TRUE(std::filesystem::exists(c.folder.path() / made.substr(3))) << made;
}

TEST(DosFileCalls, MoreHandlesThanThePspHoldsMoveTheTable) {
  DosMachine d;
  Registers& r = d.r();
  r.bx = 30;
  ASSERT_FALSE(d.Int21(0x6700).carry());
  EXPECT_EQ(d.mem().ReadWord(FarPtr(d.root(), psp::kJftSize)), 30);
  uint16_t last = 0;
  // Handles 0 to 4 are open from the start, so 25 duplicates of handle 1 fill 5 to 29. The table
  // of 30 is then full and the next duplicate fails.
  for (int i = 0; i < 25; ++i) {
    r.bx = 1;
    ASSERT_FALSE(d.Int21(0x4500).carry()) << i;
    last = r.ax;
  }
  EXPECT_EQ(last, 29);
  r.bx = 1;
  EXPECT_TRUE(d.Int21(0x4500).carry());
  EXPECT_EQ(r.ax, error::kTooManyOpenFiles);
}

TEST(DosDriveCalls, AllocationInformationAndTheDriveIoctls) {
  OnDriveC c;
  DosMachine& d = *c.d;
  Registers& r = d.r();
  // DL is the drive, 1 for A:, so 3 is C:. The call returns a pointer to the media byte in DS:BX
  // and so changes DS.
  r.dx = 3;
  d.Int21(0x1C00);
  ASSERT_NE(r.al(), 0xFF);
  EXPECT_NE(r.cx, 0);
  EXPECT_EQ(d.mem().ReadByte(FarPtr(r.ds, r.bx)), layout::kFixedDiskMedia);
  r.dx = 17;  // Q:
  EXPECT_EQ(d.Int21(0x1C00).al(), 0xFF);

  r.bx = 3;
  ASSERT_FALSE(d.Int21(0x4408).carry());
  EXPECT_EQ(r.ax, 1) << "fixed";
  r.bx = 3;
  ASSERT_FALSE(d.Int21(0x4409).carry());
  // Bit 12 of the device attributes marks a remote drive.
  EXPECT_EQ(r.dx & 0x1000, 0) << "local";
  r.bx = 17;
  EXPECT_TRUE(d.Int21(0x4408).carry());
  EXPECT_EQ(r.ax, error::kInvalidDrive);
  r.bx = 0;  // CON takes no control strings
  EXPECT_TRUE(d.Int21(0x4402).carry());
  EXPECT_EQ(r.ax, error::kInvalidFunction);
}

}  // namespace
}  // namespace pc::dos
