// The FCB file functions on a drive in a host folder: create, open, close, sequential and
// random records, block transfers, file size, delete and rename with wildcards, the FCB
// searches, and the name parser that fills FCBs.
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

// Binary mode keeps zero bytes and line ends as they are. A missing file reads as an empty string.
std::string HostText(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Offsets in the scratch segment. The DTA has 0x400 bytes before the name text begins, enough for
// the largest transfer asked for here, five records of 128 bytes (0x280).
constexpr uint16_t kFcbAt = 0x0800;
constexpr uint16_t kDtaAt = 0x0A00;
constexpr uint16_t kNameAt = 0x0E00;

// A machine with drive C: and one FCB and one DTA at fixed places in scratch memory. The DTA is
// set once, because FCB calls take no buffer address and move their data through it. The folder is
// declared before the machine, so it outlives it.
struct Fcbs {
  Fcbs() {
    DosConfig config;
    config.drives = {HostDrive('C', folder.path())};
    d = std::make_unique<DosMachine>(config);
    d->r().ds = d->Scratch().segment();
    d->r().dx = d->Scratch(kDtaAt).offset();
    d->Int21(0x1A00);
  }
  TempFolder folder{"fcb"};
  std::unique_ptr<DosMachine> d;

  FarPtr Fcb() { return d->Scratch(kFcbAt); }
  FarPtr Dta() { return d->Scratch(kDtaAt); }
  // An unopened FCB for "NAME    EXT" on drive C: (3), the rest zero.
  void Name(std::string_view eleven, uint8_t drive = 3) {
    std::vector<uint8_t> zeros(fcb::kSize, 0);
    // Clearing the whole FCB also forgets an earlier open, its record size and its position. So a
    // file has to be opened again after this, and a record size set beforehand is lost.
    d->mem().WriteBlock(Fcb(), zeros);
    d->mem().WriteByte(Fcb(), drive);
    d->PutBytes(eleven, kFcbAt + 1);
  }
  // Puts the function in AH with AL zero (16h becomes AX = 1600h), points DS:DX at the FCB and
  // returns the status in AL. CX counts records for the block calls; their result is left in the
  // register for the test to read.
  uint8_t Call(uint8_t function, uint16_t cx = 0) {
    d->r().ax = static_cast<uint16_t>(function << 8);
    d->r().cx = cx;
    d->r().ds = Fcb().segment();
    d->r().dx = Fcb().offset();
    return d->Int21().al();
  }
  // Reads a 32-bit field as a far pointer, low word first, which gives the same four bytes. The
  // tests write such fields the same way with FromDword.
  uint32_t Dword(uint16_t offset) { return d->mem().ReadFarPtr(Fcb() + offset).ToDword(); }
  void Fill(char c, uint16_t bytes) { d->PutBytes(std::string(bytes, c), kDtaAt); }
  std::string DtaText(uint16_t bytes) {
    const auto got = d->Peek(Dta(), bytes);
    return std::string(got.begin(), got.end());
  }
};

TEST(Fcb, RecordsWrittenInSequenceReadBackInSequenceAndAtRandom) {
  Fcbs f;
  f.Name("DATA    BIN");
  ASSERT_EQ(f.Call(fn::kFcbCreate), fcb::kOk);
  // The FCB had zero here, so creating the file filled in the default record size.
  EXPECT_EQ(f.d->mem().ReadWord(f.Fcb() + fcb::kRecordSize), 128);
  for (char c : {'a', 'b', 'c'}) {
    f.Fill(c, 128);
    ASSERT_EQ(f.Call(fn::kFcbWrite), fcb::kOk);
  }
  EXPECT_EQ(f.Dword(fcb::kFileSize), 384u);
  // Records 0 to 2 are written, so the FCB now points at record 3, the next one.
  EXPECT_EQ(f.d->mem().ReadByte(f.Fcb() + fcb::kCurrentRecord), 3);
  ASSERT_EQ(f.Call(fn::kFcbClose), fcb::kOk);
  EXPECT_EQ(f.Call(fn::kFcbClose), fcb::kFailed) << "closed already";
  EXPECT_EQ(HostText(f.folder.path() / "DATA.BIN"),
            std::string(128, 'a') + std::string(128, 'b') + std::string(128, 'c'));

  f.Name("data    bin");  // names are matched without regard to case
  ASSERT_EQ(f.Call(fn::kFcbOpen), fcb::kOk);
  EXPECT_EQ(f.Dword(fcb::kFileSize), 384u);
  for (char c : {'a', 'b', 'c'}) {
    ASSERT_EQ(f.Call(fn::kFcbRead), fcb::kOk);
    EXPECT_EQ(f.DtaText(128), std::string(128, c));
  }
  // The file ends exactly after three records, so a fourth read finds nothing and is not a partial
  // record.
  EXPECT_EQ(f.Call(fn::kFcbRead), fcb::kEndOfFile);

  // Random: record 1; set-random from the sequential position; a random write.
  f.d->mem().WriteFarPtr(f.Fcb() + fcb::kRandomRecord, FarPtr::FromDword(1));
  // Records count from 0, so record 1 is bytes 128 to 255, the ones filled with 'b'.
  ASSERT_EQ(f.Call(fn::kFcbRandomRead), fcb::kOk);
  EXPECT_EQ(f.DtaText(128), std::string(128, 'b'));
  EXPECT_EQ(f.Dword(fcb::kRandomRecord), 1u) << "a random read leaves the record number";
  // Works the number out from the block and current record. The random read set those to 0 and 1,
  // hence 0 * 128 + 1 = 1.
  f.Call(fn::kFcbSetRandom);
  EXPECT_EQ(f.Dword(fcb::kRandomRecord), 1u);
  f.Fill('z', 128);
  // Record 2 is the third and last one, so this replaces the 'c' bytes without making the file
  // longer.
  f.d->mem().WriteFarPtr(f.Fcb() + fcb::kRandomRecord, FarPtr::FromDword(2));
  ASSERT_EQ(f.Call(fn::kFcbRandomWrite), fcb::kOk);

  // A block read of more records than there are: what there was, and end of file.
  f.d->mem().WriteFarPtr(f.Fcb() + fcb::kRandomRecord, FarPtr::FromDword(0));
  // Starts at record 0 and asks for five. CX comes back as the three that were read, and the
  // random record moves on by as many, unlike after a single random read.
  EXPECT_EQ(f.Call(fn::kFcbBlockRead, 5), fcb::kEndOfFile);
  EXPECT_EQ(f.d->r().cx, 3);
  EXPECT_EQ(f.Dword(fcb::kRandomRecord), 3u);
  EXPECT_EQ(f.DtaText(384), std::string(128, 'a') + std::string(128, 'b') + std::string(128, 'z'));
  // A block write of no records sets the size.
  f.d->mem().WriteFarPtr(f.Fcb() + fcb::kRandomRecord, FarPtr::FromDword(1));
  // The new size is random record times record size, 1 * 128 = 128 bytes, which cuts off the 'b'
  // and 'z' records.
  EXPECT_EQ(f.Call(fn::kFcbBlockWrite, 0), fcb::kOk);
  EXPECT_EQ(f.Dword(fcb::kFileSize), 128u);
  ASSERT_EQ(f.Call(fn::kFcbClose), fcb::kOk);
  EXPECT_EQ(HostText(f.folder.path() / "DATA.BIN"), std::string(128, 'a'));
}

TEST(Fcb, APartialLastRecordIsPaddedAndTheFileSizeCountsRecords) {
  Fcbs f;
  std::ofstream(f.folder.path() / "SHORT.TXT") << std::string(200, 'x');
  f.Name("SHORT   TXT");
  ASSERT_EQ(f.Call(fn::kFcbOpen), fcb::kOk);
  EXPECT_EQ(f.Call(fn::kFcbRead), fcb::kOk);
  // Overwrites the first record in the DTA, so the zeros expected below can only come from the
  // padding. Of 200 bytes, 72 are left for the second record, and 56 zeros complete it.
  f.Fill('?', 128);
  EXPECT_EQ(f.Call(fn::kFcbRead), fcb::kPartialRecord);
  EXPECT_EQ(f.DtaText(128), std::string(72, 'x') + std::string(56, '\0'));
  f.Call(fn::kFcbClose);

  f.Name("SHORT   TXT");
  // Set after Name, which zeroes the field.
  f.d->mem().WriteWord(f.Fcb() + fcb::kRecordSize, 64);
  ASSERT_EQ(f.Call(fn::kFcbFileSize), fcb::kOk);
  // 200 / 64 is 3.125, rounded up to 4. The top byte is masked off because only three bytes of the
  // field count with records of 64 bytes or more.
  EXPECT_EQ(f.Dword(fcb::kRandomRecord) & 0xFFFFFF, 4u);  // 200 bytes in 64-byte records
  f.Name("NOSUCH  TXT");
  EXPECT_EQ(f.Call(fn::kFcbOpen), fcb::kFailed);
  EXPECT_EQ(f.Call(fn::kFcbFileSize), fcb::kFailed);
  EXPECT_EQ(f.Call(fn::kFcbRead), fcb::kEndOfFile) << "an FCB that was never opened";
}

TEST(Fcb, DeleteRenameAndSearchGoThroughEveryMatch) {
  Fcbs f;
  for (const char* n : {"ONE.TMP", "TWO.TMP", "KEEP.TXT"}) std::ofstream(f.folder.path() / n) << n;

  // Search: each match as an unopened FCB in the DTA.
  f.Name("????????TMP");
  std::vector<std::string> found;
  // Find next goes on from the FCB that find first used, so Name must not be called inside the
  // loop.
  for (uint8_t al = f.Call(fn::kFcbFindFirst); al == fcb::kOk; al = f.Call(fn::kFcbFindNext)) {
    // Twelve bytes are the drive number (3 for C:) and the eleven characters of the name.
    found.push_back(f.DtaText(12));
  }
  // Sorted because the host may list the folder in another order.
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{"\3ONE     TMP", "\3TWO     TMP"}));

  // Rename with '?': the old characters stay where the new name has '?'.
  f.Name("ONE     TMP");
  f.d->PutBytes("???     OLD", kFcbAt + fcb::kNewName);
  EXPECT_EQ(f.Call(fn::kFcbRename), fcb::kOk);
  EXPECT_TRUE(std::filesystem::exists(f.folder.path() / "ONE.OLD"));

  // ONE.TMP is ONE.OLD by now, so TWO.TMP is the only match left.
  f.Name("????????TMP");
  EXPECT_EQ(f.Call(fn::kFcbDelete), fcb::kOk);
  EXPECT_FALSE(std::filesystem::exists(f.folder.path() / "TWO.TMP"));
  EXPECT_TRUE(std::filesystem::exists(f.folder.path() / "KEEP.TXT"));
  EXPECT_EQ(f.Call(fn::kFcbDelete), fcb::kFailed) << "nothing left to delete";
}

