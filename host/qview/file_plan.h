// How the host's files reach the PC. Each file's folder becomes a drive (read-only, C: up
// to X:) and QVIEW is given the file's DOS name there. A file DOS cannot name that way
// (a long name, an extension other than KVR, which QVIEW's name rule would replace, or a
// name whose other spelling in case DOS sees instead) is
// linked or copied into a staging folder under a short name first, on drive Y: (mapped
// only when some file needs it). A file
// that does not exist is given to QVIEW all the same, so that it answers as it answers
// any missing file. More folders than drive letters make further batches, each shown by
// a PC of its own.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/dos/dos_config.h"

namespace pc::qview {

// A temporary folder, made when it is first asked for and removed with everything in it
// when the object goes; most runs never need one.
class StagingFolder {
 public:
  StagingFolder() = default;
  ~StagingFolder();
  StagingFolder(const StagingFolder&) = delete;
  StagingFolder& operator=(const StagingFolder&) = delete;
  // Throws std::filesystem::filesystem_error when the folder cannot be made.
  const std::filesystem::path& path();
  bool made() const { return !path_.empty(); }

 private:
  std::filesystem::path path_;
};

struct PlannedFile {
  std::filesystem::path host;  // as given on the command line
  size_t batch = 0;
  std::string dos_argument;  // QVIEW's argument: "C:\\SHOT.KVR"
  // Why the file could not be staged ("cannot be read: ..."); empty when it could. Such a
  // file is refused with this reason, and the files after it are shown all the same.
  std::string problem;
};

struct FilePlan {
  std::vector<std::vector<dos::DriveConfig>> batches;  // the drives of each batch's PC
  std::vector<PlannedFile> files;                      // in the order given
};

inline constexpr char kFirstFolderDrive = 'C';
inline constexpr char kLastFolderDrive = 'X';
inline constexpr char kStagingDrive = 'Y';

FilePlan PlanFiles(const std::vector<std::filesystem::path>& files, StagingFolder& staging);

// Output names for a folder of results: each file's name without its extension, made
// unique with "-2", "-3"... when two files share one.
std::vector<std::string> OutputStems(const std::vector<std::filesystem::path>& files);

}  // namespace pc::qview
