// The file and directory functions through INT 21h on a drive in a host folder: handles,
// the job file table, find first/next through the DTA, drives and directories.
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

// Gives the file's exact bytes, or an empty string if it cannot be opened.
std::string HostText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// A machine with drive C: in a temporary folder, and helpers that load the registers for one call
// each. The helpers return the machine's live registers, so a result needed after another call has
// to be copied first.
struct Files {
  // files is the size of the system's file table, which is separate from the 20 handles of a
  // process.
  explicit Files(uint16_t files = 20) {
    DosConfig config;
    config.drives = {HostDrive('C', folder.path())};
    config.files = files;
    d = std::make_unique<DosMachine>(config);
  }
  TempFolder folder{"files"};
  std::unique_ptr<DosMachine> d;

  Registers& r() { return d->r(); }
  // For calls that take a path in DS:DX. Other inputs, such as attributes in CX, are set by the
  // caller beforehand.
  Registers& Path(uint16_t ax, std::string_view path) {
    d->PutPath(path);
    return d->Int21(ax);
  }
  // The access mode goes in AL. A failed open is reported but does not stop the test, and the
  // value returned is then the error code and not a handle.
  uint16_t Open(std::string_view path, uint8_t mode = 2) {
    Registers& got = Path(static_cast<uint16_t>(0x3D00 | mode), path);
    EXPECT_FALSE(got.carry()) << path << ": error " << got.ax;
    return got.ax;
  }
  // Reads and writes use the same buffer at 0x400 unless told otherwise, so a write replaces what
  // an earlier read left there.
  Registers& Transfer(uint16_t ax, uint16_t handle, uint16_t count, uint16_t offset = 0x400) {
    r().bx = handle;
    r().cx = count;
    r().ds = d->Scratch().segment();
    r().dx = d->Scratch(offset).offset();
    return d->Int21(ax);
  }
  Registers& Write(uint16_t handle, std::string_view data) {
    d->PutBytes(data, 0x400);
    return Transfer(0x4000, handle, static_cast<uint16_t>(data.size()));
  }
  std::string Read(uint16_t handle, uint16_t count) {
    Registers& got = Transfer(0x3F00, handle, count);
    EXPECT_FALSE(got.carry());
    // Takes AX bytes, the number really read, and not the number asked for; at the end of the file
    // that makes an empty string.
    return std::string(reinterpret_cast<const char*>(d->Peek(d->Scratch(0x400), got.ax).data()),
                       got.ax);
  }
  // The signed offset is split into CX (high) and DX (low): -5 is FFFFFFFBh, so CX = FFFFh and DX
  // = FFFBh. The cast to unsigned comes before the shift to keep the bits as they are.
  Registers& Seek(uint16_t handle, uint8_t origin, int32_t offset) {
    r().bx = handle;
    r().cx = static_cast<uint16_t>(static_cast<uint32_t>(offset) >> 16);
    r().dx = static_cast<uint16_t>(offset);
    return d->Int21(static_cast<uint16_t>(0x4200 | origin));
  }
  Registers& Close(uint16_t handle) {
    r().bx = handle;
    return d->Int21(0x3E00);
  }
};

TEST(Files, CreateWriteSeekReadClose) {
  Files f;
  Registers& r = f.Path(0x3C00, "C:\\NOTES.TXT");
  ASSERT_FALSE(r.carry());
  const uint16_t h = r.ax;
  EXPECT_EQ(h, 5) << "the first free handle after the standard five";
  EXPECT_EQ(f.Write(h, "hello, world").ax, 12);
  // Offset 7 is the 'w', after "hello, ".
  EXPECT_EQ(f.Seek(h, 0, 7).ax, 7);
  EXPECT_EQ(f.Read(h, 100), "world");
  EXPECT_EQ(f.Read(h, 100), "") << "at the end";
  // From the end: 12 - 5 = 7, returned in DX:AX.
  Registers& end = f.Seek(h, 2, -5);
  EXPECT_EQ(end.ax, 7);
  EXPECT_EQ(end.dx, 0);
  // From the current position: 7 - 4 = 3, where "lo" begins.
  f.Seek(h, 1, -4);
  EXPECT_EQ(f.Read(h, 2), "lo");
  EXPECT_TRUE(f.Seek(h, 3, 0).carry()) << "no such origin";
  EXPECT_FALSE(f.Close(h).carry());
  EXPECT_EQ(HostText(f.folder.path() / "NOTES.TXT"), "hello, world");
  Registers& again = f.Close(h);
  EXPECT_TRUE(again.carry());
  EXPECT_EQ(again.ax, 6) << "closed already";
}