TEST(Fcb, FilesAFinishedProgramLeftOpenAreClosed) {
  Fcbs f;
  const FarPtr at = f.Fcb();
  // The file is created through the program's own registers and interrupt, so it belongs to that
  // program and not to the test. The FCB lies in scratch memory and can still be used after the
  // program has ended.
  f.d->Run([&](Process& p) {
    f.Name("LEFT    BIN");
    p.r().ax = 0x1600;
    p.r().ds = at.segment();
    p.r().dx = at.offset();
    p.Int(dosvec::kDos);
  });
  EXPECT_EQ(f.Call(fn::kFcbClose), fcb::kFailed) << "DOS closed it when the program ended";
  EXPECT_EQ(f.d->dos().files().entries_in_use(), 3u) << "only CON, AUX and PRN stay open";
}

TEST(Fcb, ConOpenedThroughAnFcbWritesToTheScreen) {
  Fcbs f;
  // A reference to text that grows as characters reach the screen, so it is taken before the
  // write.
  const std::string& shown = f.d->RecordScreen();
  f.Name("CON        ");
  ASSERT_EQ(f.Call(fn::kFcbOpen), fcb::kOk);
  // Has to follow the open, which sets the default size. With four bytes to a record, one write
  // sends exactly "CON!".
  f.d->mem().WriteWord(f.Fcb() + fcb::kRecordSize, 4);
  f.d->PutBytes("CON!", kDtaAt);
  EXPECT_EQ(f.Call(fn::kFcbWrite), fcb::kOk);
  EXPECT_EQ(shown, "CON!");
  EXPECT_EQ(f.Call(fn::kFcbClose), fcb::kOk);
}

