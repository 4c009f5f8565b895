// Function 60h (the full name of a path) and 4409h (is a drive remote or substituted), on
// host drives and on a drive SUBST made.
#include <gtest/gtest.h>

#include <filesystem>

#include "pc/dos/dos.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

constexpr uint16_t kOut = 0x0400;  // scratch offset of the 128-byte answer

// C: with C:\GAMES\SAVE, D: another folder, X: standing for C:\GAMES with its current
// directory SAVE, C: current with C:\GAMES current there.
struct SubstitutedDrive {
  SubstitutedDrive() {
    std::filesystem::create_directories(c.path() / "GAMES" / "SAVE");
    DosConfig config;
    config.drives = {HostDrive('C', c.path()), HostDrive('D', other.path())};
    config.boot_drive = "C";
    d = std::make_unique<DosMachine>(config);
    FileSystem& fs = d->dos().files();
    EXPECT_TRUE(fs.Substitute('X' - 'A', "C:\\GAMES").ok());
    EXPECT_TRUE(fs.ChangeDirectory("X:SAVE").ok());
    EXPECT_TRUE(fs.ChangeDirectory("C:\\GAMES").ok());
  }

  // Function 60h on `path`: the name it gives, or "error N".
  std::string TrueName(std::string_view path) {
    d->PutPath(path);
    Registers& r = d->r();
    r.si = r.dx;
    r.es = r.ds;
    r.di = d->Scratch(kOut).offset();
    d->mem().WriteByte(d->Scratch(kOut), 0xEE);
    d->Int21(0x6000);
    if (r.carry()) return "error " + std::to_string(r.ax);
    return d->ReadString(d->Scratch(kOut), 128);
  }

  TempFolder c{"c"};
  TempFolder other{"d"};
  std::unique_ptr<DosMachine> d;
};

TEST(DosTrueName, FullNamesAsDosSpellsThemSubstitutedDrivesOnTheirHolder) {
  SubstitutedDrive s;
  struct Case {
    const char* path;
    const char* expected;
  };
  const Case cases[] = {
      {"top.txt", "C:\\GAMES\\TOP.TXT"},
      {"\\", "C:\\"},
      {"C:", "C:\\GAMES"},
      {"..\\..\\a\\.\\b.c", "C:\\A\\B.C"},
      {"d:/one/two/", "D:\\ONE\\TWO"},
      {"nosuch\\file", "C:\\GAMES\\NOSUCH\\FILE"},  // nothing is looked up
      {"*.*", "C:\\GAMES\\????????.???"},
      {"c:\\dir\\ab*.t?", "C:\\DIR\\AB??????.T?"},
      {"X:", "C:\\GAMES\\SAVE"},
      {"X:\\", "C:\\GAMES"},
      {"X:S.TXT", "C:\\GAMES\\SAVE\\S.TXT"},
      {"x:\\..\\..\\up.txt", "C:\\GAMES\\UP.TXT"},  // ".." stops at the drive's root
      {"CON", "C:/CON"},
      {"d:\\dir\\nul.txt", "D:/NUL"},
      {"prn:", "C:/PRN"},
      {"", "error 2"},
      {"C:\\bad|name", "error 2"},
      {"C:\\bad|dir\\file", "error 3"},
      {"Q:\\file", "error 3"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.TrueName(c.path), c.expected) << "'" << c.path << "'";
  }
}

TEST(DosTrueName, ALongerPathThanDosTakesIsRefused) {
  SubstitutedDrive s;
  EXPECT_EQ(s.TrueName("C:\\" + std::string(140, 'A')), "error 3");
  EXPECT_EQ(s.d->mem().ReadByte(s.d->Scratch(kOut)), 0xEE) << "the buffer is left alone";
}

TEST(DosTrueName, VersionsBeforeThreeHaveNoFunction60h) {
  DosConfig config;
  config.version = DosVersion::k2_11;
  DosMachine d(config);
  d.PutPath("FILE");
  EXPECT_TRUE(d.Int21(0x6000).carry());
  EXPECT_EQ(d.r().al(), 0);
}

TEST(DosDriveIoctl, ASubstitutedDriveSaysSoInBit15AndIsLocal) {
  SubstitutedDrive s;
  Registers& r = s.d->r();
  struct Case {
    uint8_t drive;  // BL: 0 the current drive, 1 = A:
    uint16_t dx;
  };
  for (const Case& c : {Case{0, 0x0000}, Case{3, 0x0000}, Case{4, 0x0000}, Case{24, 0x8000}}) {
    r.bx = c.drive;
    r.dx = 0xFFFF;
    ASSERT_FALSE(s.d->Int21(0x4409).carry()) << int{c.drive};
    EXPECT_EQ(r.dx, c.dx) << int{c.drive};
  }
  ASSERT_TRUE(s.d->dos().files().SetCurrentDrive('X' - 'A'));
  r.bx = 0;
  s.d->Int21(0x4409);
  EXPECT_EQ(r.dx, 0x8000) << "the current drive, substituted";
  ASSERT_TRUE(s.d->dos().files().SetCurrentDrive('C' - 'A'));
  ASSERT_TRUE(s.d->dos().files().EndSubstitute('X' - 'A').ok());
  r.bx = 24;
  EXPECT_TRUE(s.d->Int21(0x4409).carry());
  EXPECT_EQ(r.ax, error::kInvalidDrive) << "gone with its SUBST";
}

}  // namespace
}  // namespace pc::dos
