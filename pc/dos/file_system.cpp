/*
 * Serves DOS file calls on drives A: to Z: from host folders, a built-in list of program files and
 * substituted drives that stand for a directory of a host drive. Functions that take a path parse
 * it, swap a substituted drive for the one that holds its files, and resolve the directory before
 * they act. Open and Create turn a path into an index in the open-file table, and Read, Write,
 * Seek and the stamp functions work on that index until Close. Failures come back as a status with
 * either a DOS error code or a critical error, while broken internal assumptions go to Fault.
 */
#include "pc/dos/file_system.h"

#include <fcntl.h>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <map>
#include <system_error>

#include "pc/dos/fs_file_table.h"
#include "pc/dos/fs_find.h"
#include "pc/dos/fs_host_folder.h"
#include "pc/dos/fs_names.h"
#include "pc/dos/fs_path.h"
#include "pc/dos/fs_volume_label.h"
#include "pc/fault.h"

namespace pc::dos {

namespace fs = std::filesystem;

namespace {

constexpr uint8_t kDriveCount = 26;
// Drive numbers start at 0 for A:, so this is 25. Host folders and substituted drives must have
// numbers below it.
constexpr uint8_t kBuiltinDrive = 'Z' - 'A';
constexpr uint16_t kMaxFiles = 255;
// Transfer counts are returned in 16 bits, so Read and Write cut a longer span to 65,535 bytes.
constexpr uint16_t kMaxTransfer = std::numeric_limits<uint16_t>::max();
constexpr uint8_t kSeekFromStart = 0;
constexpr uint8_t kSeekFromCurrent = 1;
constexpr uint8_t kSeekFromEnd = 2;
// Create and SetAttributes turn these bits down with access denied.
constexpr uint8_t kUnsettableAttributes = attr::kVolume | attr::kDirectory;
// What stands between the drive and a device's name in a full name: "C:/CON".
constexpr std::string_view kDeviceDirectory = ":/";

// What FreeSpace reports: 512-byte sectors, as few per cluster as keep the count in a word,
// and at most 64 (32 KB clusters): MS-DOS reports a larger drive as one just under 2 GB,
// which programs that multiply the counts in 32 bits still take.
constexpr uint16_t kBytesPerSector = 512;
constexpr uint16_t kMaxSectorsPerCluster = 64;
constexpr uint64_t kMaxClusters = std::numeric_limits<uint16_t>::max();

// The date the built-in drive's programs carry.
constexpr DosStamp kBuiltinStamp = MakeDosStamp(1994, 6, 1, 6, 22);

FsStatus Fail(uint8_t code) {
  return FsStatus{.error = code, .critical = std::nullopt};
}

// The error code stays kNone here: the failure is in `critical`, so a caller that looks at `error`
// alone would take this for success.
FsStatus Critical(uint8_t drive, uint8_t code, bool writing) {
  return FsStatus{.error = error::kNone,
                  .critical = CriticalError{.drive = drive, .code = code, .writing = writing}};
}

// T cannot be deduced from the status, so callers name it. The value is a default-constructed
// filler with no meaning.
template <typename T>
FsResult<T> Failed(FsStatus status) {
  return FsResult<T>{.status = status, .value = T{}};
}

template <typename T>
FsResult<T> Done(T value) {
  return FsResult<T>{.status = FsStatus{}, .value = std::move(value)};
}

// How an operation uses the last name of its path, which decides its error codes.
enum class Role : uint8_t { kLookup, kCreate };

// Only a bad last name depends on the role: a lookup reports that the file is not there, a create
// that the path is wrong. FindFirst relies on the lookup answer, which it turns into "no more
// files".
uint8_t PathErrorCode(PathError error, Role role) {
  switch (error) {
    case PathError::kNone:
      return error::kNone;
    case PathError::kInvalidDrive:
      return error::kInvalidDrive;
    case PathError::kBadLeaf:
      return role == Role::kLookup ? error::kFileNotFound : error::kPathNotFound;
    case PathError::kEmpty:
    case PathError::kBadDirectory:
    case PathError::kTooLong:
      return error::kPathNotFound;
  }
  return error::kPathNotFound;
}

// Anything not listed becomes access denied. That includes EEXIST, which Create can get from
// O_EXCL when the name appeared on the host after the lookup.
uint8_t HostErrorCode(int host_errno) {
  switch (host_errno) {
    case ENOENT:
      return error::kFileNotFound;
    case ENOTDIR:
      return error::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return error::kTooManyOpenFiles;
    default:
      return error::kAccessDenied;
  }
}

struct DiskGeometry {
  uint16_t sectors_per_cluster = 1;
  uint64_t cluster_bytes = kBytesPerSector;
};

// Doubles the cluster until the count fits in a word or the cluster has 64 sectors. For
// 104,857,600 bytes, 512-byte clusters would number 204,800 and 1,024-byte ones 102,400;
// 2,048-byte ones number 51,200, so the result is 4 sectors per cluster.
DiskGeometry GeometryFor(uint64_t capacity) {
  DiskGeometry geometry;
  while (geometry.sectors_per_cluster < kMaxSectorsPerCluster &&
         capacity / geometry.cluster_bytes > kMaxClusters) {
    geometry.sectors_per_cluster *= 2;
    geometry.cluster_bytes *= 2;
  }
  return geometry;
}

// Rounds down, and caps the count at 65,535 before the cast, which would otherwise wrap on drives
// too large even for 32 KB clusters.
uint16_t Clusters(uint64_t bytes, uint64_t cluster_bytes) {
  return static_cast<uint16_t>(std::min(bytes / cluster_bytes, kMaxClusters));
}

// The size test comes first because std::equal would read past the end of a shorter path. A path
// is a prefix of itself, and the empty path, the root, is a prefix of every path.
bool IsPrefix(const std::vector<DirName>& prefix, const std::vector<DirName>& path) {
  return prefix.size() <= path.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

}  // namespace

struct FileSystem::Impl {
  struct Drive {
    // Written out: clang takes a nested class with member initialisers as not default
    // constructible while the class around it is incomplete.
    Drive() : folder(fs::path()) {}
    // For a substituted drive only the letter is filled in; readiness, quota and write protection
    // are taken from the drive that holds its files.
    DriveConfig config;
    bool builtin = false;
    // Stays on the empty path for the built-in drive and for substituted drives, whose files are
    // not reached through it.
    HostFolder folder;
    std::vector<DirName> cwd;  // below the substituted directory, for a substituted drive
    // SUBST: the host drive and the directory of it that this drive stands for.
    struct Substitute {
      uint8_t drive = 0;
      std::vector<DirName> dirs;
    };
    // The drive named here is a host drive that is not itself substituted, because Substitute
    // refuses anything else. One step therefore always reaches the drive that holds the files.
    std::optional<Substitute> subst;
  };

  // Where a path's last name was looked for, on a drive that is ready.
  struct Located {
    // Points into the drives array, so use it within the call that located it and do not store it.
    Drive* drive = nullptr;
    DosPath path;
    fs::path dir;       // host drives: the resolved directory holding the leaf
    HostLookup lookup;  // host drives: the leaf, when there is one and it is a plain name
  };

  Impl(uint16_t files, std::function<std::vector<BuiltinFile>()> builtin)
      : file_table(files), builtin_files(std::move(builtin)) {}

  // Indexed by drive number; an empty slot means that the drive does not exist.
  std::array<std::optional<Drive>, kDriveCount> drives;
  // Starts at Z: and is lowered by the constructor to the first configured letter, so it names an
  // existing drive even when no host folder is configured.
  uint8_t current = kBuiltinDrive;
  FileTable file_table;
  std::function<std::vector<BuiltinFile>()> builtin_files;
  SearchTable searches;
  // Every byte written to a PRN entry is appended here in order.
  std::vector<uint8_t> printer_log;

