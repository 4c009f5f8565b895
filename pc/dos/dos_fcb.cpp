// The FCB file functions (0Fh-17h, 21h-24h, 27h, 28h) and the name parser (29h), over the
// same drives as the handle functions. An FCB names its file by drive and blank-padded
// 8.3 name; once opened, DOS's reserved bytes in it hold the system file table entry and
// a check word, so a stale or copied FCB is told from a live one. Records are counted by
// block (128 records) and record within it, or by the random record number.
#include <algorithm>
#include <array>
#include <cctype>

#include "pc/dos/dos.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/dos_internal.h"
#include "pc/dos/fs_find.h"
#include "pc/dos/fs_names.h"

namespace pc::dos {

namespace {

// Lets programs work on files through a control block in their own memory instead of a handle.
// ServeFcb finds the block with FcbAt, then serves the call or passes it to ServeFcbDirectory or
// ServeVolumeLabelFcb. On opening, FcbOpened writes the table entry and check word into the block
// and its owner into fcb_files_; reads, writes and close must then pass FcbFile. FcbTransfer moves
// records to or from the process's DTA, and its caller keeps the position in the block up to date.
// ServeParseName stands apart and only prepares a block.
constexpr uint8_t kReadWrite = 0x02;
constexpr uint8_t kRead = 0x00;
// Stored low byte first, so the bytes lie in memory as 46h 43h, which reads "FC".
constexpr uint16_t kCheckWord = 0x4346;  // "FC"
constexpr uint16_t kSftByte = 0;
constexpr uint16_t kCheckAt = 2;
constexpr uint8_t kWild = '?';
constexpr uint8_t kBlank = ' ';
constexpr uint32_t kSmallRecordLimit = 64;  // below it the random record has four bytes

// Function 29h's AL.
constexpr uint8_t kSkipSeparators = 0x01;
// The three keep bits matter only when the text lacks that part: the FCB's old value then stays
// instead of being overwritten with a default.
constexpr uint8_t kKeepDrive = 0x02;
constexpr uint8_t kKeepName = 0x04;
constexpr uint8_t kKeepExtension = 0x08;
constexpr uint8_t kParsedPlain = 0x00;
constexpr uint8_t kParsedWild = 0x01;
constexpr uint8_t kParsedBadDrive = 0xFF;

bool IsSeparator(uint8_t c) {
  return c == ':' || c == '.' || c == ';' || c == ',' || c == '=' || c == '+' || c == ' ' ||
         c == '\t';
}

// The test below 21h takes in the blank, the control characters and the zero that ends a string,
// so a scan stops there at the latest. '*' and '?' are not listed and count as part of a name.
bool EndsName(uint8_t c) {
  return c < 0x21 || c == '.' || c == '"' || c == '/' || c == '\\' || c == '[' || c == ']' ||
         c == ':' || c == '|' || c == '<' || c == '>' || c == '+' || c == '=' || c == ';' ||
         c == ',';
}

// "NAME    EXT" -> "NAME.EXT" (wildcards kept).
std::string DottedName(const std::array<uint8_t, fcb::kNameBytes>& name) {
  std::string out;
  // The first blank ends each part, so "README  TXT" gives README.TXT, and a blank extension gives
  // no dot at all.
  for (size_t i = 0; i < 8 && name[i] != kBlank; ++i) out.push_back(static_cast<char>(name[i]));
  std::string ext;
  for (size_t i = 8; i < fcb::kNameBytes && name[i] != kBlank; ++i) {
    ext.push_back(static_cast<char>(name[i]));
  }
  if (!ext.empty()) out += "." + ext;
  return out;
}

}  // namespace

// A plain FCB starts with its drive number, an extended one with a flag byte. Stepping over the
// header here lets the other methods use the same offsets for both kinds.
Dos::FcbRef Dos::FcbAt(FarPtr at) {
  Memory& mem = m_.memory();
  if (mem.ReadByte(at) == fcb::kExtendedFlag) {
    return {at + fcb::kExtendedHeader, mem.ReadByte(at + fcb::kExtendedAttribute), true};
  }
  return {at, 0, false};
}

// The offset picks the name: the FCB's own, or for a rename the second one. Upper case is applied
// here, so callers can compare and build paths without converting again.
std::array<uint8_t, fcb::kNameBytes> Dos::FcbName(FarPtr f, uint16_t offset) {
  std::array<uint8_t, fcb::kNameBytes> name{};
  m_.memory().ReadBlock(f + offset, name);
  for (uint8_t& c : name) c = static_cast<uint8_t>(std::toupper(c));
  return name;
}

// The FCB counts drives from 1 and uses 0 for the current one, while the result counts from 0: a 3
// in the FCB gives 2, drive C.
uint8_t Dos::FcbDrive(FarPtr f) {
  const uint8_t d = m_.memory().ReadByte(f + fcb::kDrive);
  return d == 0 ? files_->current_drive() : static_cast<uint8_t>(d - 1);
}

// An FCB has no room for a directory, so the path is a drive and a name such as C:README.TXT,
// which DOS takes relative to that drive's current directory.
std::string Dos::FcbPath(FarPtr f) {
  return std::string(1, static_cast<char>('A' + FcbDrive(f))) + ":" +
         DottedName(FcbName(f, fcb::kName));
}

// Three things must hold: the check word is in place, the entry was opened through an FCB, and it
// is still open. The block lies in the program's memory, so its bytes alone prove little.
std::optional<uint16_t> Dos::FcbFile(FarPtr f) {
  Memory& mem = m_.memory();
  const uint8_t sft = mem.ReadByte(f + fcb::kReserved + kSftByte);
  if (mem.ReadWord(f + fcb::kReserved + kCheckAt) != kCheckWord) return std::nullopt;
  const auto it = fcb_files_.find(sft);
  if (it == fcb_files_.end() || !files_->IsOpen(sft)) return std::nullopt;
  return sft;
}

// Zero is replaced by the default, so the result is never zero and callers can divide by it.
uint16_t Dos::FcbRecordSize(FarPtr f) {
  const uint16_t size = m_.memory().ReadWord(f + fcb::kRecordSize);
  return size == 0 ? fcb::kDefaultRecordSize : size;
}

// With records of 64 bytes or more only three bytes belong to the number, and the mask drops
// whatever the program keeps in the fourth.
uint32_t Dos::FcbRandomRecord(FarPtr f) {
  const uint32_t value = m_.memory().ReadFarPtr(f + fcb::kRandomRecord).ToDword();
  return FcbRecordSize(f) >= kSmallRecordLimit ? (value & 0x00FFFFFF) : value;
}

// Writes as many bytes as FcbRandomRecord uses, so with large records the program's fourth byte
// survives. The record size must be settled before this is called.
void Dos::SetFcbRandomRecord(FarPtr f, uint32_t record) {
  Memory& mem = m_.memory();
  if (FcbRecordSize(f) >= kSmallRecordLimit) {
    mem.WriteWord(f + fcb::kRandomRecord, static_cast<uint16_t>(record));
    mem.WriteByte(f + fcb::kRandomRecord + 2, static_cast<uint8_t>(record >> 16));
  } else {
    mem.WriteFarPtr(f + fcb::kRandomRecord, FarPtr::FromDword(record));
  }
}

// Block 2, record 5 is record 2 * 128 + 5 = 261 of the file; SetFcbSequentialRecord splits 261
// back into 2 and 5.
uint32_t Dos::FcbSequentialRecord(FarPtr f) {
  Memory& mem = m_.memory();
  return uint32_t{mem.ReadWord(f + fcb::kCurrentBlock)} * fcb::kRecordsPerBlock +
         mem.ReadByte(f + fcb::kCurrentRecord);
}

void Dos::SetFcbSequentialRecord(FarPtr f, uint32_t record) {
  Memory& mem = m_.memory();
  mem.WriteWord(f + fcb::kCurrentBlock, static_cast<uint16_t>(record / fcb::kRecordsPerBlock));
  mem.WriteByte(f + fcb::kCurrentRecord, static_cast<uint8_t>(record % fcb::kRecordsPerBlock));
}

// Measures by seeking to the end, so the position has to be read first and put back afterwards. If
// the end cannot be found the size counts as 0.
uint32_t Dos::FileSizeOf(uint16_t sft) {
  const auto here = files_->Seek(sft, 0, seek::kFromCurrent);
  const auto end = files_->Seek(sft, 0, seek::kFromEnd);
  if (here.ok()) files_->Seek(sft, static_cast<int32_t>(here.value), seek::kFromStart);
  return end.ok() ? end.value : 0;
}

void Dos::FcbOpened(FarPtr f, uint16_t sft) {
  Memory& mem = m_.memory();
  // The owner is noted so that CloseFcbFilesOf can find the file by its PSP.
  fcb_files_[sft] = processes_.current_psp;
  if (mem.ReadByte(f + fcb::kDrive) == 0) {
    // The current drive is written out as a number, so the FCB keeps naming the same file when the
    // program later changes drives.
    mem.WriteByte(f + fcb::kDrive, static_cast<uint8_t>(files_->current_drive() + 1));
  }
  mem.WriteWord(f + fcb::kCurrentBlock, 0);
  // Opening overwrites the record size, so a program that wants another one has to set it after
  // the open. The current record within the block is not written here.
  mem.WriteWord(f + fcb::kRecordSize, fcb::kDefaultRecordSize);
  mem.WriteFarPtr(f + fcb::kFileSize, FarPtr::FromDword(FileSizeOf(sft)));
  const auto stamp = files_->GetStamp(sft);
  mem.WriteWord(f + fcb::kDate, stamp.ok() ? stamp.value.date : 0);
  mem.WriteWord(f + fcb::kTime, stamp.ok() ? stamp.value.time : 0);
  mem.WriteByte(f + fcb::kReserved + kSftByte, static_cast<uint8_t>(sft));
  mem.WriteWord(f + fcb::kReserved + kCheckAt, kCheckWord);
}

// Closes what one process opened through FCBs. erase hands back the next position, so the iterator
// is advanced by hand only for entries that are kept.
void Dos::CloseFcbFilesOf(uint16_t psp) {
  for (auto it = fcb_files_.begin(); it != fcb_files_.end();) {
    if (it->second != psp) {
      ++it;
      continue;
    }
    if (files_->IsOpen(it->first)) handles_.Release(it->first);
    it = fcb_files_.erase(it);
  }
}

// One record between the file and the DTA; the answer AL gets.
uint8_t Dos::FcbTransfer(FarPtr f, uint16_t sft, uint32_t record, bool write, uint16_t count,
                         uint16_t& done) {
  Memory& mem = m_.memory();
  const uint16_t size = FcbRecordSize(f);
  done = 0;
  // Computed in 32 bits, as 200 records of 512 bytes are 102400, more than a word holds.
  const uint32_t bytes = uint32_t{size} * count;
  // The records must end within the DTA's segment: 128 bytes at offset FF80h just fit, at FF81h
  // they do not. Nothing has moved yet and done is 0, so the caller's position stays.
  if (uint32_t{processes_.dta.offset()} + bytes > 0x10000) return fcb::kSegmentWrap;
  if (files_->KindOf(sft) == DeviceKind::kCon) {
    // CON opened through an FCB: records go through the console as a handle's would.
    const uint16_t n = static_cast<uint16_t>(bytes);
    const uint16_t moved = write ? console_.WriteCon(processes_.dta, n, false)
                                 : console_.ReadCon(processes_.dta, n, false);
    done = static_cast<uint16_t>(moved / size);
    return moved == n ? fcb::kOk : (write ? fcb::kEndOfFile : fcb::kPartialRecord);
  }
  bool ignored = false;
  // The position is worked out from the record number on each transfer, so the file pointer need
  // not survive between calls.
  files_->Seek(sft, static_cast<int32_t>(record * size), seek::kFromStart);
  std::vector<uint8_t> data(bytes);
  if (write) {
    mem.ReadBlock(processes_.dta, data);
    uint16_t wrote = 0;
    const FsStatus s = WithCriticalErrors(
        [&] {
          const auto got = files_->Write(sft, data);
          wrote = got.value;
          return got.status;
        },
        ignored);
    if (!s.ok()) return fcb::kEndOfFile;
    // done stays 0 here; ServeFcb sees the zero count and reads the file's size afresh into the
    // FCB.
    if (bytes == 0) return fcb::kOk;  // a block write of no records sets the file's size
    done = static_cast<uint16_t>(wrote / size);
    const uint32_t end = record * size + wrote;
    // The size in the FCB only grows here: with 1000 bytes on file, rewriting record 2 of 128
    // bytes ends at 384 and leaves 1000 in place.
    if (end > mem.ReadFarPtr(f + fcb::kFileSize).ToDword()) {
      mem.WriteFarPtr(f + fcb::kFileSize, FarPtr::FromDword(end));
    }
    handles_.Info(sft).written = true;
    return wrote == bytes ? fcb::kOk : fcb::kEndOfFile;
  }
  uint16_t got_bytes = 0;
  const FsStatus s = WithCriticalErrors(
      [&] {
        const auto got = files_->Read(sft, data);
        got_bytes = got.value;
        return got.status;
      },
      ignored);
  if (!s.ok() || got_bytes == 0) return fcb::kEndOfFile;
  // A record cut short by the end of the file is filled up with zeros. Asked for 3 records of 128
  // bytes with 300 left, the read finds 2 whole ones and 44 bytes, so done is 3 and the last 84
  // bytes are zero.
  std::fill(data.begin() + got_bytes, data.end(), 0);
  const uint16_t whole = static_cast<uint16_t>(got_bytes / size);
  const bool partial = got_bytes % size != 0;
  done = static_cast<uint16_t>(whole + (partial ? 1 : 0));
  // Only the records counted in done are copied, so the rest of the DTA keeps its contents.
  mem.WriteBlock(processes_.dta, std::span(data.data(), uint32_t{done} * size));
  // Fewer records than asked for, with the last one whole, means the file ended on a record
  // boundary: 256 bytes of a wanted 384 give done 2 and kEndOfFile.
  return partial ? fcb::kPartialRecord : (done == count ? fcb::kOk : fcb::kEndOfFile);
}

void Dos::ServeFcb(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const FcbRef ref = FcbAt(FarPtr(r.ds, r.dx));
  const FarPtr f = ref.fcb;
  bool ignored = false;
  auto answer = [&](uint8_t al) { r.set_al(al); };
  // Only create and delete treat the volume attribute specially; a search for a label takes the
  // ordinary way through ServeFcbDirectory.
  if (ref.extended && (ref.attribute & attr::kVolume) &&
      (c.function == fn::kFcbCreate || c.function == fn::kFcbDelete)) {
    return ServeVolumeLabelFcb(c, ref);
  }
  switch (c.function) {
    case fn::kFcbOpen:
    case fn::kFcbCreate: {
      const std::string path = FcbPath(f);
      const bool create = c.function == fn::kFcbCreate;
      uint16_t sft = 0;
      FsStatus s = WithCriticalErrors(
          [&] {
            auto got =
                create ? files_->Create(path, ref.attribute) : files_->Open(path, kReadWrite);
            if (!create && got.status.error == error::kAccessDenied) {
              got = files_->Open(path, kRead);  // a read-only file opens for reading
            }
            sft = got.value;
            return got.status;
          },
          ignored);
      // An ignored critical error counts as a failure too, since it leaves no opened file to put
      // into the FCB.
      if (!s.ok() || ignored) {
        SetLastError(s.ok() ? error::kFileNotFound : s.error);
        return answer(fcb::kFailed);
      }
      // The last value is the one function 6Ch takes from its no-inherit bit; files opened through
      // an FCB always set it.
      handles_.SetInfo(sft, OpenFileInfo{FcbDrive(f), false, false, true});
      FcbOpened(f, sft);
      return answer(fcb::kOk);
    }
    case fn::kFcbClose: {
      const auto sft = FcbFile(f);
      if (!sft) return answer(fcb::kFailed);
      fcb_files_.erase(*sft);
      handles_.Release(*sft);
      // Clearing the check word keeps this FCB from passing FcbFile again if its table entry is
      // later given to another file.
      mem.WriteWord(f + fcb::kReserved + kCheckAt, 0);
      return answer(fcb::kOk);
    }
    case fn::kFcbRead:
    case fn::kFcbWrite: {
      const auto sft = FcbFile(f);
      if (!sft) return answer(c.function == fn::kFcbRead ? fcb::kEndOfFile : fcb::kFailed);
      const uint32_t record = FcbSequentialRecord(f);
      uint16_t done = 0;
      const uint8_t al = FcbTransfer(f, *sft, record, c.function == fn::kFcbWrite, 1, done);
      // A partial record counts as done and moves the position on; at the end of the file or after
      // a failure it stays, so the same record can be tried again.
      if (done != 0) SetFcbSequentialRecord(f, record + 1);
      return answer(al);
    }
    case fn::kFcbRandomRead:
    case fn::kFcbRandomWrite: {
      const auto sft = FcbFile(f);
      if (!sft) return answer(c.function == fn::kFcbRandomRead ? fcb::kEndOfFile : fcb::kFailed);
      const uint32_t record = FcbRandomRecord(f);
      // Random access sets the sequential position to the same record and does not advance it, so
      // a sequential read that follows gets this record again.
      SetFcbSequentialRecord(f, record);
      uint16_t done = 0;
      return answer(FcbTransfer(f, *sft, record, c.function == fn::kFcbRandomWrite, 1, done));
    }
    case fn::kFcbBlockRead:
    case fn::kFcbBlockWrite: {
      const auto sft = FcbFile(f);
      if (!sft) {
        r.cx = 0;
        return answer(c.function == fn::kFcbBlockRead ? fcb::kEndOfFile : fcb::kFailed);
      }
      const uint32_t record = FcbRandomRecord(f);
      uint16_t done = 0;
      const uint8_t al = FcbTransfer(f, *sft, record, c.function == fn::kFcbBlockWrite, r.cx, done);
      // Both positions move past what was really transferred. From record 10 with CX = 5 and a
      // file that ends after record 12, done is 3, the next record is 13 and CX returns 3.
      SetFcbRandomRecord(f, record + done);
      SetFcbSequentialRecord(f, record + done);
      // CX still holds the count asked for, so this test has to come before done is stored there.
      if (c.function == fn::kFcbBlockWrite && r.cx == 0) {
        mem.WriteFarPtr(f + fcb::kFileSize, FarPtr::FromDword(FileSizeOf(*sft)));
      }
      r.cx = done;
      return answer(al);
    }
    case fn::kFcbFileSize: {
      uint16_t sft = 0;
      const FsStatus s = WithCriticalErrors(
          [&] {
            const auto got = files_->Open(FcbPath(f), kRead);
            sft = got.value;
            return got.status;
          },
          ignored);
      if (!s.ok() || ignored) return answer(fcb::kFailed);
      const uint32_t size = FileSizeOf(sft);
      files_->Close(sft);
      const uint16_t record = FcbRecordSize(f);
      // Rounds up, so a partial last record counts: 300 bytes in records of 128 give (300 + 127) /
      // 128 = 3.
      SetFcbRandomRecord(f, (size + record - 1) / record);
      return answer(fcb::kOk);
    }
    case fn::kFcbSetRandom:
      // This call has no result code, so AL goes back unchanged.
      SetFcbRandomRecord(f, FcbSequentialRecord(f));
      return;
    case fn::kFcbDelete:
    case fn::kFcbRename:
    case fn::kFcbFindFirst:
    case fn::kFcbFindNext:
      return ServeFcbDirectory(c, ref);
    default:
      Unknown(c);
  }
}

// Delete, rename and the searches: each goes through the matching directory entries.
void Dos::ServeFcbDirectory(DosCall& c, const FcbRef& ref) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const FarPtr f = ref.fcb;
  bool ignored = false;
  // A plain FCB has no attribute byte, so its search asks for attribute 0, which leaves out
  // hidden, system and directory entries.
  const uint8_t attributes = ref.extended ? ref.attribute : 0;
  auto answer = [&](uint8_t al) { r.set_al(al); };