TEST(Files, FileErrorsComeBackAsDosCodes) {
  Files f;
  std::filesystem::create_directory(f.folder.path() / "SUB");
  struct Case {
    uint16_t ax;
    const char* path;
    uint16_t error;
  };
  // The case with access mode 3 names a file that does not exist and still expects 0x0C, so the
  // mode is checked before the file is looked for. The others tell a missing file (2) from a
  // missing directory (3) and a bad drive (0x0F).
  for (const Case& c : {Case{0x3D00, "C:\\MISSING.TXT", 2}, Case{0x3D00, "C:\\NODIR\\A.TXT", 3},
                        Case{0x3D00, "C:\\SUB", 5}, Case{0x3D03, "C:\\SUB\\..\\X", 0x0C},
                        Case{0x4100, "C:\\MISSING.TXT", 2}, Case{0x3900, "C:\\SUB", 5},
                        Case{0x3B00, "C:\\NOPE", 3}, Case{0x3D00, "Q:\\A.TXT", 0x0F}}) {
    Registers& r = f.Path(c.ax, c.path);
    EXPECT_TRUE(r.carry()) << c.path;
    EXPECT_EQ(r.ax, c.error) << HexWord(c.ax) << " " << c.path;
  }
}

TEST(Files, TheJobFileTableRunsOutBeforeTheFileTable) {
  Files f;
  std::ofstream(f.folder.path() / "A.TXT") << "a";
  // Handles 5 to 19 are all that the process has left. With CON, AUX and PRN this uses 18 of the
  // 20 file table entries, so the refusal that follows comes from the handles.
  for (int i = 5; i < 20; ++i) EXPECT_EQ(f.Open("C:\\A.TXT", 0), i);
  Registers& r = f.Path(0x3D00, "C:\\A.TXT");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 4);
  // Closing one frees its handle for the next open.
  f.Close(9);
  EXPECT_EQ(f.Open("C:\\A.TXT", 0), 9);
}

TEST(Files, AFullFileTableIsTooManyOpenFilesToo) {
  // Here the file table is the smaller one: 3 + 5 fills its eight entries while the process has
  // used only ten of its 20 handles.
  Files f(8);
  std::ofstream(f.folder.path() / "A.TXT") << "a";
  // CON, AUX and PRN take three of the eight entries.
  for (int i = 0; i < 5; ++i) f.Open("C:\\A.TXT", 0);
  Registers& r = f.Path(0x3D00, "C:\\A.TXT");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 4);
}

TEST(Files, DuplicatedHandlesShareTheFile) {
  Files f;
  std::ofstream(f.folder.path() / "A.TXT") << "abcdef";
  const uint16_t h = f.Open("C:\\A.TXT");
  f.r().bx = h;
  Registers& r = f.d->Int21(0x4500);
  ASSERT_FALSE(r.carry());
  const uint16_t dup = r.ax;
  EXPECT_NE(dup, h);
  // Moves the position that both handles share, so the copy goes on at "cd".
  EXPECT_EQ(f.Read(h, 2), "ab");
  EXPECT_EQ(f.Read(dup, 2), "cd") << "one position for both";
  f.Close(h);
  EXPECT_EQ(f.Read(dup, 2), "ef") << "still open through the copy";
  // 46h makes handle 1 the file: what goes to standard output lands there.
  f.r().bx = dup;
  f.r().cx = 1;
  ASSERT_FALSE(f.d->Int21(0x4600).carry());
  f.d->PutBytes("!$");
  f.r().ds = f.d->Scratch().segment();
  f.r().dx = f.d->Scratch().offset();
  // Function 09h prints up to the '$' and leaves it out, so only "!" is written. The reads before
  // it left the position at the end of the file, and that is where it lands.
  f.d->Int21(0x0900);
  f.Close(1);
  f.Close(dup);
  EXPECT_EQ(HostText(f.folder.path() / "A.TXT"), "abcdef!");
  // Handle 17 is not open, so there is nothing to duplicate.
  f.r().bx = 17;
  f.r().cx = 2;
  EXPECT_TRUE(f.d->Int21(0x4600).carry());
}