  // Null stands for a drive that does not exist. The range test must come before the array access.
  const std::vector<DirName>* CurrentDirectoryOf(uint8_t drive) const {
    return drive < kDriveCount && drives[drive] ? &drives[drive]->cwd : nullptr;
  }

  // A path as named, on the drive its letter says.
  PathParse ParseNamed(std::string_view text) const {
    return ParsePath(text, current, [this](uint8_t drive) { return CurrentDirectoryOf(drive); });
  }

  // A path on the drive that holds it: one on a substituted drive is the path below the
  // directory that the drive stands for.
  PathParse Parse(std::string_view text) const {
    PathParse parse = ParseNamed(text);
    if (parse.error == PathError::kNone) {
      if (const auto& named = drives[parse.path.drive]; named && named->subst) {
        // With E: standing for C:\GAMES, E:\SAVE\A.DAT has the directory SAVE and becomes drive C:
        // with GAMES, SAVE. The last name is left alone, and E:'s current directory is already in
        // the parsed names, since it is kept relative to E:'s own root.
        std::vector<DirName> dirs = named->subst->dirs;
        dirs.insert(dirs.end(), parse.path.dirs.begin(), parse.path.dirs.end());
        parse.path.dirs = std::move(dirs);
        parse.path.drive = named->subst->drive;
      }
    }
    return parse;
  }

  // The drive that holds a drive's files.
  uint8_t Holder(uint8_t drive) const {
    // The number must be below kDriveCount; the callers check it with DriveExists first. A drive
    // that is not substituted holds its own files.
    return drives[drive] && drives[drive]->subst ? drives[drive]->subst->drive : drive;
  }

  // Whether a directory of a host drive is, or holds, a directory a substituted drive
  // stands for; such a directory is neither removed nor renamed.
  bool HoldsSubstitute(uint8_t drive, const std::vector<DirName>& dirs) const {
    for (const std::optional<Drive>& other : drives) {
      // With E: standing for C:\GAMES\SAVE, both C:\GAMES and C:\GAMES\SAVE are held, while
      // C:\GAMES\OLD is not. Without this, removing or renaming C:\GAMES would leave E: pointing
      // at names that are gone.
      if (other && other->subst && other->subst->drive == drive &&
          IsPrefix(dirs, other->subst->dirs)) {
        return true;
      }
    }
    return false;
  }

  // No value means that the caller may go on. The number and the writing flag end up in the
  // critical error, so they must describe the drive that holds the files and the operation tried.
  static std::optional<FsStatus> NotReady(const Drive& drive, uint8_t number, bool writing) {
    if (!drive.config.not_ready) return std::nullopt;
    return Critical(number, critical_code::kNotReady, writing);
  }

  // Write protection is a critical error and is tested first; a drive that is merely read-only
  // gives a plain access denied. Callers look for the name before they ask, so a missing file is
  // reported as missing even on a protected drive.
  static std::optional<FsStatus> WriteRefused(const Drive& drive, uint8_t number) {
    if (drive.builtin || drive.config.write_protected) {
      return Critical(number, critical_code::kWriteProtect, true);
    }
    if (drive.config.read_only) return Fail(error::kAccessDenied);
    return std::nullopt;
  }

  // The built-in drive is BUILTIN; a folder keeps its own (fs_volume_label.h).
  static std::optional<DirName> LabelOf(const Drive& drive) {
    if (drive.builtin) return LabelFromText("BUILTIN");
    return ReadFolderLabel(drive.folder, drive.config.letter);
  }

  // On a read-only drive the files show the read-only bit whatever the host says, so opening one
  // for writing and deleting one fail on the attribute. Directories keep their own attributes.
  static uint8_t Reported(const Drive& drive, const HostEntry& entry) {
    if (drive.config.read_only && !entry.directory) return entry.attributes | attr::kReadOnly;
    return entry.attributes;
  }

  // Asks the callback anew on each call, so a change in the program list shows at once. Names that
  // have no DOS form are skipped, and of two files with the same DOS name the first stays, because
  // emplace does not overwrite.
  std::vector<FoundEntry> BuiltinEntries() const {
    std::map<DirName, FoundEntry> entries;
    if (builtin_files) {
      for (const BuiltinFile& file : builtin_files()) {
        const std::optional<DirName> name = VisibleHostName(file.name);
        if (!name) continue;
        entries.emplace(*name, FoundEntry{.name = *name,
                                          .attributes = attr::kArchive,
                                          .stamp = kBuiltinStamp,
                                          .size = file.size});
      }
    }
    std::vector<FoundEntry> list;
    for (const auto& [name, entry] : entries) list.push_back(entry);
    return list;
  }

  std::optional<FoundEntry> BuiltinEntry(const DirName& name) const {
    for (const FoundEntry& entry : BuiltinEntries()) {
      if (entry.name == name) return entry;
    }
    return std::nullopt;
  }

  // Parses a path and finds its directory on a ready drive; patterns only when asked.
  FsResult<Located> Locate(std::string_view text, Role role, bool writing,
                           bool allow_pattern = false) {
    PathParse parse = Parse(text);
    if (parse.error != PathError::kNone) {
      // The role decides the code here: a malformed last name is "file not found" for a lookup and
      // "path not found" for a create.
      return Failed<Located>(Fail(PathErrorCode(parse.error, role)));
    }
    if (parse.path.leaf_is_pattern && !allow_pattern) {
      return Failed<Located>(Fail(PathErrorCode(PathError::kBadLeaf, role)));
    }
    Located located;
    located.path = std::move(parse.path);
    const uint8_t number = located.path.drive;
    // The slot is used without a check: a parse that ends without an error must have named an
    // existing drive.
    located.drive = &*drives[number];
    // A device in the root (CON, NUL...) touches no disk, so a drive that is not ready
    // still lets DOS open its standard devices.
    if (located.path.device && located.path.dirs.empty()) return Done(std::move(located));
    // Readiness comes before any directory lookup, so that an empty drive raises a critical error
    // instead of claiming that the path does not exist.
    if (auto status = NotReady(*located.drive, number, writing)) return Failed<Located>(*status);
    if (located.drive->builtin) {
      // The built-in drive has a root and no directories below it.
      if (!located.path.dirs.empty()) return Failed<Located>(Fail(error::kPathNotFound));
      return Done(std::move(located));
    }
    const std::optional<fs::path> dir = located.drive->folder.Directory(located.path.dirs);
    if (!dir) return Failed<Located>(Fail(error::kPathNotFound));
    located.dir = *dir;
    // For a device, a pattern or a path without a last name the lookup keeps its default and says
    // nothing about the disk, so callers must test for those cases before they read it.
    if (located.path.leaf && !located.path.device && !located.path.leaf_is_pattern) {
      located.lookup = located.drive->folder.Find(located.dir, *located.path.leaf);
    }
    return Done(std::move(located));
  }

