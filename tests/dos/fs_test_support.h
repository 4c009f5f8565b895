// Host folders for file system tests: a fresh temporary folder per test, removed afterwards,
// with helpers to lay out and inspect host files.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/file_system.h"

namespace pc::dos::testing {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (fs::temp_directory_path() / "dosfs-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteHostFile(const fs::path& path, std::string_view content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
}

inline std::string ReadHostFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline mode_t HostMode(const fs::path& path) {
  struct stat info {};
  ::lstat(path.c_str(), &info);
  return info.st_mode;
}

// Every entry below a folder (links not followed) with its mode and, for files, content.
inline std::map<std::string, std::string> TreeSnapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::path& p = it->path();
    std::string description = std::to_string(HostMode(p));
    if (it->is_regular_file() && !it->is_symlink()) description += ":" + ReadHostFile(p);
    tree[fs::relative(p, root).string()] = description;
  }
  return tree;
}

// Names of a host directory, sorted.
inline std::vector<std::string> HostNames(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

inline std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The whole content of a DOS file read through the file system, or "<error N>".
inline std::string ReadThrough(FileSystem& files, std::string_view dos_path) {
  const FsResult<uint16_t> opened = files.Open(dos_path, 0);
  if (!opened.ok()) return "<error " + std::to_string(opened.status.error) + ">";
  std::string content;
  std::vector<uint8_t> buffer(512);
  for (;;) {
    const FsResult<uint16_t> got = files.Read(opened.value, buffer);
    if (!got.ok() || got.value == 0) break;
    content.append(buffer.begin(), buffer.begin() + got.value);
  }
  files.Close(opened.value);
  return content;
}

inline DriveConfig HostDrive(char letter, const fs::path& folder) {
  DriveConfig config;
  config.letter = letter;
  config.folder = folder;
  return config;
}

// C: and D: on two folders of a fresh temporary folder, Z: with two programs.
class FileSystemTest : public ::testing::Test {
 protected:
  FileSystemTest() {
    fs::create_directory(c_dir());
    fs::create_directory(d_dir());
  }

  const fs::path& base() const { return temp_.path(); }
  fs::path c_dir() const { return base() / "c"; }
  fs::path d_dir() const { return base() / "d"; }

  // Builds the file system; `adjust` may set faults and quotas of the two drives first.
  FileSystem& Build(const std::function<void(DriveConfig& c, DriveConfig& d)>& adjust = {},
                    uint16_t files = 20) {
    DriveConfig c = HostDrive('C', c_dir());
    DriveConfig d = HostDrive('D', d_dir());
    if (adjust) adjust(c, d);
    files_ = std::make_unique<FileSystem>(std::vector<DriveConfig>{c, d}, files,
                                          [this] { return builtin_; });
    return *files_;
  }
  FileSystem& files() { return *files_; }

  std::vector<BuiltinFile> builtin_ = {{"MODE.COM", 1234}, {"QVIEW.EXE", 99}};

 private:
  TempFolder temp_;
  std::unique_ptr<FileSystem> files_;
};

}  // namespace pc::dos::testing
