// Program files: the .COM and MZ .EXE formats as the loader reads them, and what 4B01h
// (load only) and 4B03h (overlay) leave in memory: the PSP, the relocated image, the start
// registers, the memory block sized by the header, and the end of a process so loaded.
#include <gtest/gtest.h>

#include <fstream>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/program_file.h"
#include "tests/support/dos_machine.h"

namespace pc::dos {
namespace {

using pc::testing::DosMachine;
using pc::testing::TempFolder;

// Holds the parts of an MZ file that the tests vary, kept apart from the header bytes; MakeExe
// turns them into a file. The header has to hold the fixed fields and four bytes for each
// relocation, so a test that adds many relocations must raise header_paragraphs as well. The
// default of 4 gives 64 bytes.
struct ExeShape {
  std::vector<uint8_t> image;
  std::vector<Relocation> relocations;
  uint16_t min_alloc = 0x10;
  uint16_t max_alloc = 0x20;
  uint16_t ss = 0, sp = 0x100, cs = 0, ip = 0;
  uint16_t header_paragraphs = 4;
};

// Stores a word low byte first, as the 8086 does: 1234h becomes 34h 12h. It overwrites and does
// not grow the vector, so at + 1 must already lie inside it.
void PutWord(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// Builds the file in two steps: a zeroed header of whole paragraphs, filled field by field, and
// then the image behind it. The page fields count both parts. SampleExe gives 64 + 300 = 364
// bytes, which is one page with 364 bytes used in it.
std::vector<uint8_t> MakeExe(const ExeShape& e) {
  std::vector<uint8_t> b(e.header_paragraphs * 16u, 0);
  const uint32_t total = static_cast<uint32_t>(b.size() + e.image.size());
  PutWord(b, 0, mz::kSignature);
  // A file that fills its last page exactly stores 0 here, which in the MZ format means a full
  // page and not an empty one.
  PutWord(b, mz::kLastPageBytes, static_cast<uint16_t>(total % mz::kPageSize));
  PutWord(b, mz::kPages, static_cast<uint16_t>((total + mz::kPageSize - 1) / mz::kPageSize));
  PutWord(b, mz::kRelocationCount, static_cast<uint16_t>(e.relocations.size()));
  PutWord(b, mz::kHeaderParagraphs, e.header_paragraphs);
  PutWord(b, mz::kMinAlloc, e.min_alloc);
  PutWord(b, mz::kMaxAlloc, e.max_alloc);
  PutWord(b, mz::kSs, e.ss);
  PutWord(b, mz::kSp, e.sp);
  PutWord(b, mz::kIp, e.ip);
  PutWord(b, mz::kCs, e.cs);
  PutWord(b, mz::kRelocationTable, mz::kFormattedSize);
  // The relocation table follows the fixed fields inside the header, offset before segment. It is
  // written before the image is appended, so entries that do not fit would run past the end of the
  // vector.
  for (size_t i = 0; i < e.relocations.size(); ++i) {
    PutWord(b, mz::kFormattedSize + i * 4, e.relocations[i].offset);
    PutWord(b, mz::kFormattedSize + i * 4 + 2, e.relocations[i].segment);
  }
  b.insert(b.end(), e.image.begin(), e.image.end());
  return b;
}

// Binary mode keeps bytes such as 0Ah as they are on every host. The stream is a temporary, so the
// file is flushed and closed when the statement ends, before a test asks DOS to load it.
void WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

// 300 bytes of image, two words to relocate: one in the first paragraph, one in the
// second segment-relative paragraph.
ExeShape SampleExe() {
  ExeShape e;
  // 300 bytes are 18.75 paragraphs, so the loader has to count 19 for the image. The filler 90h
  // also shows whether bytes that no relocation names stay unchanged.
  e.image.assign(300, 0x90);
  PutWord(e.image, 0x10, 0x0001);   // relocated at 0000h:0010h
  PutWord(e.image, 0x124, 0x0010);  // relocated at 0010h:0024h
  // Each entry is offset, then segment, both relative to the start of the image. The second names
  // 0010h * 16 + 0024h = 0124h, the place of the second word stored above.
  e.relocations = {{0x0010, 0x0000}, {0x0024, 0x0010}};
  // SS and CS are relative to the load segment too, so the loader must add that segment to them.
  // The four start values differ, so a mix-up between the fields would show in the checks.
  e.ss = 0x0012;
  e.sp = 0x0200;
  e.cs = 0x0001;
  e.ip = 0x0005;
  return e;
}

// One file and the error its parse must give, 0 for a file that is accepted. The name becomes part
// of the test name, so it has to be unique and made of characters gtest allows there.
struct ParseCase {
  const char* name;
  std::vector<uint8_t> bytes;
  uint8_t error;
};

class ParseErrors : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseErrors, DamagedHeadersAreABadFormatAndLargeImagesNoMemory) {
  EXPECT_EQ(ParseProgramFile(GetParam().bytes).error, GetParam().error);
}

// Starts from a complete file and lets the callback spoil one thing, so a refusal can be put down
// to that change. The WholeExe case shows that the unspoiled file parses. The parameter is a plain
// function pointer, so the lambdas passed in cannot capture.
std::vector<uint8_t> Damaged(void (*damage)(std::vector<uint8_t>&)) {
  std::vector<uint8_t> b = MakeExe(SampleExe());
  damage(b);
  return b;
}

// Files without the MZ signature are taken as .COM, where size is the limit: kMaxComBytes is
// accepted and one byte more is refused. Even an empty file passes as a .COM. The .EXE cases that
// follow the whole file each break a different rule of the format.
INSTANTIATE_TEST_SUITE_P(
    Loader, ParseErrors,
    ::testing::Values(ParseCase{"ComOfTheLargestSize", std::vector<uint8_t>(kMaxComBytes, 0x90), 0},
                      ParseCase{"ComTooLarge", std::vector<uint8_t>(kMaxComBytes + 1, 0x90),
                                error::kInsufficientMemory},
                      ParseCase{"EmptyComFile", {}, 0},
                      ParseCase{"WholeExe", MakeExe(SampleExe()), 0},
                      ParseCase{"TruncatedHeader", {'M', 'Z', 1, 0, 1, 0}, error::kBadFormat},
                      ParseCase{"TruncatedImage",
                                Damaged([](std::vector<uint8_t>& b) { b.resize(b.size() - 10); }),
                                error::kBadFormat},
                      ParseCase{"HeaderLargerThanTheFile", Damaged([](std::vector<uint8_t>& b) {
                                  // 80h paragraphs claim a header of 2048 bytes in a file of 364.
                                  PutWord(b, mz::kHeaderParagraphs, 0x80);
                                }),
                                error::kBadFormat},
                      ParseCase{"HeaderSmallerThanItsFields", Damaged([](std::vector<uint8_t>& b) {
                                  // One paragraph is 16 bytes, less than the fixed fields of the
                                  // format take up.
                                  PutWord(b, mz::kHeaderParagraphs, 1);
                                }),
                                error::kBadFormat},
                      ParseCase{"RelocationsBeyondTheFile", Damaged([](std::vector<uint8_t>& b) {
                                  // 4000h entries of four bytes need 65536 bytes, far beyond the
                                  // end of the file.
                                  PutWord(b, mz::kRelocationCount, 0x4000);
                                }),
                                error::kBadFormat}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Loader, TheHeaderGivesTheImageRelocationsAllocationAndStart) {
  const ExeShape e = SampleExe();
  const ParsedProgram p = ParseProgramFile(MakeExe(e));
  ASSERT_EQ(p.error, 0);
  EXPECT_TRUE(p.file.exe);
  // The parsed image has no header in front and is not relocated yet: the words at 10h and 124h
  // still hold their values from the file.
  EXPECT_EQ(p.file.image, e.image);
  ASSERT_EQ(p.file.relocations.size(), 2u);
  EXPECT_EQ(p.file.relocations[1].offset, 0x0024);
  EXPECT_EQ(p.file.relocations[1].segment, 0x0010);
  EXPECT_EQ(p.file.min_alloc, 0x10);
  EXPECT_EQ(p.file.max_alloc, 0x20);
  EXPECT_EQ(p.file.ss, 0x0012);
  EXPECT_EQ(p.file.cs, 0x0001);
  EXPECT_EQ(p.file.ip, 0x0005);
}

// A machine with a drive C: holding the program files a test writes.
struct LoaderMachine {
  // Declared before the machine, so the folder exists when the constructor maps it to C: and is
  // removed after the machine that uses it is gone.
  TempFolder folder{"loader"};
  std::unique_ptr<DosMachine> d;

  LoaderMachine() {
    DosConfig config;
    config.drives = {pc::testing::HostDrive('C', folder.path())};
    d = std::make_unique<DosMachine>(config);
  }
  // 4B01h of a file with a command tail; the parameter block is at scratch offset 200h.
  Registers& LoadOnly(const std::string& dos_path, std::string_view tail) {
    DosMachine& m = *d;
    // A command tail is a length byte, the text and a carriage return that the length leaves out.
    // The 16 characters of " C:ONE.TXT Q:TWO" thus take 18 bytes. The length has to fit in one
    // byte.
    const FarPtr tail_at = m.PutBytes(
        std::string(1, static_cast<char>(tail.size())) + std::string(tail) + "\r", 0x100);
    const FarPtr block = m.Scratch(0x200);
    // An environment segment of 0 asks for a copy of the caller's environment.
    m.mem().WriteWord(block + exec_block::kEnvironment, 0);
    m.mem().WriteFarPtr(block + exec_block::kTail, tail_at);
    m.mem().WriteFarPtr(block + exec_block::kFcb1, FarPtr());
    m.mem().WriteFarPtr(block + exec_block::kFcb2, FarPtr());
    m.PutPath(dos_path);
    m.r().es = block.segment();
    m.r().bx = block.offset();
    return m.Int21(0x4B01);
  }
  // The block that LoadOnly fills, at the same scratch offset. After a successful 4B01h it also
  // holds the start stack and entry point, so read those before the scratch area is used again.
  FarPtr Block() { return d->Scratch(0x200); }
};

TEST(Loader, LoadOnlyOfAnExePlacesAndRelocatesItAndHandsBackItsStart) {
  LoaderMachine l;
  DosMachine& d = *l.d;
  WriteFile(l.folder.path() / "PROG.EXE", MakeExe(SampleExe()));
  const auto chain_before = d.Chain();
  Registers& r = l.LoadOnly("C:\\PROG.EXE", " C:ONE.TXT Q:TWO");
  ASSERT_FALSE(r.carry()) << "error " << r.ax;

  // Load only makes the new program the current process without running it. That is why the test
  // itself can later end it with 4Ch.
  const uint16_t child = d.dos().current_psp();
  ASSERT_NE(child, d.root());
  EXPECT_EQ(d.mem().ReadWord(FarPtr(child, psp::kParent)), d.root());
  // The image starts right behind the PSP. All segments in the file count from here.
  const uint16_t load = static_cast<uint16_t>(child + psp::kParagraphs);
  // Image and relocations.
  EXPECT_EQ(d.mem().ReadWord(FarPtr(load, 0x0010)), static_cast<uint16_t>(load + 1));
  // The word held 0010h and lies at segment 0010h of the image, so the load segment enters twice:
  // in the place and in the value.
  EXPECT_EQ(d.mem().ReadWord(FarPtr(static_cast<uint16_t>(load + 0x10), 0x0024)),
            static_cast<uint16_t>(load + 0x10));
  EXPECT_EQ(d.mem().ReadByte(FarPtr(load, 0x0000)), 0x90);
  // Start registers; the initial AX (Q: does not exist: AH = FFh) on top of the stack.
  const FarPtr stack = d.mem().ReadFarPtr(l.Block() + exec_block::kStack);
  const FarPtr entry = d.mem().ReadFarPtr(l.Block() + exec_block::kEntry);
  EXPECT_EQ(entry, FarPtr(static_cast<uint16_t>(load + 1), 0x0005));
  // SS is 12h above the load segment. SP is 0200h less the two bytes of the initial AX word, hence
  // 01FEh.
  EXPECT_EQ(stack, FarPtr(static_cast<uint16_t>(load + 0x12), 0x01FE));
  EXPECT_EQ(d.mem().ReadWord(stack), 0xFF00);
  // The block: PSP and image (19 paragraphs of 300 bytes) and the most the header asks.
  const uint16_t top = d.mem().ReadWord(FarPtr(child, psp::kMemoryTop));
  // 16 paragraphs of PSP, 19 of image and 32 of max_alloc make 67. With enough memory free, the
  // maximum is granted and not min_alloc.
  EXPECT_EQ(top - child, psp::kParagraphs + 19 + 0x20);
  // The command tail, the FCBs parsed from it, the program's path after its environment.
  EXPECT_EQ(d.ReadString(FarPtr(child, psp::kCommandTail + 1), 17), " C:ONE.TXT Q:TWO\r");
  EXPECT_EQ(d.mem().ReadByte(FarPtr(child, psp::kFcb1)), 3);
  EXPECT_EQ(d.ReadString(FarPtr(child, psp::kFcb1 + 1), 11), "ONE     TXT");
  // Drives count from A: = 1, so Q: is 17. The FCB keeps the number although the drive does not
  // exist; AH above is what reports that.
  EXPECT_EQ(d.mem().ReadByte(FarPtr(child, psp::kFcb2)), 17);
  const uint16_t env = d.mem().ReadWord(FarPtr(child, psp::kEnvironment));
  std::string env_bytes;
  for (uint16_t i = 0; i < 0x100; ++i)
    env_bytes.push_back(static_cast<char>(d.mem().ReadByte(FarPtr(env, i))));
  // The first zero ends the last string, the second ends the list, then come the word 0001h and
  // the path. The length 16 is given because the pattern has zeros inside.
  EXPECT_NE(env_bytes.find(std::string("\0\0\1\0C:\\PROG.EXE\0", 16)), std::string::npos);

  // The loaded program ends (as if its own code called 4C07h): back to the loader with
  // everything freed and the return code for 4Dh.
  d.Int21(0x4C07);
  EXPECT_EQ(d.dos().current_psp(), d.root());
  EXPECT_EQ(d.ExitCode(), 0x0007);
  const auto chain_after = d.Chain();
  ASSERT_EQ(chain_after.size(), chain_before.size());
  for (size_t i = 0; i < chain_after.size(); ++i) {
    EXPECT_EQ(chain_after[i].owner, chain_before[i].owner);
    EXPECT_EQ(chain_after[i].size, chain_before[i].size);
  }
  EXPECT_EQ(d.dos().in_dos(), 0);
}

TEST(Loader, LoadOnlyOfAComGivesItTheLargestBlockAndAZeroWordOnItsStack) {
  LoaderMachine l;
  DosMachine& d = *l.d;
  WriteFile(l.folder.path() / "TINY.COM", {0xB4, 0x4C, 0xCD, 0x21});
  ASSERT_FALSE(l.LoadOnly("C:\\TINY.COM", "").carry());
  const uint16_t child = d.dos().current_psp();
  EXPECT_EQ(d.mem().ReadFarPtr(l.Block() + exec_block::kEntry), FarPtr(child, 0x0100));
  // The zero word sits at FFFEh and the initial AX below it at FFFCh. Once a debugger has popped
  // AX, a near return takes the zero and lands on the INT 20h at PSP:0000h.
  EXPECT_EQ(d.mem().ReadFarPtr(l.Block() + exec_block::kStack), FarPtr(child, 0xFFFC));
  EXPECT_EQ(d.mem().ReadWord(FarPtr(child, 0xFFFE)), 0x0000);
  EXPECT_EQ(d.Peek(FarPtr(child, 0x0100), 4), (std::vector<uint8_t>{0xB4, 0x4C, 0xCD, 0x21}));
  const AllocResult largest = d.dos().arena().Largest();
  EXPECT_EQ(largest.largest, 0) << "a .COM takes all the memory there is";
  d.Int21(0x4C00);
  EXPECT_EQ(d.dos().current_psp(), d.root());
}

TEST(Loader, AnExeThatNeedsMoreThanThereIsFailsWithNoMemoryAndChangesNothing) {
  LoaderMachine l;
  DosMachine& d = *l.d;
  ExeShape e = SampleExe();
  // A000h paragraphs are 640 KiB, all of conventional memory, so the minimum cannot be met with
  // DOS itself resident.
  e.min_alloc = 0xA000;
  e.max_alloc = 0xFFFF;
  WriteFile(l.folder.path() / "BIG.EXE", MakeExe(e));
  const size_t blocks = d.Chain().size();
  Registers& r = l.LoadOnly("C:\\BIG.EXE", "");
  EXPECT_TRUE(r.carry());
  EXPECT_EQ(r.ax, error::kInsufficientMemory);
  // An unchanged count shows that no block taken during the failed load, such as one for the
  // environment, is left behind.
  EXPECT_EQ(d.Chain().size(), blocks);
  EXPECT_EQ(d.dos().current_psp(), d.root());
}

TEST(Loader, AnOverlayGoesWhereTheCallerSaysRelocatedByItsFactor) {
  LoaderMachine l;
  DosMachine& d = *l.d;
  WriteFile(l.folder.path() / "PART.OVL", MakeExe(SampleExe()));
  const uint16_t at = static_cast<uint16_t>(d.Scratch(0x400).segment() + 0x40);
  const FarPtr block = d.Scratch(0x200);
  d.mem().WriteWord(block + overlay_block::kSegment, at);
  // The factor differs from the load segment on purpose: the segment decides where the words lie
  // and the factor what is added to them. 0001h becomes 1235h and 0010h becomes 1244h.
  d.mem().WriteWord(block + overlay_block::kRelocation, 0x1234);
  const size_t blocks = d.Chain().size();
  d.PutPath("C:\\PART.OVL");
  d.r().es = block.segment();
  d.r().bx = block.offset();
  ASSERT_FALSE(d.Int21(0x4B03).carry());
  EXPECT_EQ(d.mem().ReadWord(FarPtr(at, 0x0010)), 0x1235);
  EXPECT_EQ(d.mem().ReadWord(FarPtr(static_cast<uint16_t>(at + 0x10), 0x0024)), 0x1244);
  EXPECT_EQ(d.Chain().size(), blocks) << "an overlay has no memory of its own";
  EXPECT_EQ(d.dos().current_psp(), d.root());
}

}  // namespace
}  // namespace pc::dos