  // A directory named by a whole path ("GAMES\\SAVE", "..", "C:\\"), for the directory
  // functions: the names from the root.
  FsResult<std::pair<Drive*, DosPath>> DirectoryPath(std::string_view text, bool writing) {
    using Result = std::pair<Drive*, DosPath>;
    PathParse parse = Parse(text);
    if (parse.error != PathError::kNone) {
      // The create role makes a bad last name "path not found", the code that fits a function that
      // deals with directories only.
      return Failed<Result>(Fail(PathErrorCode(parse.error, Role::kCreate)));
    }
    if (parse.path.leaf_is_pattern || parse.path.device) {
      return Failed<Result>(Fail(error::kPathNotFound));
    }
    Drive* drive = &*drives[parse.path.drive];
    if (auto status = NotReady(*drive, parse.path.drive, writing)) return Failed<Result>(*status);
    DosPath& path = parse.path;
    // Folds the last name into the directories: GAMES\SAVE is parsed as directory GAMES with last
    // name SAVE and becomes GAMES, SAVE. Whether the directory exists is not checked here, since
    // MakeDirectory needs a name that does not exist yet.
    path.dirs = path.All();
    path.leaf.reset();
    // Measured after substitution, so the directory that a substituted drive stands for counts
    // towards the limit.
    if (DirectoryText(path.dirs).size() > kMaxDirectoryText) {
      return Failed<Result>(Fail(error::kPathNotFound));
    }
    return Done(Result{drive, std::move(path)});
  }

  std::optional<uint16_t> AddToTable(OpenFile file) { return file_table.Add(std::move(file)); }

  // Devices are entered with read and write access whatever mode was asked for, and no host file
  // is attached.
  FsResult<uint16_t> OpenDevice(DeviceKind kind, uint8_t drive) {
    OpenFile file;
    file.kind = kind;
    file.drive = drive;
    file.access = access::kReadWrite;
    const std::optional<uint16_t> index = AddToTable(std::move(file));
    if (!index) return Failed<uint16_t>(Fail(error::kTooManyOpenFiles));
    return Done(*index);
  }

  FsResult<uint16_t> OpenHost(const fs::path& path, int flags, uint8_t drive, uint8_t access) {
    // Checked before the host file is touched: Create passes flags that truncate or create, and a
    // full table must not cost the program its file's contents or leave a new empty file behind.
    if (file_table.in_use() == file_table.size()) {
      return Failed<uint16_t>(Fail(error::kTooManyOpenFiles));
    }
    std::optional<HostFile> host = HostFile::Open(drives[drive]->folder, path, flags);
    // errno is read straight after the failed open, before another library call can change it.
    if (!host) return Failed<uint16_t>(Fail(HostErrorCode(errno)));
    OpenFile file;
    file.drive = drive;
    file.access = access;
    file.host = std::move(host);
    const std::optional<uint16_t> index = AddToTable(std::move(file));
    if (!index) return Failed<uint16_t>(Fail(error::kTooManyOpenFiles));
    return Done(*index);
  }

  // Every entry a search on a directory can return, in listing order.
  std::vector<FoundEntry> Listing(const Drive& drive, const std::vector<DirName>& dirs) const {
    std::vector<FoundEntry> list;
    if (drive.builtin) {
      if (dirs.empty()) list = BuiltinEntries();
      return list;
    }
    const std::optional<fs::path> dir = drive.folder.Directory(dirs);
    // A directory that has gone since the search began gives an empty list, which ends the search
    // without an error of its own.
    if (!dir) return list;
    for (const HostEntry& entry : drive.folder.List(*dir)) {
      list.push_back(FoundEntry{.name = entry.name,
                                .attributes = Reported(drive, entry),
                                .stamp = entry.stamp(),
                                .size = entry.size});
    }
    // The root has no "." and ".." entries; below it they are added by hand. If the parent cannot
    // be described, ".." takes the stamp of "." instead.
    if (!dirs.empty()) {
      const std::vector<DirName> parent(dirs.begin(), dirs.end() - 1);
      const std::optional<fs::path> parent_dir = drive.folder.Directory(parent);
      const std::optional<HostEntry> here = drive.folder.Describe(*dir, DotName());
      const std::optional<HostEntry> up =
          parent_dir ? drive.folder.Describe(*parent_dir, DotDotName()) : std::nullopt;
      const DosStamp here_stamp = here ? here->stamp() : DosStamp{};
      list.push_back(
          FoundEntry{.name = DotName(), .attributes = attr::kDirectory, .stamp = here_stamp});
      list.push_back(FoundEntry{.name = DotDotName(),
                                .attributes = attr::kDirectory,
                                .stamp = up ? up->stamp() : here_stamp});
    }
    // NextMatch resumes by name with the same ListsBefore, so the order used here must stay the
    // one used there, or entries would be skipped or repeated.
    std::sort(list.begin(), list.end(),
              [](const FoundEntry& a, const FoundEntry& b) { return ListsBefore(a.name, b.name); });
    return list;
  }

  // Finds the first entry that sorts after the last one returned and passes both the pattern and
  // the attributes. The directory is read again on each call and no position is kept, so deleting
  // the file just found does not disturb the search: with A, B and C listed and B returned and
  // then deleted, C is still next.
  std::optional<FoundEntry> NextMatch(const Drive& drive, const SearchKey& key,
                                      uint8_t search_attributes,
                                      const std::optional<DirName>& after) const {
    for (const FoundEntry& entry : Listing(drive, key.dirs)) {
      if (after && !ListsBefore(*after, entry.name)) continue;
      if (!MatchesPattern(key.pattern, entry.name)) continue;
      if (!SearchAccepts(search_attributes, entry.attributes)) continue;
      return entry;
    }
    return std::nullopt;
  }

  // The comparison keeps the unsigned subtraction from wrapping when the folder already holds more
  // than its quota. A drive without a quota would get 0 here, so callers test quota_bytes first.
  uint64_t FreeBytes(const Drive& drive) const {
    const uint64_t used = drive.folder.UsedBytes();
    return drive.config.quota_bytes > used ? drive.config.quota_bytes - used : 0;
  }

