/*
 * Packs the state of a directory search into the record a DOS program holds, and reads it back to
 * go on. The record has room only for a small id, so the drive, directory and pattern stay in
 * SearchTable and the id leads back to them. The last name returned marks the place in the
 * listing, which relies on ListsBefore giving the same order each time.
 */
#include "pc/dos/fs_find.h"

#include <algorithm>
#include <limits>

#include "pc/dos/file_system.h"
#include "pc/dos/fs_volume_label.h"

namespace pc::dos {

namespace {

// Read-only and archive are left out, so those bits do not keep an entry from being listed.
constexpr uint8_t kSpecialAttributes = attr::kHidden | attr::kSystem | attr::kDirectory;

void PutWord(FindRecord& record, size_t offset, uint16_t value) {
  record[offset] = static_cast<uint8_t>(value);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

uint16_t GetWord(const FindRecord& record, size_t offset) {
  return static_cast<uint16_t>(record[offset] | (record[offset + 1] << 8));
}

void PutState(FindRecord& record, const RecordState& state) {
  record[find_record::kDrive] = static_cast<uint8_t>(state.drive + 1);
  std::copy(state.last_name.begin(), state.last_name.end(),
            record.begin() + find_record::kLastName);
  record[find_record::kSearchAttributes] = state.search_attributes;
  PutWord(record, find_record::kSearchId, state.search_id);
  record[find_record::kState] = static_cast<uint8_t>(state.state);
  PutWord(record, find_record::kSignature, find_record::kSignatureValue);
}

void PutFound(FindRecord& record, const FoundEntry& found) {
  record[find_record::kAttributes] = found.attributes;
  PutWord(record, find_record::kTime, found.stamp.time);
  PutWord(record, find_record::kDate, found.stamp.date);
  PutWord(record, find_record::kSize, static_cast<uint16_t>(found.size));
  PutWord(record, find_record::kSize + 2, static_cast<uint16_t>(found.size >> 16));
  const std::string name =
      found.attributes == attr::kVolume ? LabelRecordName(found.name) : DisplayName(found.name);
  // An updated record may still hold a longer name, so the field is cleared first. At most 12
  // characters are copied, which keeps the closing NUL.
  std::fill_n(record.begin() + find_record::kName, find_record::kNameBytes, 0);
  std::copy_n(name.begin(), std::min(name.size(), find_record::kNameBytes - 1),
              record.begin() + find_record::kName);
}

}  // namespace

bool SearchAccepts(uint8_t search_attributes, uint8_t entry_attributes) {
  // A search with 10h accepts a directory (10h) but not a hidden one (12h), since bit 02h remains
  // after masking.
  return (entry_attributes & kSpecialAttributes & ~search_attributes) == 0;
}

bool SearchesVolumeLabel(uint8_t search_attributes) {
  // Equality rather than a bit test: 18h, label and directory together, is an ordinary search.
  return search_attributes == attr::kVolume;
}

bool ListsBefore(const DirName& a, const DirName& b) {
  const bool a_dots = a[0] == '.';
  const bool b_dots = b[0] == '.';
  if (a_dots != b_dots) return a_dots;
  return a < b;
}

uint16_t SearchTable::Intern(const SearchKey& key) {
  if (const auto it = ids_.find(key); it != ids_.end()) return it->second;
  // Ids are indexes into keys_ and must fit the record's word, so 65536 searches (0 to 65535) is
  // the limit. Both containers are emptied together to keep ids and indexes in step.
  if (keys_.size() > std::numeric_limits<uint16_t>::max()) {
    ids_.clear();  // records of forgotten searches then find nothing more
    keys_.clear();
  }
  const auto id = static_cast<uint16_t>(keys_.size());
  keys_.push_back(key);
  ids_.emplace(key, id);
  return id;
}

const SearchKey* SearchTable::Get(uint16_t id) const {
  // The pointer holds only until the next Intern, which may move or clear the keys.
  return id < keys_.size() ? &keys_[id] : nullptr;
}

FindRecord MakeRecord(const RecordState& state, const FoundEntry& found) {
  // Starts from zeros so that the reserved bytes no field covers have a known value.
  FindRecord record{};
  UpdateRecord(record, state, found);
  return record;
}

void UpdateRecord(FindRecord& record, const RecordState& state, const FoundEntry& found) {
  PutState(record, state);
  PutFound(record, found);
}

std::optional<RecordState> ReadRecordState(const FindRecord& record) {
  // The record comes back from PC memory and may hold anything. Drive 0 is refused before the
  // subtraction below, which would turn it into 255.
  if (record[find_record::kDrive] == 0 ||
      GetWord(record, find_record::kSignature) != find_record::kSignatureValue) {
    return std::nullopt;
  }
  const uint8_t state = record[find_record::kState];
  // The byte is checked against both known states before it is cast to the enum.
  if (state != static_cast<uint8_t>(FindState::kEntries) &&
      state != static_cast<uint8_t>(FindState::kFinished)) {
    return std::nullopt;
  }
  RecordState result;
  result.drive = static_cast<uint8_t>(record[find_record::kDrive] - 1);
  std::copy_n(record.begin() + find_record::kLastName, kDirNameChars, result.last_name.begin());
  result.search_attributes = record[find_record::kSearchAttributes];
  result.search_id = GetWord(record, find_record::kSearchId);
  result.state = static_cast<FindState>(state);
  return result;
}

}  // namespace pc::dos