TEST(Files, DeleteRenameAndAttributes) {
  Files f;
  std::ofstream(f.folder.path() / "OLD.TXT") << "x";
  // A rename needs both paths in memory at once, hence the second at 0x80. The registers are
  // loaded after both are stored: DS:DX for the old name, ES:DI for the new one.
  f.d->PutPath("C:\\OLD.TXT", 0);
  f.d->PutPath("C:\\NEW.TXT", 0x80);
  f.r().ds = f.d->Scratch().segment();
  f.r().dx = f.d->Scratch().offset();
  f.r().es = f.d->Scratch(0x80).segment();
  f.r().di = f.d->Scratch(0x80).offset();
  ASSERT_FALSE(f.d->Int21(0x5600).carry());
  EXPECT_TRUE(std::filesystem::exists(f.folder.path() / "NEW.TXT"));

  f.r().cx = 0x01;  // read-only
  ASSERT_FALSE(f.Path(0x4301, "C:\\NEW.TXT").carry());
  Registers& r = f.Path(0x4300, "C:\\NEW.TXT");
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.cx & 0x01, 0x01);
  EXPECT_EQ(f.Path(0x3D01, "C:\\NEW.TXT").ax, 5) << "no writing a read-only file";
  EXPECT_EQ(f.Path(0x4100, "C:\\NEW.TXT").ax, 5);
  // Attribute 0x20 replaces the read-only bit, and only then can the file be deleted.
  f.r().cx = 0x20;
  f.Path(0x4301, "C:\\NEW.TXT");
  EXPECT_FALSE(f.Path(0x4100, "C:\\NEW.TXT").carry());
  EXPECT_FALSE(std::filesystem::exists(f.folder.path() / "NEW.TXT"));
  // 43h has no subfunction 2 here, so the call fails whatever the path is.
  EXPECT_TRUE(f.Path(0x4302, "C:\\X").carry());
}

TEST(Files, DirectoriesAndTheCurrentOne) {
  Files f;
  EXPECT_FALSE(f.Path(0x3900, "C:\\SUB").carry());
  EXPECT_TRUE(std::filesystem::is_directory(f.folder.path() / "SUB"));
  EXPECT_FALSE(f.Path(0x3B00, "SUB").carry());
  // 0 is the current drive, which is C: here.
  f.r().dx = 0;
  f.r().ds = f.d->Scratch().segment();
  f.r().si = f.d->Scratch(0x100).offset();
  Registers& r = f.d->Int21(0x4700);
  EXPECT_FALSE(r.carry());
  EXPECT_EQ(r.ax, 0x0100);
  // The path comes without a drive or leading backslash, which is why the root gives an empty
  // string further down.
  EXPECT_EQ(f.d->ReadString(f.d->Scratch(0x100)), "SUB");
  EXPECT_EQ(f.Path(0x3A00, "C:\\SUB").ax, 0x10) << "the current directory";
  // Moves to the root, because a directory cannot be removed while it is the current one.
  f.Path(0x3B00, "\\");
  EXPECT_FALSE(f.Path(0x3A00, "C:\\SUB").carry());
  f.r().dx = 3;  // C:
  f.r().si = f.d->Scratch(0x100).offset();
  f.d->Int21(0x4700);
  EXPECT_EQ(f.d->ReadString(f.d->Scratch(0x100)), "");
  f.r().dx = 17;  // Q:
  EXPECT_EQ(f.d->Int21(0x4700).ax, 0x0F);
}