  // Expects an open host file on a drive already found ready and writable; Write makes those
  // checks.
  FsResult<uint16_t> WriteHost(OpenFile& file, std::span<const uint8_t> in) {
    const Drive& drive = *drives[file.drive];
    HostFile& host = *file.host;
    const uint64_t old_size = host.Size();
    const uint64_t position = file.position;
    // The size the file may reach: on a drive with a quota, what it has plus what is free.
    uint64_t limit = std::numeric_limits<uint64_t>::max();
    // Only growth costs space. With a file of 1,000 bytes and 500 free the limit is 1,500, so a
    // write of 800 bytes at position 900 ends at 1,500 and stores 600: 100 over old data and 500
    // new.
    if (drive.config.quota_bytes != 0) limit = old_size + FreeBytes(drive);
    // The quota holds here too: growth by an empty write stops at the limit. The position itself
    // is not changed.
    if (in.empty()) {
      // A write of nothing sets the file's size to the position, as DOS does.
      if (!host.Resize(std::min(position, limit))) {
        return Failed<uint16_t>(Fail(error::kAccessDenied));
      }
      return Done<uint16_t>(0);
    }
    const uint64_t end = std::min(position + in.size(), limit);
    // A full disk is a success with a count of 0, as DOS reports it; programs compare the count
    // with what they asked for.
    if (end <= position) return Done<uint16_t>(0);  // the drive is full
    const size_t written = host.WriteAt(position, in.first(static_cast<size_t>(end - position)));
    // Advances by what the host really wrote, so the position stays right after a short write.
    file.position = static_cast<uint32_t>(position + written);
    return Done(static_cast<uint16_t>(written));
  }
};

// Builds the drive array from the configuration, with the table size held between 1 and 255
// entries. Bad or repeated letters go to Fault, and the code after each check relies on Fault not
// returning.
FileSystem::FileSystem(const std::vector<DriveConfig>& drives, uint16_t files,
                       std::function<std::vector<BuiltinFile>()> builtin_files)
    : impl_(std::make_unique<Impl>(std::clamp<uint16_t>(files, 1, kMaxFiles),
                                   std::move(builtin_files))) {
  for (const DriveConfig& config : drives) {
    const char letter = static_cast<char>(
        config.letter >= 'a' && config.letter <= 'z' ? config.letter - 'a' + 'A' : config.letter);
    // 'c' is folded to 'C' and gives drive number 2. 'A' + 25 is 'Z', so the built-in drive's
    // letter is refused along with everything outside the alphabet.
    if (letter < 'A' || letter >= 'A' + kBuiltinDrive) {
      Fault(std::string("drive letter '") + config.letter +
            "' cannot stand for a host folder (A: to Y:; Z: is the built-in drive)");
    }
    const auto number = static_cast<uint8_t>(letter - 'A');
    if (impl_->drives[number]) Fault(std::string("drive ") + letter + ": is configured twice");
    Impl::Drive& drive = impl_->drives[number].emplace();
    drive.config = config;
    drive.config.letter = letter;
    drive.folder = HostFolder(config.folder);
    // The lowest configured letter becomes the current drive, in whatever order the drives are
    // given: D: and then C: leaves C: current.
    if (number < impl_->current) impl_->current = number;
  }
  Impl::Drive& builtin = impl_->drives[kBuiltinDrive].emplace();
  builtin.builtin = true;
  builtin.config.letter = 'Z';
  builtin.config.write_protected = true;
}

// Defined here, where Impl is complete, because the unique_ptr has to be able to delete it.
FileSystem::~FileSystem() = default;

uint8_t FileSystem::current_drive() const {
  return impl_->current;
}

// A drive that does not exist leaves the current one unchanged.
bool FileSystem::SetCurrentDrive(uint8_t drive) {
  if (!DriveExists(drive)) return false;
  impl_->current = drive;
  return true;
}

// Looks from the top slot down. The constructor fills Z: and EndSubstitute empties only
// substituted slots, so the answer is 25.
uint8_t FileSystem::last_drive() const {
  for (uint8_t drive = kDriveCount; drive-- > 0;) {
    if (impl_->drives[drive]) return drive;
  }
  return 0;
}

// The range test guards the array index; other functions call this before they use a number from
// outside.
bool FileSystem::DriveExists(uint8_t drive) const {
  return drive < kDriveCount && impl_->drives[drive].has_value();
}

// On a substituted drive the text is relative to that drive's own root, not to the directory on
// the drive behind it.
FsResult<std::string> FileSystem::CurrentDirectory(uint8_t drive) const {
  if (!DriveExists(drive)) return Failed<std::string>(Fail(error::kInvalidDrive));
  return Done(DirectoryText(impl_->drives[drive]->cwd));
}

FsStatus FileSystem::ChangeDirectory(std::string_view dos_path) {
  auto target = impl_->DirectoryPath(dos_path, false);
  if (!target.ok()) return target.status;
  auto& [drive, path] = target.value;
  // The built-in drive accepts only its root; on a host drive the directory must exist in the
  // folder.
  if (drive->builtin ? !path.dirs.empty() : !drive->folder.Directory(path.dirs)) {
    return Fail(error::kPathNotFound);
  }
  // The drive named keeps the directory: below its root, when that is a substitute.
  const PathParse named = impl_->ParseNamed(dos_path);
  // The path is parsed again as named because `path` has been moved to the holding drive. With E:
  // standing for C:\GAMES, changing to E:\SAVE checks C:\GAMES\SAVE but stores SAVE for E:, and
  // C:'s own directory stays as it was. The current drive does not change either.
  impl_->drives[named.path.drive]->cwd = named.path.All();
  return {};
}

FsStatus FileSystem::MakeDirectory(std::string_view dos_path) {
  auto target = impl_->DirectoryPath(dos_path, true);
  if (!target.ok()) return target.status;
  auto& [drive, path] = target.value;
  if (path.dirs.empty()) return Fail(error::kAccessDenied);  // the root is always there
  if (drive->builtin) return Critical(path.drive, critical_code::kWriteProtect, true);
  // A copy, because pop_back destroys the element; what remains in path.dirs is the parent.
  const DirName name = path.dirs.back();
  path.dirs.pop_back();
  const std::optional<fs::path> parent = drive->folder.Directory(path.dirs);
  if (!parent) return Fail(error::kPathNotFound);
  // Any answer but kNo blocks the name, so a file of that name or an entry the folder refuses is
  // not replaced. This comes before the write check, so an existing name is access denied even on
  // a protected drive.
  if (drive->folder.Find(*parent, name).found != Found::kNo) return Fail(error::kAccessDenied);
  if (auto refused = Impl::WriteRefused(*drive, path.drive)) return *refused;
  if (!drive->folder.MakeDirectory(*parent / DisplayName(name))) {
    return Fail(error::kAccessDenied);
  }
  return {};
}

FsStatus FileSystem::RemoveDirectory(std::string_view dos_path) {
  auto target = impl_->DirectoryPath(dos_path, true);
  if (!target.ok()) return target.status;
  auto& [drive, path] = target.value;
  // Compared before the test for the root, so the root gives "remove current directory" while it
  // is current and access denied otherwise.
  if (path.dirs == drive->cwd) return Fail(error::kRemoveCurrentDir);
  if (path.dirs.empty()) return Fail(error::kAccessDenied);
  if (drive->builtin) return Fail(error::kPathNotFound);
  // A directory that a substituted drive stands for, or one above it, is treated like a current
  // directory.
  if (impl_->HoldsSubstitute(path.drive, path.dirs)) return Fail(error::kRemoveCurrentDir);
  const DirName name = path.dirs.back();
  const std::vector<DirName> parent_dirs(path.dirs.begin(), path.dirs.end() - 1);
  const std::optional<fs::path> parent = drive->folder.Directory(parent_dirs);
  if (!parent) return Fail(error::kPathNotFound);
  const HostLookup lookup = drive->folder.Find(*parent, name);
  // A file of that name counts as no directory at all, hence "path not found".
  if (lookup.found == Found::kNo || (lookup.found == Found::kYes && !lookup.entry.directory)) {
    return Fail(error::kPathNotFound);
  }
  // A link to a directory elsewhere in the folder is not removed through its name.
  if (lookup.found == Found::kRefused || lookup.entry.host != lookup.entry.place) {
    return Fail(error::kAccessDenied);
  }
  if (auto refused = Impl::WriteRefused(*drive, path.drive)) return *refused;
  if (!drive->folder.HostDirectoryEmpty(lookup.entry.host)) return Fail(error::kAccessDenied);
  if (!drive->folder.Remove(lookup.entry.host, true)) return Fail(error::kAccessDenied);
  return {};
}

FsResult<uint16_t> FileSystem::Open(std::string_view dos_path, uint8_t access_mode) {
  // Bits outside the mode mask are dropped, and a mode above read/write is refused before the path
  // is looked at.
  const uint8_t mode = access_mode & access::kModeMask;
  if (mode > access::kReadWrite) return Failed<uint16_t>(Fail(error::kInvalidAccess));
  // The writing flag is false even for a write mode, so a drive that is not ready is reported as a
  // failed read.
  auto located = impl_->Locate(dos_path, Role::kLookup, false);
  if (!located.ok()) return Failed<uint16_t>(located.status);
  Impl::Located& at = located.value;
  const uint8_t drive = at.path.drive;
  if (!at.path.leaf) return Failed<uint16_t>(Fail(error::kPathNotFound));
  // A device is opened before any disk lookup result is used, and its drive number is only
  // recorded.
  if (at.path.device) return impl_->OpenDevice(*at.path.device, drive);
  if (at.drive->builtin) {
    // A write mode is accepted for a built-in file; the refusal comes from Write, as a
    // write-protect critical error. The entry holds only the size, because these files have no
    // stored contents.
    const std::optional<FoundEntry> entry = impl_->BuiltinEntry(*at.path.leaf);
    if (!entry) return Failed<uint16_t>(Fail(error::kFileNotFound));
    OpenFile file;
    file.drive = drive;
    file.access = mode;
    file.builtin_size = entry->size;
    const std::optional<uint16_t> index = impl_->AddToTable(std::move(file));
    if (!index) return Failed<uint16_t>(Fail(error::kTooManyOpenFiles));
    return Done(*index);
  }
  switch (at.lookup.found) {
    case Found::kNo:
      return Failed<uint16_t>(Fail(error::kFileNotFound));
    case Found::kRefused:
      return Failed<uint16_t>(Fail(error::kAccessDenied));
    case Found::kYes:
      break;
  }
  const HostEntry& entry = at.lookup.entry;
  if (entry.directory) return Failed<uint16_t>(Fail(error::kAccessDenied));
  const bool writing = mode != access::kRead;
  // On a read-only drive Reported adds the bit to every file, so opening for writing fails here. A
  // write-protected drive does not fail here; Write raises its critical error later.
  if (writing && (Impl::Reported(*at.drive, entry) & attr::kReadOnly)) {
    return Failed<uint16_t>(Fail(error::kAccessDenied));
  }
  return impl_->OpenHost(entry.host, writing ? O_RDWR : O_RDONLY, drive, mode);
}

FsResult<uint16_t> FileSystem::Create(std::string_view dos_path, uint8_t attributes) {
  auto located = impl_->Locate(dos_path, Role::kCreate, true);
  if (!located.ok()) return Failed<uint16_t>(located.status);
  Impl::Located& at = located.value;
  const uint8_t drive = at.path.drive;
  if (!at.path.leaf) return Failed<uint16_t>(Fail(error::kPathNotFound));
  // Devices come before the attribute check, so creating NUL succeeds with any attributes.
  if (at.path.device) return impl_->OpenDevice(*at.path.device, drive);
  if (attributes & kUnsettableAttributes) return Failed<uint16_t>(Fail(error::kAccessDenied));
  if (at.drive->builtin) {
    return Failed<uint16_t>(Critical(drive, critical_code::kWriteProtect, true));
  }
  const HostLookup& lookup = at.lookup;
  // An existing plain file may be overwritten, but not a directory, a read-only file or an entry
  // the folder refuses.
  if (lookup.found == Found::kRefused ||
      (lookup.found == Found::kYes &&
       (lookup.entry.directory || (lookup.entry.attributes & attr::kReadOnly)))) {
    return Failed<uint16_t>(Fail(error::kAccessDenied));
  }
  if (auto refused = Impl::WriteRefused(*at.drive, drive)) return Failed<uint16_t>(*refused);
  const bool exists = lookup.found == Found::kYes;
  // An existing file is truncated under the host name it already has; a new one gets its DOS name.
  // O_EXCL makes the open fail if the name has appeared since the lookup, instead of taking over
  // that file.
  const fs::path host = exists ? lookup.entry.host : at.dir / DisplayName(*at.path.leaf);
  const int flags = O_RDWR | (exists ? O_TRUNC : O_CREAT | O_EXCL);
  FsResult<uint16_t> opened = impl_->OpenHost(host, flags, drive, access::kReadWrite);
  if (opened.ok() && (attributes & attr::kReadOnly)) {
    // The handle stays writable; the file is read-only from now on.
    impl_->file_table.Get(opened.value)->host->ClearWriteBits();
  }
  return opened;
}

FsStatus FileSystem::Close(uint16_t sft) {
  if (!impl_->file_table.Release(sft)) return Fail(error::kInvalidHandle);
  return {};
}

void FileSystem::AddReference(uint16_t sft) {
  impl_->file_table.AddReference(sft);
}

FsResult<uint16_t> FileSystem::Read(uint16_t sft, std::span<uint8_t> out) {
  OpenFile* file = impl_->file_table.Get(sft);
  if (file == nullptr) return Failed<uint16_t>(Fail(error::kInvalidHandle));
  // Console input is not served here: the caller must handle such entries itself before it asks
  // for a read.
  if (file->kind == DeviceKind::kCon) {
    Fault("the file system was asked to read the console (entry " + std::to_string(sft) + ")");
  }
  // The other devices give 0 bytes, which a program takes as the end of the file.
  if (file->kind != DeviceKind::kFile) return Done<uint16_t>(0);
  if (!file->CanRead()) return Failed<uint16_t>(Fail(error::kAccessDenied));
  const Impl::Drive& drive = *impl_->drives[file->drive];
  // Checked on each read and not just at open, because Reconfigure can change a drive while its
  // files are open.
  if (auto status = Impl::NotReady(drive, file->drive, false)) return Failed<uint16_t>(*status);
  out = out.first(std::min<size_t>(out.size(), kMaxTransfer));
  size_t count = 0;
  if (file->host) {
    count = file->host->ReadAt(file->position, out);
  } else {
    // A built-in file reads as zeros up to its listed size: with size 512 and position 500, a read
    // of 100 returns 12 bytes. A position past the end gives 0 instead of a wrapped difference.
    const uint32_t left =
        file->position < file->builtin_size ? file->builtin_size - file->position : 0;
    count = std::min<size_t>(out.size(), left);
    std::fill_n(out.begin(), count, 0);
  }
  file->position += static_cast<uint32_t>(count);
  return Done(static_cast<uint16_t>(count));
}

FsResult<uint16_t> FileSystem::Write(uint16_t sft, std::span<const uint8_t> in) {
  OpenFile* file = impl_->file_table.Get(sft);
  if (file == nullptr) return Failed<uint16_t>(Fail(error::kInvalidHandle));
  in = in.first(std::min<size_t>(in.size(), kMaxTransfer));
  // Devices return from the switch before the access and drive checks, which apply to files alone.
  switch (file->kind) {
    case DeviceKind::kCon:
      Fault("the file system was asked to write to the console (entry " + std::to_string(sft) +
            ")");
    case DeviceKind::kPrn:
      impl_->printer_log.insert(impl_->printer_log.end(), in.begin(), in.end());
      return Done(static_cast<uint16_t>(in.size()));
    // The data is dropped but counted as written in full, since a short count would look like an
    // error to the program.
    case DeviceKind::kNul:
    case DeviceKind::kAux:
    case DeviceKind::kClock:
      return Done(static_cast<uint16_t>(in.size()));
    case DeviceKind::kFile:
      break;
  }
  // The order decides what the program sees: a handle without write access gives a plain error,
  // and only then can a missing or protected disk raise a critical error.
  if (!file->CanWrite()) return Failed<uint16_t>(Fail(error::kAccessDenied));
  const Impl::Drive& drive = *impl_->drives[file->drive];
  if (auto status = Impl::NotReady(drive, file->drive, true)) return Failed<uint16_t>(*status);
  if (auto refused = Impl::WriteRefused(drive, file->drive)) return Failed<uint16_t>(*refused);
  // Files without a host file live on the built-in drive, which WriteRefused has already turned
  // away, so getting here means the table is inconsistent.
  if (!file->host) Fault("a built-in file was opened on a writable drive");
  return impl_->WriteHost(*file, in);
}

FsResult<uint32_t> FileSystem::Seek(uint16_t sft, int32_t offset, uint8_t origin) {
  OpenFile* file = impl_->file_table.Get(sft);
  if (file == nullptr) return Failed<uint32_t>(Fail(error::kInvalidHandle));
  if (origin > kSeekFromEnd) return Failed<uint32_t>(Fail(error::kInvalidFunction));
  // A device has no position, so a seek succeeds and reports 0.
  if (file->kind != DeviceKind::kFile) return Done<uint32_t>(0);
  int64_t base = 0;
  if (origin == kSeekFromCurrent) base = file->position;
  if (origin == kSeekFromEnd) {
    // The size is taken at the time of the seek, so it includes what has been written through any
    // handle since the open.
    base = file->host ? static_cast<int64_t>(file->host->Size()) : file->builtin_size;
  }
  if (origin == kSeekFromStart) {
    // An offset of -1 from the start is therefore position FFFFFFFFh. Moving past the end does not
    // change the file; a later write may.
    file->position = static_cast<uint32_t>(offset);  // CX:DX taken as unsigned
  } else {
    // From position 10, an offset of -20 gives -10, stored as FFFFFFF6h. The sum is made in 64
    // bits, so it cannot overflow before the cast.
    file->position = static_cast<uint32_t>(base + offset);  // before the start wraps, as DOS
  }
  return Done(file->position);
}

// Unlike the functions that return a status, this one treats an index that is not open as an
// internal error, so callers check the handle first.
DeviceKind FileSystem::KindOf(uint16_t sft) const {
  const OpenFile* file = impl_->file_table.Get(sft);
  if (file == nullptr) {
    Fault("the kind of system file table entry " + std::to_string(sft) +
          " was asked, but it is not open");
  }
  return file->kind;
}

FsResult<DosStamp> FileSystem::GetStamp(uint16_t sft) const {
  const OpenFile* file = impl_->file_table.Get(sft);
  if (file == nullptr) return Failed<DosStamp>(Fail(error::kInvalidHandle));
  if (file->kind != DeviceKind::kFile) return Failed<DosStamp>(Fail(error::kInvalidFunction));
  if (!file->host) return Done(kBuiltinStamp);
  const auto when = file->host->ModifiedTime();
  // If the host cannot tell the time, the file gets kFirstDosStamp instead of an error.
  return Done(when ? DosStampOf(*when) : kFirstDosStamp);
}

FsStatus FileSystem::SetStamp(uint16_t sft, DosStamp stamp) {
  OpenFile* file = impl_->file_table.Get(sft);
  if (file == nullptr) return Fail(error::kInvalidHandle);
  if (file->kind != DeviceKind::kFile) return Fail(error::kInvalidFunction);
  // Changing the stamp needs a handle opened for writing; built-in files keep their fixed stamp.
  if (!file->host || !file->CanWrite()) return Fail(error::kAccessDenied);
  const auto when = HostTimeOf(stamp);
  // A stamp that has no host time is refused like a failure of the host itself.
  if (!when || !file->host->SetModifiedTime(*when)) return Fail(error::kAccessDenied);
  return {};
}

bool FileSystem::IsOpen(uint16_t sft) const {
  return impl_->file_table.Get(sft) != nullptr;
}

uint16_t FileSystem::table_size() const {
  return impl_->file_table.size();
}

uint16_t FileSystem::entries_in_use() const {
  return impl_->file_table.in_use();
}

FsStatus FileSystem::Delete(std::string_view dos_path) {
  // Patterns are not expanded: Locate refuses one as "file not found", so the caller must pass one
  // name at a time.
  auto located = impl_->Locate(dos_path, Role::kLookup, true);
  if (!located.ok()) return located.status;
  Impl::Located& at = located.value;
  if (!at.path.leaf) return Fail(error::kPathNotFound);
  if (at.path.device) return Fail(error::kAccessDenied);
  if (at.drive->builtin) {
    // A name that is not listed is reported as missing; only a listed one gets as far as the
    // write-protect error.
    if (!impl_->BuiltinEntry(*at.path.leaf)) return Fail(error::kFileNotFound);
    return Critical(at.path.drive, critical_code::kWriteProtect, true);
  }
  if (at.lookup.found == Found::kNo) return Fail(error::kFileNotFound);
  const HostEntry& entry = at.lookup.entry;
  if (at.lookup.found == Found::kRefused || entry.directory ||
      (Impl::Reported(*at.drive, entry) & attr::kReadOnly)) {
    return Fail(error::kAccessDenied);
  }
  if (auto refused = Impl::WriteRefused(*at.drive, at.path.drive)) return *refused;
  // The name goes, not what a link inside the folder points at.
  if (!at.drive->folder.Remove(entry.place, false)) return Fail(error::kAccessDenied);
  return {};
}

FsStatus FileSystem::Rename(std::string_view from, std::string_view to) {
  // Both paths are parsed before either is located, so that a malformed name or a move to another
  // drive is reported without touching a disk.
  const PathParse from_parse = impl_->Parse(from);
  const PathParse to_parse = impl_->Parse(to);
  if (from_parse.error != PathError::kNone) {
    return Fail(PathErrorCode(from_parse.error, Role::kLookup));
  }
  if (to_parse.error != PathError::kNone) return Fail(PathErrorCode(to_parse.error, Role::kCreate));
  // These are the holding drives, so with E: standing for C:\GAMES a file can be renamed from E:
  // to C:, while C: to D: is refused.
  if (from_parse.path.drive != to_parse.path.drive) return Fail(error::kNotSameDevice);
  auto source = impl_->Locate(from, Role::kLookup, true);
  if (!source.ok()) return source.status;
  const Impl::Located& old_at = source.value;
  if (!old_at.path.leaf) return Fail(error::kPathNotFound);
  if (old_at.path.device) return Fail(error::kAccessDenied);
  auto destination = impl_->Locate(to, Role::kCreate, true);
  if (!destination.ok()) return destination.status;
  const Impl::Located& new_at = destination.value;
  if (!new_at.path.leaf) return Fail(error::kPathNotFound);
  if (new_at.path.device) return Fail(error::kAccessDenied);
  Impl::Drive& drive = *old_at.drive;
  const uint8_t number = old_at.path.drive;
  if (drive.builtin) {
    if (!impl_->BuiltinEntry(*old_at.path.leaf)) return Fail(error::kFileNotFound);
    return Critical(number, critical_code::kWriteProtect, true);
  }
  if (old_at.lookup.found == Found::kNo) return Fail(error::kFileNotFound);
  if (old_at.lookup.found == Found::kRefused) return Fail(error::kAccessDenied);
  // The new name must be free; an entry the folder refuses also counts as taken. A rename never
  // overwrites a file.
  if (new_at.lookup.found != Found::kNo) return Fail(error::kAccessDenied);
  const HostEntry& entry = old_at.lookup.entry;
  // Current and substituted directories are stored as lists of names, which a rename would leave
  // stale. With C:\GAMES\SAVE current on C:, renaming C:\GAMES is refused. Plain files may move to
  // another directory of the drive.
  if (entry.directory) {
    // Directories are renamed in place, and never one that holds a current directory.
    if (new_at.path.dirs != old_at.path.dirs || IsPrefix(old_at.path.All(), drive.cwd) ||
        impl_->HoldsSubstitute(number, old_at.path.All())) {
      return Fail(error::kAccessDenied);
    }
  }
  if (auto refused = Impl::WriteRefused(drive, number)) return *refused;
  // Uses the entry's own place, so a link is renamed and its target stays where it is.
  if (!drive.folder.Rename(entry.place, new_at.dir / DisplayName(*new_at.path.leaf))) {
    return Fail(error::kAccessDenied);
  }
  return {};
}

FsResult<uint8_t> FileSystem::GetAttributes(std::string_view dos_path) {
  auto located = impl_->Locate(dos_path, Role::kLookup, false);
  if (!located.ok()) return Failed<uint8_t>(located.status);
  const Impl::Located& at = located.value;
  if (!at.path.leaf) return Failed<uint8_t>(Fail(error::kPathNotFound));
  // Devices have no directory entry and report no attributes.
  if (at.path.device) return Done<uint8_t>(0);
  if (at.drive->builtin) {
    const std::optional<FoundEntry> entry = impl_->BuiltinEntry(*at.path.leaf);
    if (!entry) return Failed<uint8_t>(Fail(error::kFileNotFound));
    return Done(entry->attributes);
  }
  switch (at.lookup.found) {
    case Found::kNo:
      return Failed<uint8_t>(Fail(error::kFileNotFound));
    case Found::kRefused:
      return Failed<uint8_t>(Fail(error::kAccessDenied));
    case Found::kYes:
      break;
  }
  // Goes through Reported, so files on a read-only drive show the read-only bit that Open and
  // Delete act on.
  return Done(Impl::Reported(*at.drive, at.lookup.entry));
}

FsStatus FileSystem::SetAttributes(std::string_view dos_path, uint8_t attributes) {
  // Tested before the path, so these bits are refused even when the file does not exist.
  if (attributes & kUnsettableAttributes) return Fail(error::kAccessDenied);
  auto located = impl_->Locate(dos_path, Role::kLookup, true);
  if (!located.ok()) return located.status;
  const Impl::Located& at = located.value;
  if (!at.path.leaf) return Fail(error::kPathNotFound);
  if (at.path.device) return Fail(error::kAccessDenied);
  if (at.drive->builtin) {
    if (!impl_->BuiltinEntry(*at.path.leaf)) return Fail(error::kFileNotFound);
    return Critical(at.path.drive, critical_code::kWriteProtect, true);
  }
  if (at.lookup.found == Found::kNo) return Fail(error::kFileNotFound);
  if (at.lookup.found == Found::kRefused) return Fail(error::kAccessDenied);
  if (auto refused = Impl::WriteRefused(*at.drive, at.path.drive)) return *refused;
  if (at.lookup.entry.directory) return {};  // directories keep their host modes
  // Only the read-only bit has an effect, through the host's write permission; the other permitted
  // bits are accepted and dropped.
  if (!at.drive->folder.SetWritable(at.lookup.entry.host, !(attributes & attr::kReadOnly))) {
    return Fail(error::kAccessDenied);
  }
  return {};
}

FsResult<FileSystem::DiskFree> FileSystem::FreeSpace(uint8_t named) {
  if (!DriveExists(named)) return Failed<DiskFree>(Fail(error::kInvalidDrive));
  // A substituted drive reports the space of the whole drive behind it, and critical errors carry
  // that drive's number.
  const uint8_t drive = impl_->Holder(named);
  const Impl::Drive& d = *impl_->drives[drive];
  if (auto status = Impl::NotReady(d, drive, false)) return Failed<DiskFree>(*status);
  uint64_t capacity = 0;
  uint64_t free = 0;
  if (d.builtin) {
    // The built-in drive is exactly full: its capacity is the sum of its files and nothing is
    // free.
    for (const FoundEntry& entry : impl_->BuiltinEntries()) capacity += entry.size;
  } else if (d.config.quota_bytes != 0) {
    capacity = d.config.quota_bytes;
    free = impl_->FreeBytes(d);
  } else if (const std::optional<fs::path> root = d.folder.Root()) {
    // With an error code passed in, fs::space does not throw. If it fails, both numbers stay 0 and
    // the drive shows as one cluster with none free.
    std::error_code ec;
    const fs::space_info space = fs::space(*root, ec);
    if (!ec) {
      capacity = space.capacity;
      free = space.available;
    }
  }
  if (d.config.read_only) free = 0;  // nothing can be written there
  // Taken from the capacity alone, so that the free and total counts use the same cluster size and
  // a program can compare them.
  const DiskGeometry geometry = GeometryFor(capacity);
  // A drive with something on it has at least one cluster, however small it is.
  const uint16_t total = std::max<uint16_t>(Clusters(capacity, geometry.cluster_bytes), 1);
  // Free clusters are capped at the total, so a host that reports more free than capacity cannot
  // produce an impossible drive.
  return Done(DiskFree{.sectors_per_cluster = geometry.sectors_per_cluster,
                       .free_clusters = std::min(Clusters(free, geometry.cluster_bytes), total),
                       .bytes_per_sector = kBytesPerSector,
                       .total_clusters = total});
}

FsResult<FindRecord> FileSystem::FindFirst(std::string_view dos_pattern, uint8_t attributes) {
  auto located = impl_->Locate(dos_pattern, Role::kLookup, false, true);
  if (!located.ok()) {
    if (located.status.error == error::kFileNotFound) {
      return Failed<FindRecord>(Fail(error::kNoMoreFiles));  // nothing can match that name
    }
    return Failed<FindRecord>(located.status);
  }
  const Impl::Located& at = located.value;
  const uint8_t drive = at.path.drive;
  if (!at.path.leaf) return Failed<FindRecord>(Fail(error::kNoMoreFiles));
  // Starts as finished, which is right for a label or a device: each is a single match, and
  // FindNext then stops at once. Only a directory match changes the state to kEntries.
  RecordState state{.drive = drive,
                    .last_name = *at.path.leaf,
                    .search_attributes = attributes,
                    .search_id = 0,
                    .state = FindState::kFinished};
  // A label search looks at nothing but the label, so it returns before any directory is listed.
  if (SearchesVolumeLabel(attributes)) {
    // In the root of the drive named, which on a substituted drive is a directory.
    const bool in_root = impl_->ParseNamed(dos_pattern).path.dirs.empty();
    const std::optional<DirName> label = Impl::LabelOf(*at.drive);
    if (!label || !in_root || !MatchesPattern(*at.path.leaf, *label)) {
      return Failed<FindRecord>(Fail(error::kNoMoreFiles));
    }
    return Done(MakeRecord(
        state,
        FoundEntry{
            .name = *label, .attributes = attr::kVolume, .stamp = kFirstDosStamp, .size = 0}));
  }
  // A device name matches without a file behind it, with size 0 and no attributes.
  if (at.path.device) {
    return Done(MakeRecord(
        state,
        FoundEntry{.name = *at.path.leaf, .attributes = 0, .stamp = kFirstDosStamp, .size = 0}));
  }
  const SearchKey key{.drive = drive, .dirs = at.path.dirs, .pattern = *at.path.leaf};
  const std::optional<FoundEntry> found =
      impl_->NextMatch(*at.drive, key, attributes, std::nullopt);
  if (!found) return Failed<FindRecord>(Fail(error::kNoMoreFiles));
  // The key is interned only after a match, so failed searches take no place in the table. The
  // record carries just the id, and the directory and pattern stay in the table.
  state.search_id = impl_->searches.Intern(key);
  state.state = FindState::kEntries;
  // Replaces the pattern put there at first; FindNext resumes after this name.
  state.last_name = found->name;
  return Done(MakeRecord(state, *found));
}

FsStatus FileSystem::FindNext(FindRecord& record) {
  std::optional<RecordState> state = ReadRecordState(record);
  // The record comes back from the caller, so an unreadable one or one that is already finished
  // simply ends the search.
  if (!state || state->state != FindState::kEntries) return Fail(error::kNoMoreFiles);
  const SearchKey* key = impl_->searches.Get(state->search_id);
  // The key found by id must name the same drive as the record, or the record belongs to some
  // other search.
  if (key == nullptr || key->drive != state->drive || !DriveExists(key->drive)) {
    return Fail(error::kNoMoreFiles);
  }
  const Impl::Drive& drive = *impl_->drives[key->drive];
  if (auto status = Impl::NotReady(drive, key->drive, false)) return *status;
  const std::optional<FoundEntry> found =
      impl_->NextMatch(drive, *key, state->search_attributes, state->last_name);
  if (!found) return Fail(error::kNoMoreFiles);
  // The name must be stored back in the record, or the next call would return the same entry
  // again. On a failure the record is left as it was.
  state->last_name = found->name;
  UpdateRecord(record, *state, *found);
  return {};
}

FsResult<std::string> FileSystem::VolumeLabel(uint8_t named) {
  if (!DriveExists(named)) return Failed<std::string>(Fail(error::kInvalidDrive));
  const uint8_t drive = impl_->Holder(named);
  const Impl::Drive& d = *impl_->drives[drive];
  if (auto status = Impl::NotReady(d, drive, false)) return Failed<std::string>(*status);
  const std::optional<DirName> label = Impl::LabelOf(d);
  // A drive without a label is not an error: the answer is an empty string.
  if (!label) return Done(std::string());
  // A label is a fixed-length name padded with spaces, which the loop below takes off.
  std::string text(label->begin(), label->end());
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return Done(text);
}

FsStatus FileSystem::SetVolumeLabel(uint8_t named, std::string_view label) {
  if (!DriveExists(named)) return Fail(error::kInvalidDrive);
  const uint8_t drive = impl_->Holder(named);
  const Impl::Drive& d = *impl_->drives[drive];
  if (auto status = Impl::NotReady(d, drive, true)) return *status;
  std::optional<DirName> name;
  // An empty text leaves `name` without a value, which asks WriteFolderLabel for no label. Any
  // other text must form a valid label, and that is checked before write protection.
  if (!label.empty()) {
    name = LabelFromText(label);
    if (!name) return Fail(error::kAccessDenied);
  }
  if (auto refused = Impl::WriteRefused(d, drive)) return *refused;
  if (!WriteFolderLabel(d.folder, name)) return Fail(error::kAccessDenied);
  return {};
}

// Works on the text alone: substitution is resolved, but whether the file exists is not checked.
// Patterns are refused.
FsResult<std::string> FileSystem::Canonical(std::string_view dos_path) const {
  const PathParse parse = impl_->Parse(dos_path);
  if (parse.error != PathError::kNone) {
    return Failed<std::string>(Fail(PathErrorCode(parse.error, Role::kLookup)));
  }
  if (parse.path.leaf_is_pattern) return Failed<std::string>(Fail(error::kFileNotFound));
  return Done(FullPathText(parse.path.drive, parse.path.All()));
}

FsResult<std::string> FileSystem::TrueName(std::string_view dos_path) const {
  const PathParse named = impl_->ParseNamed(dos_path);
  // An empty path is "file not found" here, unlike in PathErrorCode, so the codes are mapped
  // separately. Patterns are let through, which Canonical does not do.
  switch (named.error) {
    case PathError::kNone:
      break;
    case PathError::kEmpty:
    case PathError::kBadLeaf:
      return Failed<std::string>(Fail(error::kFileNotFound));
    default:
      return Failed<std::string>(Fail(error::kPathNotFound));
  }
  if (named.path.device) {
    // Blanking the extension leaves the bare device name, so NUL.TXT on C: becomes C:/NUL, with
    // the forward slash that marks a device. The drive is the one named, not the one behind a
    // substitution.
    DirName device = *named.path.leaf;  // NUL.TXT is NUL
    std::fill(device.begin() + kNameChars, device.end(), ' ');
    std::string text;
    text += static_cast<char>('A' + named.path.drive);
    text += kDeviceDirectory;
    return Done(text + DisplayName(device));
  }
  // The first parse had no error and substitution adds none, so this one is not checked again.
  // With E: standing for C:\GAMES, E:\SAVE becomes C:\GAMES\SAVE.
  const PathParse parse = impl_->Parse(dos_path);
  return Done(FullPathText(parse.path.drive, parse.path.All()));
}

std::optional<std::string> FileSystem::BuiltinName(std::string_view dos_path) const {
  const PathParse parse = impl_->Parse(dos_path);
  const DosPath& path = parse.path;
  if (parse.error != PathError::kNone || path.drive != kBuiltinDrive || !path.dirs.empty() ||
      !path.leaf || path.leaf_is_pattern || path.device || !impl_->builtin_files) {
    return std::nullopt;
  }
  for (const BuiltinFile& file : impl_->builtin_files()) {
    // Compares DOS forms but returns the name as the list spells it. The last name is known to be
    // present here, so a listed name without a DOS form cannot match by accident.
    if (VisibleHostName(file.name) == path.leaf) return file.name;
  }
  return std::nullopt;
}

FsStatus FileSystem::Substitute(uint8_t drive, std::string_view dos_path) {
  // The range test comes first because it guards the array index. A letter in use, by a folder or
  // another substitution, is not replaced.
  if (drive >= kBuiltinDrive || impl_->drives[drive]) return Fail(error::kInvalidDrive);
  const PathParse named = impl_->ParseNamed(dos_path);
  if (named.error != PathError::kNone) return Fail(PathErrorCode(named.error, Role::kCreate));
  const Impl::Drive& on = *impl_->drives[named.path.drive];
  // Refusing a substituted drive as the target keeps every substitution one step deep, which Parse
  // and Holder depend on.
  if (on.builtin || on.subst) return Fail(error::kInvalidDrive);
  if (named.path.leaf_is_pattern || named.path.device) return Fail(error::kPathNotFound);
  if (auto status = Impl::NotReady(on, named.path.drive, false)) return *status;
  std::vector<DirName> dirs = named.path.All();
  if (DirectoryText(dirs).size() > kMaxDirectoryText || !on.folder.Directory(dirs)) {
    return Fail(error::kPathNotFound);
  }
  // The slot is filled only after every check has passed, so a failure leaves the letter free.
  Impl::Drive& made = impl_->drives[drive].emplace();
  made.config.letter = static_cast<char>('A' + drive);
  made.subst = Impl::Drive::Substitute{.drive = named.path.drive, .dirs = std::move(dirs)};
  return {};
}

FsStatus FileSystem::EndSubstitute(uint8_t drive) {
  // The current drive must go on existing, so its substitution cannot be ended. SubstituteOf also
  // covers the range check.
  if (!SubstituteOf(drive) || drive == impl_->current) return Fail(error::kInvalidDrive);
  // Open files and running searches carry the number of the holding drive, so they go on working
  // after the letter is gone.
  impl_->drives[drive].reset();
  return {};
}

std::optional<std::string> FileSystem::SubstituteOf(uint8_t drive) const {
  if (drive >= kDriveCount || !impl_->drives[drive] || !impl_->drives[drive]->subst) {
    return std::nullopt;
  }
  const Impl::Drive::Substitute& subst = *impl_->drives[drive]->subst;
  // Built from the stored names, so the text is the full path on the holding drive, such as
  // C:\GAMES for E:.
  return FullPathText(subst.drive, subst.dirs);
}

// Swaps the settings and folder of an existing host drive. Unlike the constructor it answers a bad
// letter with false, and it neither adds drives nor touches substituted ones.
bool FileSystem::Reconfigure(const DriveConfig& config) {
  const char letter = static_cast<char>(
      config.letter >= 'a' && config.letter <= 'z' ? config.letter - 'a' + 'A' : config.letter);
  if (letter < 'A' || letter >= 'A' + kBuiltinDrive) return false;
  std::optional<Impl::Drive>& drive = impl_->drives[letter - 'A'];
  if (!drive || drive->subst) return false;
  drive->config = config;
  // Set again because the assignment above brings in the letter as the caller wrote it, perhaps in
  // lower case.
  drive->config.letter = letter;
  drive->folder = HostFolder(config.folder);
  return true;
}

const std::vector<uint8_t>& FileSystem::printer_log() const {
  return impl_->printer_log;
}

}  // namespace pc::dos
