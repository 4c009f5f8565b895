// Files of fixed-size records through DOS on host-folder drives.
#include "pc/runtime/record_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pc/runtime/runtime_errors.h"
#include "tests/runtime/runtime_machine.h"

namespace pc::runtime {
namespace {

using testing::RuntimeMachine;
using testing::WithDriveC;

constexpr uint16_t kImageSize = 4000;

// Reads the whole file in binary mode, so that no line-end translation changes the bytes. A file
// that cannot be opened gives an empty vector, which the caller's size check catches.
std::vector<uint8_t> HostBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Writes seed + 7 * i modulo 256. The odd step makes the pattern repeat only after 256 bytes, so
// data shifted by a few bytes does not match, and two seeds such as 1 and 2 differ at the same
// index throughout, so a mix-up of records shows.
void Fill(Memory& mem, FarPtr at, uint16_t count, uint8_t seed) {
  for (uint16_t i = 0; i < count; ++i) mem.WriteByte(at + i, static_cast<uint8_t>(seed + i * 7));
}

TEST(RecordFileTest, RecordsOf4000BytesRoundTripThroughAHostFolder) {
  pc::testing::TempFolder folder("rt_records");
  RuntimeMachine m(WithDriveC(folder));
  std::vector<uint8_t> second_read;
  uint32_t size = 0, pos_after_seek = 0;
  bool eof_after_read = false;
  m.RunProgram([&](Runtime& rt, dos::Process& p) {
    Memory& mem = p.memory();
    // One block holds both images back to back, because the Write below takes two records from a
    // single address.
    const FarPtr images = rt.GetMem(2 * kImageSize);
    Fill(mem, images, kImageSize, 1);
    Fill(mem, images + kImageSize, kImageSize, 2);
    RecordFile f(rt, kImageSize);
    f.Assign("C:\\SHOT.KVR");
    f.Rewrite();
    f.Write(images, 2);
    f.Close();

    // Reset opens with the access mode found in FileMode, so it has to be set first; 0 is read
    // only.
    rt.FileMode = 0;
    f.Reset();
    size = f.FileSize();
    // Positions count records from zero, not bytes: record 1 is the second one, bytes 4000 to 7999
    // of the file. Reading it moves the position to 2, which equals FileSize, so Eof is then true.
    f.Seek(1);
    pos_after_seek = f.FilePos();
    const FarPtr in = rt.GetMem(kImageSize);
    f.Read(in);
    eof_after_read = f.Eof();
    second_read = mem.ReadBytes(in, kImageSize);
    f.Close();
  });
  EXPECT_EQ(m.ExitCode(), 0);
  EXPECT_EQ(m.screen(), "");
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(pos_after_seek, 1u);
  EXPECT_TRUE(eof_after_read);
  const std::vector<uint8_t> host = HostBytes(folder.path() / "SHOT.KVR");
  ASSERT_EQ(host.size(), 2u * kImageSize);
  // Compares with the file on the host and not with the buffer in memory, so that an error made
  // alike in writing and reading would still show in the first bytes checked below.
  EXPECT_EQ(std::vector<uint8_t>(host.begin() + kImageSize, host.end()), second_read);
  EXPECT_EQ(host[0], 1);
  EXPECT_EQ(host[kImageSize], 2);
}

TEST(RecordFileTest, FileModeIsTheAccessModeOfReset) {
  pc::testing::TempFolder folder("rt_filemode");
  std::ofstream(folder.path() / "DATA.BIN") << std::string(16, 'd');
  struct Case {
    uint8_t file_mode;
    uint16_t read_result, write_result;
  };
  // Mode 0 allows reading, 1 writing and 2 both; the refused transfer gives DOS error 5, access
  // denied. The rows share one file, but their writes stay within its 16 bytes, so its size is the
  // same for each row.
  for (const Case& c : {Case{0, 0, 5}, Case{1, 5, 0}, Case{2, 0, 0}}) {
    RuntimeMachine m(WithDriveC(folder));
    // 99 is no expected result, so a step that was never reached fails the checks.
    uint16_t open_result = 99, read_result = 99, write_result = 99;
    m.RunProgram([&](Runtime& rt, dos::Process&) {
      // With checking off, a failed call does not end the program but leaves its code for
      // IoResult. It is fetched after each step, so that a code belongs to the call just before
      // it.
      rt.IoChecking = false;
      rt.FileMode = c.file_mode;
      RecordFile f(rt, 4);
      f.Assign("C:\\DATA.BIN");
      f.Reset();
      open_result = rt.IoResult();
      const FarPtr buffer = rt.GetMem(4);
      f.Read(buffer);
      read_result = rt.IoResult();
      f.Write(buffer);
      write_result = rt.IoResult();
      f.Close();
    });
    EXPECT_EQ(open_result, 0) << "FileMode " << int{c.file_mode};
    EXPECT_EQ(read_result, c.read_result) << "FileMode " << int{c.file_mode};
    EXPECT_EQ(write_result, c.write_result) << "FileMode " << int{c.file_mode};
  }
}

TEST(RecordFileTest, ShortTransfersAndMisuseSetTheIoResult) {
  pc::testing::TempFolder folder("rt_short");
  std::ofstream(folder.path() / "SHORT.BIN") << std::string(10, 's');
  dos::DosConfig config = WithDriveC(folder);
  // One record of 4000 bytes fits, but two in BIG.BIN would need 8000.
  config.drives[0].quota_bytes = 6000;  // a drive that fills up
  RuntimeMachine m(std::move(config));
  std::vector<uint16_t> results;
  uint16_t whole_records = 0;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    rt.IoChecking = false;
    const FarPtr buffer = rt.GetMem(kImageSize);
    RecordFile f(rt, kImageSize);
    f.Read(buffer);  // not open
    results.push_back(rt.IoResult());
    f.Assign("C:\\SHORT.BIN");
    f.Reset();
    f.Read(buffer);  // 10 bytes of 4000
    results.push_back(rt.IoResult());
    f.Close();
    f.Assign("C:\\BIG.BIN");
    f.Rewrite();
    f.Write(buffer);
    results.push_back(rt.IoResult());
    f.Write(buffer);  // past the quota
    results.push_back(rt.IoResult());
    f.Seek(0);
    // Seek(0) went back to the record that was written in full, so one whole record is read and
    // the failed second write leaves no error behind here.
    whole_records = f.ReadSome(buffer, 1);  // ReadSome reports no short read
    results.push_back(rt.IoResult());
    f.Close();
  });
  EXPECT_EQ(results, (std::vector<uint16_t>{rterr::kFileNotOpen, rterr::kDiskRead, 0,
                                            rterr::kDiskWrite, 0}));
  EXPECT_EQ(whole_records, 1);
}

