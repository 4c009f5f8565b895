#include "host/qview/file_plan.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>

#include "pc/dos/fs_host_folder.h"
#include "pc/dos/fs_names.h"
#include "snapshot/snapshot_names.h"

namespace pc::qview {

namespace fs = std::filesystem;

namespace {

constexpr size_t kFolderDrives = kLastFolderDrive - kFirstFolderDrive + 1;
constexpr int kStagedNameDigits = 7;

std::string Upper(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return s;
}

// The name DOS shows for a host file, when QVIEW's name rule leaves it as it is.
std::optional<std::string> DirectName(const std::string& host_name) {
  const std::optional<dos::DirName> visible = dos::VisibleHostName(host_name);
  if (!visible) return std::nullopt;
  const std::string name = dos::DisplayName(*visible);
  if (Upper(snapshot::SnapshotFileName(name)) != name) return std::nullopt;
  return name;
}

std::string StagedName(size_t index) {
  char name[16];
  std::snprintf(name, sizeof name, "Q%0*zu.KVR", kStagedNameDigits, index);
  return name;
}

// A hard link where the folders share a file system, a copy otherwise. Throws
// std::filesystem::filesystem_error; a copy cut short is removed.
void Stage(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::create_hard_link(from, to, error);
  if (!error) return;
  try {
    fs::copy_file(from, to);
  } catch (const fs::filesystem_error&) {
    fs::remove(to, error);
    throw;
  }
}

// Whether DOS, asked for a host file's name, opens that file: of names that differ only in
// case one wins, and a file given by another spelling has to be staged. The folder is read
// once for its names, and only for a file not spelt as DOS spells it; only a name with
// several spellings is looked up the way DOS does.
class VisibleNamesCache {
 public:
  bool Visible(const fs::path& folder, const std::string& host_name) {
    const std::optional<dos::DirName> name = dos::VisibleHostName(host_name);
    if (!name) return false;
    // DOS tries the name's own spelling first: a file spelt so is the one it opens, and
    // the folder (of any size) need not be read.
    if (dos::DisplayName(*name) == host_name) return true;
    auto [at, added] = spellings_.try_emplace(folder);
    if (added) {
      std::error_code error;
      for (fs::directory_iterator it(folder, error), end; !error && it != end;
           it.increment(error)) {
        if (const auto n = dos::VisibleHostName(it->path().filename().string())) ++at->second[*n];
      }
    }
    const auto count = at->second.find(*name);
    if (count == at->second.end() || count->second < 2) return true;
    const dos::HostFolder host(folder);
    const std::optional<fs::path> root = host.Root();
    if (!root) return false;
    const dos::HostLookup lookup = host.Find(*root, *name);
    return lookup.found == dos::Found::kYes && lookup.entry.place.filename() == host_name;
  }

 private:
  std::map<fs::path, std::map<dos::DirName, int>> spellings_;
};

}  // namespace

const fs::path& StagingFolder::path() {
  if (made()) return path_;
  std::string pattern = (fs::temp_directory_path() / "qview-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw fs::filesystem_error("cannot make a staging folder", fs::path(pattern),
                               std::error_code(errno, std::generic_category()));
  }
  path_ = pattern;
  return path_;
}

StagingFolder::~StagingFolder() {
  if (!made()) return;
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

FilePlan PlanFiles(const std::vector<fs::path>& files, StagingFolder& staging) {
  FilePlan plan;
  std::map<fs::path, char> letters;  // of the current batch
  size_t staged = 0;
  VisibleNamesCache visible;
  auto drives_of_batch = [&plan]() -> std::vector<dos::DriveConfig>& {
    return plan.batches.back();
  };
  auto start_batch = [&] {
    letters.clear();
    plan.batches.emplace_back();
  };
  // The staging drive, in each batch that has a file on it.
  auto stage_in_batch = [&] {
    for (const dos::DriveConfig& d : drives_of_batch()) {
      if (d.letter == kStagingDrive) return;
    }
    dos::DriveConfig stage;
    stage.letter = kStagingDrive;
    stage.folder = staging.path();
    stage.read_only = true;
    drives_of_batch().push_back(stage);
  };
  start_batch();
  for (const fs::path& given : files) {
    std::error_code error;
    // A file that is there is resolved whole, and its status is the one just read, its
    // folder a directory; for any other the parts that are there are resolved and looked at.
    const fs::file_status given_status = fs::status(given, error);
    const bool given_exists = !error && fs::exists(given_status);
    const fs::path real = given_exists ? fs::canonical(fs::absolute(given), error)
                                       : fs::weakly_canonical(fs::absolute(given), error);
    const fs::path& host = error ? given : real;
    fs::file_status status = given_status;
    bool exists = given_exists;
    bool folder_exists = true;
    if (!given_exists || error) {
      status = fs::status(host, error);
      exists = !error && fs::exists(status);
      folder_exists = fs::is_directory(host.parent_path(), error);
    }
    std::optional<std::string> direct = DirectName(host.filename().string());
    if (direct && exists && !visible.Visible(host.parent_path(), host.filename().string())) {
      direct.reset();  // DOS would open another spelling of the name
    }

    PlannedFile planned{given, 0, {}, {}};
    if (direct && folder_exists) {
      const fs::path folder = host.parent_path();
      if (!letters.count(folder) && letters.size() == kFolderDrives) start_batch();
      auto [at, added] =
          letters.emplace(folder, static_cast<char>(kFirstFolderDrive + letters.size()));
      if (added) {
        dos::DriveConfig drive;
        drive.letter = at->second;
        drive.folder = folder;
        drive.read_only = true;
        drives_of_batch().push_back(drive);
      }
      planned.dos_argument = std::string(1, at->second) + ":\\" + *direct;
    } else {
      // A short name of its own on the staging drive; created only for a file there is.
      const std::string name = StagedName(++staged);
      planned.dos_argument = std::string(1, kStagingDrive) + ":\\" + name;
      try {
        stage_in_batch();
      } catch (const fs::filesystem_error& e) {
        planned.problem = "no staging folder for it: " + e.code().message();
      }
      try {
        if (planned.problem.empty() && exists && fs::is_regular_file(status)) {
          Stage(host, staging.path() / name);
        }
      } catch (const fs::filesystem_error& e) {
        planned.problem = "cannot be read: " + e.code().message();
      }
    }
    planned.batch = plan.batches.size() - 1;
    plan.files.push_back(std::move(planned));
  }
  return plan;
}

std::vector<std::string> OutputStems(const std::vector<fs::path>& files) {
  std::vector<std::string> stems;
  std::set<std::string> used;
  for (const fs::path& f : files) {
    std::string stem = f.stem().string();
    if (stem.empty()) stem = "screen";
    std::string unique = stem;
    for (int n = 2; used.count(unique); ++n) unique = stem + "-" + std::to_string(n);
    used.insert(unique);
    stems.push_back(unique);
  }
  return stems;
}

}  // namespace pc::qview
