// How a name typed by the user becomes the name of a snapshot file. Names are DOS byte
// strings of at most 255 characters; positions count from 1, 0 meaning none. Only the
// backslash separates directories: neither "/" nor ":" is looked at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::snapshot {

inline constexpr size_t kMaxNameLength = 255;
// How far past a "." the check for a directory separator looks.
inline constexpr size_t kExtensionLookahead = 64;

// True when `name` ends in an extension: it holds a "." with no "\" among the (at most 64)
// characters after the last one. `dot_pos` gets the position of the last "." either way.
bool FindExtensionDot(std::string_view name, uint16_t& dot_pos);

// `name` with the extension after its last "." replaced by `ext`, or with "." and `ext`
// appended when it has none; cut to 255 characters.
std::string ReplaceExtension(std::string_view name, std::string_view ext);

// The snapshot file for a name: ReplaceExtension with "KVR". Both programs use this rule,
// so SHOT, SHOT.TXT and SHOT. all mean SHOT.KVR and A.B.C means A.B.KVR.
std::string SnapshotFileName(std::string_view name);

}  // namespace pc::snapshot
