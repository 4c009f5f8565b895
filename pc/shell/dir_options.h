// What DIR's switches ask for (/W /P /B /S /L /A[:]attributes /O[:]order, each undone by
// a '-' before its letter, as DIRCMD may need), and the filtering and ordering of entries
// they describe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/shell/dos_client.h"

namespace pc::shell {

struct DirSortKey {
  char key;  // N name, E extension, S size, D date and time, G directories first
  bool reverse;
};

struct DirOptions {
  bool wide = false;
  bool pause = false;
  bool bare = false;
  bool subdirectories = false;
  bool lower_case = false;
  uint8_t required = 0;           // attributes an entry must have
  uint8_t excluded = 0;           // attributes it must not have
  std::vector<DirSortKey> order;  // empty: as the directory lists them

  DirOptions();
};

// Applies one switch (upper case, without its '/'); false when it is not a DIR switch.
// `extended` allows what DOS 5 added (all but /W and /P).
bool ApplyDirSwitch(DirOptions& options, std::string_view name, bool extended);

bool DirListed(const FoundFile& entry, const DirOptions& options);
void SortDirEntries(std::vector<FoundFile>& entries, const std::vector<DirSortKey>& order);

}  // namespace pc::shell