// One call of 29h: the text, the flags for AL, and the AL, FCB contents and movement of SI that
// must result.
struct ParseCase {
  const char* name;
  const char* text;
  // Bit 0 skips leading separators; bits 1, 2 and 3 keep the FCB's old drive, name and extension
  // when the text gives none. 0x0E sets the last three.
  uint8_t flags;
  // 0 for a plain name, 1 when it has wildcards, 0xFF when the drive does not exist.
  uint8_t al;
  // 0 is the default drive and 1 is A:, so C: is 3 and Q: is 17.
  uint8_t drive;
  const char* eleven;
  uint16_t consumed;
};

class ParseName : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseName, FillsTheFcbAndMovesSiPastTheName) {
  Fcbs f;
  const ParseCase& c = GetParam();
  // An FCB holding an earlier name, for the flags that keep parts of it.
  f.Name("OLDNAME OLD", 1);
  // The zero byte ends the text, so the parser does not run on into whatever follows in memory.
  const FarPtr text = f.d->PutBytes(std::string(c.text) + '\0', kNameAt);
  Registers& r = f.d->r();
  r.ax = static_cast<uint16_t>(0x2900 | c.flags);
  r.ds = text.segment();
  r.si = text.offset();
  r.es = f.Fcb().segment();
  r.di = f.Fcb().offset();
  f.d->Int21();
  EXPECT_EQ(r.al(), c.al);
  EXPECT_EQ(f.d->mem().ReadByte(f.Fcb()), c.drive);
  const auto name = f.d->Peek(f.Fcb() + 1, 11);
  EXPECT_EQ(std::string(name.begin(), name.end()), c.eleven);
  // Counts the characters passed, including separators and those that did not fit in the FCB.
  EXPECT_EQ(r.si - text.offset(), c.consumed);
}

// A '*' fills the rest of its field with '?'. A bad drive is still stored and the name after it
// still parsed. In LongNamesAreCut only eight and three characters are kept, but SI passes all 10
// + 1 + 4 = 15.
INSTANTIATE_TEST_SUITE_P(
    Fcb, ParseName,
    ::testing::Values(ParseCase{"Plain", "c:foo.txt rest", 0x00, 0x00, 3, "FOO     TXT", 9},
                      ParseCase{"SkipsSeparators", " ,;c:foo", 0x01, 0x00, 3, "FOO        ", 8},
                      ParseCase{"Wildcards", "*.c", 0x00, 0x01, 0, "????????C  ", 3},
                      ParseCase{"NoSuchDrive", "q:x.y", 0x00, 0xFF, 17, "X       Y  ", 5},
                      ParseCase{"KeepsWhatIsNotGiven", "", 0x0E, 0x00, 1, "OLDNAME OLD", 0},
                      ParseCase{"LongNamesAreCut", "abcdefghij.klmn", 0x00, 0x00, 0, "ABCDEFGHKLM",
                                15}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pc::dos
