/*
 * Keeps a drive's volume label as plain text in a file in the folder's root, and checks it on the
 * way in. The file has three states that reading and writing must agree on: absent means the
 * default label, empty means the label was deleted, and anything else is the label if it passes
 * LabelFromText.
 */
#include "pc/dos/fs_volume_label.h"

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>

#include "pc/dos/fs_file_table.h"

namespace pc::dos {

namespace {

constexpr char kBlank = ' ';
constexpr char kDot = '.';
// Room to tell an overlong file from a label.
constexpr size_t kReadLimit = kDirNameChars + 1;
constexpr char kDefaultPrefix[] = "DRIVE_";

DirName Blank() {
  DirName name;
  name.fill(kBlank);
  return name;
}

}  // namespace

bool IsLabelChar(char c) {
  // Has to come first: IsNameChar refuses blanks, which labels may hold.
  if (c == kBlank) return true;
  // strchr also finds the terminating null, so a zero byte is refused here.
  if (std::strchr("().&^", c) != nullptr) return false;
  return IsNameChar(c);
}

std::optional<DirName> LabelFromText(std::string_view text) {
  while (!text.empty() && text.back() == kBlank) text.remove_suffix(1);
  // Trailing blanks are gone before the length is tested, so padding does not count and a text of
  // blanks alone is no label.
  if (text.empty() || text.size() > kDirNameChars) return std::nullopt;
  DirName label = Blank();
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (!IsLabelChar(c)) return std::nullopt;
    label[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return label;
}

// Puts the dot after the eighth byte wherever the words fall: "GAMES DISK1" gives "GAMES DI.SK1".
// Blanks inside a part stay.
std::string LabelRecordName(const DirName& label) {
  auto trimmed = [](std::string part) {
    while (!part.empty() && part.back() == kBlank) part.pop_back();
    return part;
  };
  const std::string name = trimmed(std::string(label.begin(), label.begin() + kNameChars));
  const std::string ext = trimmed(std::string(label.begin() + kNameChars, label.end()));
  return ext.empty() ? name : name + kDot + ext;
}

std::optional<DirName> ReadFolderLabel(const HostFolder& folder, char letter) {
  const std::optional<DirName> by_default = LabelFromText(std::string(kDefaultPrefix) + letter);
  const std::optional<std::filesystem::path> root = folder.Root();
  if (!root) return by_default;
  const std::optional<HostFile> file = HostFile::Open(folder, *root / kVolumeLabelFile, O_RDONLY);
  if (!file) return by_default;
  std::array<uint8_t, kReadLimit> bytes{};
  const size_t got = file->ReadAt(0, bytes);
  if (got == 0) return std::nullopt;  // the label was deleted
  // Text that runs to a twelfth byte is too long and gives the default, and so does a line break
  // after the label.
  const std::optional<DirName> label =
      LabelFromText(std::string_view(reinterpret_cast<const char*>(bytes.data()), got));
  return label ? label : by_default;  // a file that holds no label is passed over
}

bool WriteFolderLabel(const HostFolder& folder, const std::optional<DirName>& label) {
  const std::optional<std::filesystem::path> root = folder.Root();
  if (!root) return false;
  std::optional<HostFile> file =
      HostFile::Open(folder, *root / kVolumeLabelFile, O_WRONLY | O_CREAT | O_TRUNC);
  if (!file) return false;
  // Truncating was enough: the empty file records the deletion, while removing it would bring the
  // default label back.
  if (!label) return true;
  std::string text(label->begin(), label->end());
  while (!text.empty() && text.back() == kBlank) text.pop_back();
  const auto* data = reinterpret_cast<const uint8_t*>(text.data());
  return file->WriteAt(0, std::span(data, text.size())) == text.size();
}

}  // namespace pc::dos
