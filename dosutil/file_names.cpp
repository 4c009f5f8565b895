#include "dosutil/file_names.h"

namespace pc::dosutil {

namespace {
constexpr unsigned char kHighestEdgeCode = 0x20;  // blank and every control character
constexpr char kDot = '.';
constexpr char kDirectorySeparator = '\\';

bool IsEdgeCharacter(char c) {
  return static_cast<unsigned char>(c) <= kHighestEdgeCode;
}
}  // namespace

PString StripEdges(PString S) {
  size_t last = S.length();
  while (last > 0 && IsEdgeCharacter(S.At(last))) --last;
  size_t first = 1;
  while (first <= last && IsEdgeCharacter(S.At(first))) ++first;
  return S.Copy(first, last - first + 1);
}

// Every character after the dot is looked at, however far the string goes: a separator
// anywhere after it means the dot belongs to a directory name.
bool FindExtensionDot(const PString& S, uint16_t& DotPos) {
  DotPos = 0;
  for (size_t i = S.length(); i >= 1; --i) {
    if (S.At(i) == kDot) {
      DotPos = static_cast<uint16_t>(i);
      break;
    }
  }
  if (DotPos == 0) return false;
  for (size_t i = DotPos + 1u; i <= S.length(); ++i) {
    if (S.At(i) == kDirectorySeparator) return false;
  }
  return true;
}

PString ReplaceExtension(const PString& Name, const PString& Ext) {
  uint16_t dot = 0;
  if (FindExtensionDot(Name, dot)) return Name.Copy(1, dot) + Ext;
  PString appended = Name;
  appended += kDot;
  return appended + Ext;
}

}  // namespace pc::dosutil