TEST(Files, DrivesCurrentSelectAndFreeSpace) {
  TempFolder folder("drives");
  DosConfig config;
  DriveConfig c = HostDrive('C', folder.path());
  // The quota fixes the size of the drive, so the figures do not depend on the host's disk.
  c.quota_bytes = 64 * 1024;
  config.drives = {c};
  DosMachine d(config);
  EXPECT_EQ(d.Int21(0x1900).al(), 2) << "C: from the boot drive";
  // 0Eh and 19h count drives from 0, so 25 is Z:.
  d.r().dx = 25;
  EXPECT_EQ(d.Int21(0x0E00).al(), 26) << "drives up to Z:";
  EXPECT_EQ(d.Int21(0x1900).al(), 25);
  d.r().dx = 10;  // K: does not exist: nothing changes
  d.Int21(0x0E00);
  EXPECT_EQ(d.Int21(0x1900).al(), 25);
  // 36h counts from 1, with 0 for the current drive, so C: is 3 here and not 2.
  d.r().dx = 3;
  Registers& r = d.Int21(0x3600);
  ASSERT_NE(r.ax, 0xFFFF);
  // Sectors per cluster times bytes per sector times free clusters; DX below has all clusters. The
  // product is 65536, one more than 16 bits hold, so it is worked out in 32.
  EXPECT_EQ(uint32_t{r.ax} * r.cx * r.bx, 64u * 1024u) << "free bytes";
  EXPECT_EQ(uint32_t{r.ax} * r.cx * r.dx, 64u * 1024u) << "total bytes";
  d.r().dx = 11;
  EXPECT_EQ(d.Int21(0x3600).ax, 0xFFFF);
}

TEST(Files, FindFirstAndNextThroughTheDta) {
  Files f;
  for (const char* name : {"A.KVR", "B.KVR", "C.TXT"})
    std::ofstream(f.folder.path() / name) << name;
  // Matches the pattern too, but must not be listed, since the search is made with attributes 0.
  std::filesystem::create_directory(f.folder.path() / "D.KVR");
  DosMachine& d = *f.d;
  const FarPtr dta = d.Scratch(0x600);
  d.r().ds = dta.segment();
  d.r().dx = dta.offset();
  d.Int21(0x1A00);
  f.r().cx = 0;
  Registers& r = f.Path(0x4E00, "C:\\*.KVR");
  ASSERT_FALSE(r.carry());
  // In the find record the name is at 0x1E, the attribute at 0x15 and the size at 0x1A. The size
  // is 5 because each file holds its own name as text.
  std::vector<std::string> names{d.ReadString(dta + 0x1E, 13)};
  EXPECT_EQ(d.mem().ReadByte(dta + 0x15) & 0x10, 0);
  EXPECT_EQ(d.mem().ReadWord(dta + 0x1A), 5) << "size";
  // Moving the record elsewhere and pointing the DTA at it keeps the search going.
  const FarPtr moved = d.Scratch(0x700);
  // The whole record is copied, because its first part holds the state that find next needs.
  d.mem().WriteBlock(moved, d.Peek(dta, kFindRecordSize));
  d.r().ds = moved.segment();
  d.r().dx = moved.offset();
  d.Int21(0x1A00);
  for (;;) {
    Registers& next = d.Int21(0x4F00);
    if (next.carry()) {
      EXPECT_EQ(next.ax, 0x12);
      break;
    }
    names.push_back(d.ReadString(moved + 0x1E, 13));
  }
  EXPECT_EQ(names, (std::vector<std::string>{"A.KVR", "B.KVR"})) << "no directories unless asked";
  f.r().cx = 0x10;
  EXPECT_EQ(f.Path(0x4E00, "C:\\NONE.*").ax, 0x12);
  // A missing directory is error 3, while a pattern that matches nothing in an existing one is
  // 0x12.
  EXPECT_EQ(f.Path(0x4E00, "C:\\NODIR\\*.*").ax, 0x03);
}

TEST(Files, TheBuiltinDriveListsTheProgramsAndRefusesWrites) {
  DosMachine d;
  ProgramInfo info;
  info.file_size = 1234;
  // Registering a program is enough to make it appear on Z:. Its body is empty because it is never
  // run; the size listed comes from info.
  d.programs().AddFunction(
      "MODE.COM", [](Process&) {}, info);
  d.r().cx = 0;
  d.PutPath("Z:\\*.COM");
  Registers& r = d.Int21(0x4E00);
  ASSERT_FALSE(r.carry());
  // No DTA was set here, so the record is read from the one that DOS is using.
  EXPECT_EQ(d.ReadString(d.dos().dta() + 0x1E, 13), "MODE.COM");
  EXPECT_EQ(d.mem().ReadWord(d.dos().dta() + 0x1A), 1234);
  // Writing there is a write-protect critical error, failed by the default handler.
  d.PutPath("Z:\\NEW.TXT");
  d.r().cx = 0;
  d.Int21(0x3C00);
  // r still refers to the live registers, so it shows the result of the create call. 0x53 is the
  // code for a call that INT 24h failed.
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, 0x53);
}

}  // namespace
}  // namespace pc::dos