  FindRecord record{};
  FsStatus s;
  if (c.function == fn::kFcbFindNext) {
    // The search goes on from the state kept in the FCB itself, so a program can run several
    // searches side by side, each with its own FCB.
    mem.ReadBlock(f + fcb::kSearchState, std::span(record.data(), find_record::kAttributes));
    s = WithCriticalErrors([&] { return files_->FindNext(record); }, ignored);
  } else {
    s = WithCriticalErrors(
        [&] {
          const auto got = files_->FindFirst(FcbPath(f), attributes);
          record = got.value;
          return got.status;
        },
        ignored);
  }
  if (!s.ok() || ignored) {
    SetLastError(s.ok() ? error::kNoMoreFiles : s.error);
    return answer(fcb::kFailed);
  }
  auto found_name = [&] {
    std::string name;
    for (size_t i = find_record::kName; i < find_record::kName + find_record::kNameBytes; ++i) {
      if (record[i] == 0) break;
      name.push_back(static_cast<char>(record[i]));
    }
    return name;
  };
  const std::string dir = std::string(1, static_cast<char>('A' + FcbDrive(f))) + ":";

  if (c.function == fn::kFcbFindFirst || c.function == fn::kFcbFindNext) {
    // Saved after every hit, as the next call starts from here; the name and the other results
    // behind it are not part of the state.
    mem.WriteBlock(f + fcb::kSearchState, std::span(record.data(), find_record::kAttributes));
    // The DTA gets an unopened FCB of the entry: drive byte, then the directory entry.
    FarPtr out = processes_.dta;
    if (ref.extended) {
      std::array<uint8_t, fcb::kExtendedHeader> header{};
      header[0] = fcb::kExtendedFlag;
      header[fcb::kExtendedAttribute] = record[find_record::kAttributes];
      mem.WriteBlock(out, header);
      out = out + fcb::kExtendedHeader;
    }
    std::array<uint8_t, 1 + fcb::kEntryBytes> entry{};
    entry[0] = static_cast<uint8_t>(FcbDrive(f) + 1);
    std::fill(entry.begin() + 1, entry.begin() + 1 + fcb::kNameBytes, kBlank);
    const std::string name = found_name();
    const size_t dot = name.find('.');
    const std::string base = name.substr(0, dot);
    const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
    // These two names consist of dots, so splitting them at the first dot would lose one; they are
    // copied as they are.
    if (name == "." || name == "..") {
      std::copy(name.begin(), name.end(), entry.begin() + 1);
    } else {
      std::copy(base.begin(), base.end(), entry.begin() + 1);
      std::copy(ext.begin(), ext.end(), entry.begin() + 1 + 8);
    }
    entry[1 + fcb::kEntryAttribute] = record[find_record::kAttributes];
    // Four bytes take the time and the date that follows it in one go.
    std::copy_n(record.begin() + find_record::kTime, 4, entry.begin() + 1 + fcb::kEntryTime);
    std::copy_n(record.begin() + find_record::kSize, 4, entry.begin() + 1 + fcb::kEntrySize);
    mem.WriteBlock(out, entry);
    return answer(fcb::kOk);
  }

