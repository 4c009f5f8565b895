// Files of fixed-size records, read and written through DOS handles with the data in PC
// memory. Reset opens an existing file with the run time's FileMode as the access mode
// (0 read, 1 write, 2 read and write); Rewrite creates or truncates one. Errors go to the
// I/O result: the DOS code, 100 for a short read, 101 for a short write, 103 for a file
// that is not open, 150 and up for a critical error the run time's handler answered.
#pragma once

#include <cstdint>
#include <string_view>

#include "pc/address.h"
#include "pc/runtime/dos_registers.h"
#include "pc/runtime/pstring.h"

namespace pc::runtime {

class Runtime;

enum class FileState : uint8_t { kClosed, kOpen };

class RecordFile {
 public:
  static constexpr uint16_t kDefaultRecordSize = 128;

  explicit RecordFile(Runtime& runtime, uint16_t record_size = kDefaultRecordSize);
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  FileState state = FileState::kClosed;
  uint16_t handle = 0;
  uint16_t record_size;
  PString name;

  void Assign(std::string_view file_name);
  // INT 21h 3Dh with AL = FileMode (an open file is closed first).
  void Reset();
  // INT 21h 3Ch with the normal attribute: a new or emptied file, open to read and write.
  void Rewrite();
  void Close();
  // INT 21h 41h on the assigned name.
  void Erase();

  // `count` records to or from `buffer` in one DOS call. Read and Write treat fewer
  // records than asked as an error (100, 101); ReadSome and WriteSome return how many
  // whole records went through and leave a short transfer unreported.
  void Read(FarPtr buffer, uint16_t count = 1);
  void Write(FarPtr buffer, uint16_t count = 1);
  uint16_t ReadSome(FarPtr buffer, uint16_t count);
  uint16_t WriteSome(FarPtr buffer, uint16_t count);

  // Positions and sizes in records.
  uint32_t FileSize();
  uint32_t FilePos();
  void Seek(uint32_t record);
  bool Eof();
  // Cuts the file at the current position.
  void Truncate();

 private:
  void Opened(const DosRegisters& out);
  bool CheckOpen();
  uint16_t ByteCount(uint16_t count) const;
  // INT 21h 42h; returns the new position, or nullopt-like 0 with the error recorded.
  bool SeekBytes(uint8_t origin, uint32_t offset, uint32_t& position);
  uint16_t Transfer(uint8_t function, FarPtr buffer, uint16_t count, bool& ok);

  Runtime& rt_;
};

}  // namespace pc::runtime
