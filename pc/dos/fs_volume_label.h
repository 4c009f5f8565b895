// Volume labels of the drives on host folders. A folder keeps its drive's label in a
// hidden file of its root, ".volume-label": the label's characters (at most 11, code page
// 437), or nothing for a drive whose label was deleted. A folder without the file is
// labelled DRIVE_C (after its letter), as it always was. Names starting with a dot are
// hidden from DOS, so the file never shows in a listing.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pc/dos/fs_host_folder.h"
#include "pc/dos/fs_names.h"

namespace pc::dos {

// Whether a character may stand in a volume label: a name character or a blank; the
// punctuation that separates names (". , ; : + = [ ] ( ) & ^" and the rest) may not.
bool IsLabelChar(char c);

// A label as typed ("my disk") in directory form ("MY DISK    "), upper case; nullopt
// when it is empty after its trailing blanks, longer than 11 characters or has a character
// a label may not have.
std::optional<DirName> LabelFromText(std::string_view text);

// The label as find first reports it: the first 8 characters and, when there are more, a
// dot and the rest ("HELLO WO.RLD"); blanks inside are kept, blanks at the end dropped.
std::string LabelRecordName(const DirName& label);

// The label of a folder's drive (`letter` A to Y), nullopt for none; what the file holds
// when it holds a label, else the drive's label by default.
std::optional<DirName> ReadFolderLabel(const HostFolder& folder, char letter);

// Keeps a new label (nullopt: none) in the folder; false when the host refuses.
bool WriteFolderLabel(const HostFolder& folder, const std::optional<DirName>& label);

}  // namespace pc::dos