  // Delete or rename every match; the first failure ends it.
  const std::array<uint8_t, fcb::kNameBytes> new_pattern = FcbName(f, fcb::kNewName);
  bool any = false;
  for (;;) {
    const std::string name = found_name();
    FsStatus done;
    if (c.function == fn::kFcbDelete) {
      done = WithCriticalErrors([&] { return files_->Delete(dir + name); }, ignored);
    } else {
      // '?' in the new name keeps the old name's character there.
      std::array<uint8_t, fcb::kNameBytes> old{};
      std::fill(old.begin(), old.end(), kBlank);
      const size_t dot = name.find('.');
      const std::string base = name.substr(0, dot);
      const std::string ext = dot == std::string::npos ? "" : name.substr(dot + 1);
      std::copy(base.begin(), base.end(), old.begin());
      std::copy(ext.begin(), ext.end(), old.begin() + 8);
      std::array<uint8_t, fcb::kNameBytes> renamed = new_pattern;
      for (size_t i = 0; i < renamed.size(); ++i) {
        if (renamed[i] == kWild) renamed[i] = old[i];
      }
      done = WithCriticalErrors(
          [&] { return files_->Rename(dir + name, dir + DottedName(renamed)); }, ignored);
    }
    // Files already deleted or renamed stay so; there is no way back for them.
    if (!done.ok() || ignored) {
      SetLastError(done.ok() ? error::kAccessDenied : done.error);
      return answer(fcb::kFailed);
    }
    any = true;
    if (!files_->FindNext(record).ok()) break;
  }
  answer(any ? fcb::kOk : fcb::kFailed);
}

