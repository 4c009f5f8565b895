// Find first/next: the record kept in the program's DTA, which entries a search attribute
// accepts, the order entries are listed in, and the searches the records refer to.
// The record's reserved bytes hold a search id (drive, directory and pattern, kept here)
// and the name last returned, so a record can be copied anywhere in PC memory and go on
// from there, even after files of the directory were deleted.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "pc/dos/fs_dos_time.h"
#include "pc/dos/fs_names.h"

namespace pc::dos {

namespace find_record {
// Reserved part (ours).
inline constexpr size_t kDrive = 0x00;     // drive + 1; 0 in a record that is none of ours
inline constexpr size_t kLastName = 0x01;  // 11 bytes, directory form
inline constexpr size_t kSearchAttributes = 0x0C;
inline constexpr size_t kSearchId = 0x0D;  // word
inline constexpr size_t kState = 0x0F;
inline constexpr size_t kSignature = 0x10;  // word
// The found entry, where DOS puts it.
inline constexpr size_t kAttributes = 0x15;
inline constexpr size_t kTime = 0x16;
inline constexpr size_t kDate = 0x18;
inline constexpr size_t kSize = 0x1A;
inline constexpr size_t kName = 0x1E;  // "NAME.EXT", NUL-terminated, 13 bytes
inline constexpr size_t kNameBytes = 13;
inline constexpr uint16_t kSignatureValue = 0xF5D1;
}  // namespace find_record

// What a search goes on with.
enum class FindState : uint8_t {
  kEntries = 1,   // directory entries after the last name
  kFinished = 2,  // a device or volume label was the one answer
};

struct FoundEntry {
  DirName name{};
  uint8_t attributes = 0;
  DosStamp stamp;
  uint32_t size = 0;
};

// DOS lists plain files always; hidden, system and directory entries only when the search
// attribute asks for them. The volume label is searched for by its bit alone.
bool SearchAccepts(uint8_t search_attributes, uint8_t entry_attributes);
bool SearchesVolumeLabel(uint8_t search_attributes);

// "." and ".." first, then by name.
bool ListsBefore(const DirName& a, const DirName& b);

struct SearchKey {
  uint8_t drive = 0;
  std::vector<DirName> dirs;
  DirName pattern{};
  auto operator<=>(const SearchKey&) const = default;
};

// The searches records refer to, each kept once however often it is started.
class SearchTable {
 public:
  uint16_t Intern(const SearchKey& key);
  const SearchKey* Get(uint16_t id) const;

 private:
  std::map<SearchKey, uint16_t> ids_;
  std::vector<SearchKey> keys_;
};

struct RecordState {
  uint8_t drive = 0;
  DirName last_name{};
  uint8_t search_attributes = 0;
  uint16_t search_id = 0;
  FindState state = FindState::kEntries;
};

FindRecord MakeRecord(const RecordState& state, const FoundEntry& found);
void UpdateRecord(FindRecord& record, const RecordState& state, const FoundEntry& found);
// The state a record carries; absent when it holds none of ours.
std::optional<RecordState> ReadRecordState(const FindRecord& record);

}  // namespace pc::dos