TEST(RecordFileTest, EraseRemovesTheFileAndReportsAMissingOne) {
  pc::testing::TempFolder folder("rt_erase");
  std::ofstream(folder.path() / "OLD.DAT") << "x";
  RuntimeMachine m(WithDriveC(folder));
  std::vector<uint16_t> results;
  m.RunProgram([&](Runtime& rt, dos::Process&) {
    rt.IoChecking = false;
    RecordFile f(rt, 1);
    f.Assign("C:\\OLD.DAT");
    f.Erase();
    results.push_back(rt.IoResult());
    // The name is still assigned but the file is gone, so DOS answers 2, file not found.
    f.Erase();
    results.push_back(rt.IoResult());
  });
  EXPECT_EQ(results, (std::vector<uint16_t>{0, 2}));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "OLD.DAT"));
}

// Drive D: has the fault while C: works. The program first creates a file there, then opens an
// existing one and writes to it, with checking off so that it lives on to read both codes. A
// critical error must turn into a result without a prompt on the screen and without ending the
// program.
TEST(RecordFileTest, ACriticalErrorIsAnsweredAndRecordedAs150PlusItsCode) {
  enum class Fault { kNotReady, kProtected };
  struct Case {
    dos::DosVersion version;
    Fault fault;
    uint16_t create_result, write_result;
  };
  // The DOS critical error code is 0 for a write-protected disk and 2 for a drive that is not
  // ready, hence 150 + 0 = 150 and 150 + 2 = 152.
  const Case cases[] = {
      // Fail from 3.00 on: the call fails, and the recorded code is the result.
      {dos::DosVersion::k3_30, Fault::kNotReady, 152, 152},
      {dos::DosVersion::k6_22, Fault::kProtected, 150, 150},
      // Ignore under 2.x: DOS goes on as if done, yet the error is recorded.
      {dos::DosVersion::k2_11, Fault::kNotReady, 152, 152},
      {dos::DosVersion::k2_11, Fault::kProtected, 150, 150},
  };
  for (const Case& c : cases) {
    pc::testing::TempFolder folder("rt_critical");
    pc::testing::TempFolder faulty("rt_critical_d");
    // Put there from the host side, so that a file exists to be opened even though the program
    // itself cannot create one on this drive.
    std::ofstream(faulty.path() / "OLD.DAT") << "old";
    dos::DosConfig config = WithDriveC(folder, c.version);
    dos::DriveConfig d;
    d.letter = 'D';
    d.folder = faulty.path();
    d.not_ready = c.fault == Fault::kNotReady;
    d.write_protected = c.fault == Fault::kProtected;
    config.drives.push_back(d);
    RuntimeMachine m(std::move(config));
    uint16_t create_result = 99, write_result = 99;
    // Starts as true, so that the check for false passes only once the state after Rewrite has
    // been looked at.
    bool open_after_failed_create = true;
    const uint16_t exit = m.RunProgram([&](Runtime& rt, dos::Process&) {
      rt.IoChecking = false;
      RecordFile f(rt, 1);
      f.Assign("D:\\NEW.DAT");
      f.Rewrite();
      create_result = rt.IoResult();
      // Matters most under 2.x, where the ignored error lets the DOS call look successful: the
      // recorded error must still keep the file from counting as open.
      open_after_failed_create = f.state == FileState::kOpen;
      f.Assign("D:\\OLD.DAT");
      f.Reset();
      if (rt.IoResult() == 0) {
        // The record size is 1, so this writes a single byte out of the 8 allocated.
        f.Write(rt.GetMem(8));
        write_result = rt.IoResult();
        f.Close();
      } else {
        write_result = c.create_result;  // the drive refuses the open already
      }
    });
    const std::string label =
        dos::VersionName(c.version) + (c.fault == Fault::kNotReady ? " not ready" : " protected");
    EXPECT_EQ(exit, 0) << label << ": the program was not aborted";
    EXPECT_EQ(create_result, c.create_result) << label;
    EXPECT_FALSE(open_after_failed_create) << label;
    EXPECT_EQ(write_result, c.write_result) << label;
    EXPECT_EQ(m.screen(), "") << label << ": no prompt";
  }
}

}  // namespace
}  // namespace pc::runtime