// An extended FCB with the volume attribute: create (16h) gives a drive without a label
// the FCB's 11 name bytes as its label, delete (13h) removes the label its pattern matches.
void Dos::ServeVolumeLabelFcb(DosCall& c, const FcbRef& ref) {
  const uint8_t drive = FcbDrive(ref.fcb);
  const std::array<uint8_t, fcb::kNameBytes> bytes = FcbName(ref.fcb, fcb::kName);
  DirName name{};
  std::copy(bytes.begin(), bytes.end(), name.begin());
  auto failed = [&](uint8_t error) {
    SetLastError(error);
    c.r.set_al(fcb::kFailed);
  };
  bool ignored = false;
  std::string current;
  FsStatus s = WithCriticalErrors(
      [&] {
        auto got = files_->VolumeLabel(drive);
        current = got.value;
        return got.status;
      },
      ignored);
  if (!s.ok() || ignored) return failed(s.ok() ? error::kAccessDenied : s.error);
  std::string label;
  if (c.function == fn::kFcbCreate) {
    // A label is never replaced: the program has to delete the old one first.
    if (!current.empty()) return failed(error::kAccessDenied);
    label.assign(name.begin(), name.end());
    while (!label.empty() && label.back() == ' ') label.pop_back();
    // An empty label is what the delete branch hands to SetVolumeLabel, so an all-blank name must
    // not get that far.
    if (label.empty()) return failed(error::kAccessDenied);
  } else {
    DirName shown{};
    shown.fill(' ');
    std::copy_n(current.begin(), std::min(current.size(), shown.size()), shown.begin());
    if (current.empty() || !MatchesPattern(name, shown)) return failed(error::kFileNotFound);
  }
  s = WithCriticalErrors([&] { return files_->SetVolumeLabel(drive, label); }, ignored);
  if (!s.ok() || ignored) return failed(s.ok() ? error::kAccessDenied : s.error);
  c.r.set_al(fcb::kOk);
}

