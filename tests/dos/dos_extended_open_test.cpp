// Function 6Ch, extended open or create: every action code for a file that exists and one
// that does not, the bad codes and modes, critical errors with and without INT 24h. And the
// functions that MS-DOS answers without SHARE and without a network (5Ch, 5Eh, 5Fh), and
// the DBCS table (63h).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::HostDrive;
using pc::testing::TempFolder;

// A machine with C: in a temporary folder that holds OLD.TXT (eight bytes, no line end) and a
// directory SUB, and D: marked not ready for the critical error test. Both folders are declared
// before pc, so they exist when the constructor body asks for their paths and go away only after
// the machine is destroyed.
struct OnDrives {
  explicit OnDrives(DosVersion version = DosVersion::k6_22) {
    DosConfig config;
    config.version = version;
    DriveConfig d = HostDrive('D', absent.path());
    d.not_ready = true;
    config.drives = {HostDrive('C', folder.path()), d};
    pc = std::make_unique<DosMachine>(config);
    std::ofstream(folder.path() / "OLD.TXT") << "old text";
    std::filesystem::create_directories(folder.path() / "SUB");
  }
  // Reads in binary so that the bytes compare as they are on the host. A file that cannot be
  // opened gives an empty string, the same as an empty file.
  std::string Host(const char* name) {
    std::ifstream in(folder.path() / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  }
  TempFolder folder{"open"};
  TempFolder absent{"open_absent"};
  std::unique_ptr<DosMachine> pc;
};

// One call of 6C00h and what it must leave behind. The path has to begin with a drive and a
// backslash, because the test drops its first three characters to get the host name.
struct OpenCase {
  const char* name;
  const char* path;
  uint16_t bx;        // open mode
  // The low hex digit says what to do when the file exists (0 fail, 1 open, 2 replace), the next
  // one what to do when it does not (0 fail, 1 create). So 0x0012 replaces OLD.TXT but creates
  // NEW.TXT.
  uint16_t dx;        // action codes
  uint16_t error;     // 0: it succeeds
  uint16_t action;    // CX when it succeeds: 1 opened, 2 created, 3 replaced
  const char* after;  // the host file afterwards; nullptr: no file of that name
};

class ExtendedOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(ExtendedOpen, OpensCreatesOrReplacesAsTheActionSays) {
  const OpenCase& c = GetParam();
  OnDrives drives;
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  d.PutPath(c.path);
  // 6Ch takes the path in DS:SI, while DX carries the action. The offset must be copied before DX
  // is loaded below, or it is lost.
  r.si = r.dx;
  r.bx = c.bx;
  // On entry CX is the attribute of a file that gets created. Zero is also none of the action
  // results 1 to 3, so a CX that the call left alone would not match on success.
  r.cx = 0;
  r.dx = c.dx;
  d.Int21(0x6C00);
  // Stops the test on a mismatch, because AX means an error code with carry set and a handle
  // without it.
  ASSERT_EQ(r.carry(), c.error != 0) << HexWord(r.ax);
  if (c.error != 0) {
    EXPECT_EQ(r.ax, c.error);
    // DOS must also remember the error itself, not only return it in AX.
    EXPECT_EQ(d.dos().last_error().code, c.error);
  } else {
    EXPECT_EQ(r.cx, c.action);
    // Copied now, because the next call puts its function number in AX.
    const uint16_t handle = r.ax;
    r.bx = handle;
    EXPECT_FALSE(d.Int21(0x3E00).carry()) << "a real handle";
  }
  const std::string leaf = std::string(c.path).substr(3);
  if (c.after == nullptr) {
    // Asks for a regular file, not for mere existence: in the ADirectory case SUB is there before
    // and after, and still counts as no file.
    EXPECT_FALSE(std::filesystem::is_regular_file(drives.folder.path() / leaf));
  } else {
    EXPECT_EQ(drives.Host(leaf.c_str()), c.after);
  }
}

// The refused calls on OLD.TXT expect its old text, so a failure must not truncate it. Of the bad
// values, 0x0003 and 0x0020 are undefined digits in the two halves of the action, 0x0110 is a
// valid create with a bit set above them, and mode 0x0050 has sharing value 5 where 4 is the
// highest. The case names become test names, so each must be unique.
INSTANTIATE_TEST_SUITE_P(
    Dos, ExtendedOpen,
    ::testing::Values(
        OpenCase{"ExistsOpen", "C:\\OLD.TXT", 0x0002, 0x0001, 0, 1, "old text"},
        OpenCase{"ExistsOpenOrCreate", "C:\\OLD.TXT", 0x0000, 0x0011, 0, 1, "old text"},
        OpenCase{"ExistsReplace", "C:\\OLD.TXT", 0x0002, 0x0012, 0, 3, ""},
        OpenCase{"ExistsFail", "C:\\OLD.TXT", 0x0002, 0x0010, 0x50, 0, "old text"},
        OpenCase{"MissingCreate", "C:\\NEW.TXT", 0x0002, 0x0010, 0, 2, ""},
        OpenCase{"MissingCreateOrReplace", "C:\\NEW.TXT", 0x0001, 0x0012, 0, 2, ""},
        OpenCase{"MissingFail", "C:\\NEW.TXT", 0x0002, 0x0001, 0x02, 0, nullptr},
        OpenCase{"NeitherFails", "C:\\NEW.TXT", 0x0002, 0x0000, 0x02, 0, nullptr},
        OpenCase{"NoSuchDirectory", "C:\\NODIR\\NEW.TXT", 0x0002, 0x0010, 0x03, 0, nullptr},
        OpenCase{"ADirectory", "C:\\SUB", 0x0000, 0x0001, 0x05, 0, nullptr},
        OpenCase{"BadExistsAction", "C:\\OLD.TXT", 0x0002, 0x0003, 0x01, 0, "old text"},
        OpenCase{"BadMissingAction", "C:\\NEW.TXT", 0x0002, 0x0020, 0x01, 0, nullptr},
        OpenCase{"HighActionBits", "C:\\NEW.TXT", 0x0002, 0x0110, 0x01, 0, nullptr},
        OpenCase{"BadAccess", "C:\\OLD.TXT", 0x0003, 0x0001, 0x0C, 0, "old text"},
        OpenCase{"BadSharing", "C:\\OLD.TXT", 0x0050, 0x0001, 0x0C, 0, "old text"},
        OpenCase{"DenyWriteShares", "C:\\OLD.TXT", 0x0020, 0x0001, 0, 1, "old text"},
        OpenCase{"ADevice", "C:\\NUL", 0x0002, 0x0001, 0, 1, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

// Reading and writing share one file position: after "old" is read, the three bytes written
// replace " te", so "old text" becomes "oldNEWxt" with its length unchanged.
TEST(ExtendedOpen, TheHandleReadsAndWritesTheFile) {
  OnDrives drives;
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  d.PutPath("C:\\OLD.TXT");
  r.si = r.dx;
  r.bx = 0x0002;
  r.dx = 0x0001;
  ASSERT_FALSE(d.Int21(0x6C00).carry());
  const uint16_t handle = r.ax;
  const FarPtr buffer = d.Scratch(0x400);
  r.bx = handle;
  r.cx = 3;
  r.ds = buffer.segment();
  r.dx = buffer.offset();
  ASSERT_FALSE(d.Int21(0x3F00).carry());
  EXPECT_EQ(r.ax, 3);
  EXPECT_EQ(d.ReadString(buffer, 3), "old");
  // Uses the same buffer as the read, whose bytes have been compared by now. DS still holds the
  // scratch segment, so only the offset is loaded again.
  d.PutBytes("NEW", 0x400);
  r.bx = handle;
  r.cx = 3;
  r.dx = buffer.offset();
  ASSERT_FALSE(d.Int21(0x4000).carry());
  r.bx = handle;
  d.Int21(0x3E00);
  EXPECT_EQ(drives.Host("OLD.TXT"), "oldNEWxt");
}

TEST(ExtendedOpen, ACriticalErrorCallsInt24hUnlessTheModeSaysNot) {
  OnDrives drives;
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  int raised = 0;
  d.Hook(0x24, "fails", [&](Machine& m) {
    ++raised;
    // AL = 3 is the handler's answer "fail", which ends the call with an error instead of a retry.
    m.regs().set_al(3);
  });
  // The second mode is the first with bit 13 (0x2000) added, which asks for the error to be
  // returned without INT 24h. The hook stays in place for both, so its count shows which call
  // raised it.
  for (const uint16_t mode : {uint16_t{0x0002}, uint16_t{0x2002}}) {
    d.PutPath("D:\\FILE.TXT");
    r.si = r.dx;
    r.bx = mode;
    r.dx = 0x0011;
    d.Int21(0x6C00);
    EXPECT_TRUE(r.carry());
    // With the handler the program sees that INT 24h failed the call; without it, the drive's own
    // error.
    EXPECT_EQ(r.ax, mode == 0x0002 ? error::kFailedInt24 : error::kNotReady) << HexWord(mode);
  }
  EXPECT_EQ(raised, 1) << "only without bit 13";
}

TEST(ExtendedOpen, OtherSubfunctionsAndTooManyFilesAreRefused) {
  OnDrives drives;
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  d.PutPath("C:\\OLD.TXT");
  r.si = r.dx;
  r.bx = 0x0002;
  r.dx = 0x0001;
  EXPECT_TRUE(d.Int21(0x6C01).carry());
  EXPECT_EQ(r.ax, error::kInvalidFunction);
  // Fill the first process's handle table, then ask once more.
  for (int i = 0; i < 15; ++i) {
    // Each duplicate of handle 0 takes one more handle: the five standard ones and these 15 fill
    // the table of 20.
    r.bx = 0;
    d.Int21(0x4500);
  }
  d.PutPath("C:\\OLD.TXT");
  r.si = r.dx;
  r.bx = 0x0002;
  r.dx = 0x0001;
  EXPECT_TRUE(d.Int21(0x6C00).carry());
  EXPECT_EQ(r.ax, error::kTooManyOpenFiles);
}

// 5Ch without SHARE: the subfunction and the handle are checked, then the call is refused.
TEST(WithoutShareOrNetwork, LocksAreRefusedAsWithoutShare) {
  // Handle 1 is open and passes the handle check, so the refusal itself gives error 1. Handle 30
  // lies beyond the 20 handles of the process and gives error 6, which shows that the handle is
  // looked at first.
  for (const auto& [ax, bx, error] :
       {std::tuple{0x5C00, 1, 0x01}, {0x5C01, 1, 0x01}, {0x5C00, 30, 0x06}, {0x5C02, 1, 0x01}}) {
    OnDrives drives(DosVersion::k3_30);
    DosMachine& d = *drives.pc;
    d.r().bx = static_cast<uint16_t>(bx);
    Registers& r = d.Int21(static_cast<uint16_t>(ax));
    EXPECT_TRUE(r.carry());
    EXPECT_EQ(r.ax, error) << HexWord(static_cast<uint16_t>(ax)) << " handle " << bx;
  }
}

TEST(WithoutShareOrNetwork, TheMachineNameIsKeptAndPrinterSetupRefused) {
  OnDrives drives(DosVersion::k3_30);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  const FarPtr out = d.Scratch(0x300);
  r.ds = out.segment();
  r.dx = out.offset();
  ASSERT_FALSE(d.Int21(0x5E00).carry());
  // CH = 0 marks the name as not set, whatever is in the buffer.
  EXPECT_EQ(r.ch(), 0x00) << "no name yet";
  // The name is padded with spaces to 15 characters, and the padding has to come back too.
  const FarPtr name = d.PutBytes("QUILLPC        ", 0x200);
  r.dx = name.offset();
  // CH = 1 says that the name is valid and CL = 7 is its number. Both must return in CX from
  // 5E00h.
  r.cx = 0x0107;
  ASSERT_FALSE(d.Int21(0x5E01).carry());
  // Points back at the buffer at 0x300, apart from the name at 0x200, so the text compared below
  // was written by the call and not by the test.
  r.dx = out.offset();
  ASSERT_FALSE(d.Int21(0x5E00).carry());
  EXPECT_EQ(r.cx, 0x0107);
  EXPECT_EQ(d.ReadString(out, 20), "QUILLPC        ");
  EXPECT_TRUE(d.Int21(0x5E02).carry());
  EXPECT_EQ(r.ax, error::kInvalidFunction);
}

TEST(WithoutShareOrNetwork, TheRedirectionListIsEmpty) {
  OnDrives drives(DosVersion::k6_22);
  DosMachine& d = *drives.pc;
  Registers& r = d.r();
  // Index 0 asks for the first entry, so an empty list already ends here.
  r.bx = 0;
  EXPECT_TRUE(d.Int21(0x5F02).carry());
  EXPECT_EQ(r.ax, error::kNoMoreFiles);
  EXPECT_TRUE(d.Int21(0x5F03).carry());
  EXPECT_EQ(r.ax, error::kInvalidFunction);
  r.dx = 2;  // C:
  EXPECT_FALSE(d.Int21(0x5F07).carry());
  r.dx = 10;  // K:
  EXPECT_TRUE(d.Int21(0x5F07).carry());
  EXPECT_EQ(r.ax, error::kInvalidDrive);
  r.dx = 2;
  EXPECT_TRUE(d.Int21(0x5F08).carry());
  // Looks at the newest note, so it has to follow the 5F08h call directly.
  EXPECT_EQ(d.dos().notes().back(), "INT 21h function 5F08h (disable drive) is not provided");

  OnDrives older(DosVersion::k4_01);
  older.pc->r().dx = 2;
  EXPECT_TRUE(older.pc->Int21(0x5F07).carry()) << "enable drive came with 5.00";
  EXPECT_EQ(older.pc->r().ax, error::kInvalidFunction);
}

TEST(DbcsTable, FromDos4AnEmptyTable) {
  OnDrives drives(DosVersion::k4_01);
  DosMachine& d = *drives.pc;
  Registers& r = d.Int21(0x6300);
  ASSERT_FALSE(r.carry());
  EXPECT_EQ(r.al(), 0x00);
  // DS:SI points at the table. A zero word ends its list of ranges, so an empty table is the end
  // mark alone.
  EXPECT_EQ(d.mem().ReadWord(FarPtr(r.ds, r.si)), 0x0000) << "no lead-byte ranges";
  EXPECT_TRUE(d.Int21(0x6301).carry());
}

}  // namespace
}  // namespace pc::dos