// 29h: DS:SI is moved past what was parsed; ES:DI gets an unopened FCB.
void Dos::ServeParseName(DosCall& c) {
  Registers& r = c.r;
  Memory& mem = m_.memory();
  const uint8_t flags = r.al();
  const FarPtr out(r.es, r.di);
  uint16_t si = r.si;
  // Reads at the current si each time, so it follows the parse as si moves, and si wraps within
  // the segment.
  auto peek = [&] { return mem.ReadByte(FarPtr(r.ds, si)); };
  if (flags & kSkipSeparators) {
    while (IsSeparator(peek())) ++si;
  } else {
    while (peek() == ' ' || peek() == '\t') ++si;
  }
  uint8_t result = kParsedPlain;
  uint8_t drive = 0;
  // A letter is a drive only if a colon follows; otherwise it is left in place as the start of the
  // name.
  if (std::isalpha(peek()) && mem.ReadByte(FarPtr(r.ds, static_cast<uint16_t>(si + 1))) == ':') {
    drive = static_cast<uint8_t>(std::toupper(peek()) - 'A' + 1);
    // A drive that does not exist does not stop the parse: SI still moves on and the name is still
    // filled in.
    if (!files_->DriveExists(static_cast<uint8_t>(drive - 1))) result = kParsedBadDrive;
    si = static_cast<uint16_t>(si + 2);
  }
  if (drive != 0 || !(flags & kKeepDrive)) mem.WriteByte(out + fcb::kDrive, drive);
  auto field = [&](uint16_t at, uint8_t length, bool keep) {
    std::vector<uint8_t> text(length, kBlank);
    bool given = false;
    for (uint8_t k = 0; !EndsName(peek());) {
      const uint8_t ch = peek();
      ++si;
      given = true;
      if (k >= length) continue;
      if (ch == '*') {
        while (k < length) text[k++] = kWild;
        continue;
      }
      text[k++] = static_cast<uint8_t>(std::toupper(ch));
    }
    // The keep bit applies only if no character was given; without it an empty part is written as
    // blanks.
    if (!given && keep) return;
    for (uint8_t k = 0; k < length; ++k) {
      mem.WriteByte(out + static_cast<uint16_t>(at + k), text[k]);
      // A bad drive outranks wildcards in AL, so an earlier kParsedBadDrive is not overwritten.
      if (text[k] == kWild && result != kParsedBadDrive) result = kParsedWild;
    }
  };
  field(fcb::kName, 8, flags & kKeepName);
  // A dot with nothing after it still calls field, which then blanks the extension or keeps it as
  // the flag says.
  if (peek() == '.') {
    ++si;
    field(fcb::kExtension, 3, flags & kKeepExtension);
  } else if (!(flags & kKeepExtension)) {
    for (uint16_t k = 0; k < 3; ++k)
      mem.WriteByte(out + static_cast<uint16_t>(fcb::kExtension + k), kBlank);
  }
  r.si = si;
  r.set_al(result);
}

}  // namespace pc::dos
