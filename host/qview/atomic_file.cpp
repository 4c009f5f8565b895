#include "host/qview/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace pc::qview {

namespace {

constexpr mode_t kFileMode = 0666;  // narrowed by the umask, as for any new file
constexpr int kNameAttempts = 100;

std::string Reason(const std::filesystem::path& path, const char* what, int error) {
  return "cannot " + std::string(what) + " " + path.string() + ": " + std::strerror(error);
}

// A name in the target's folder that nothing else uses: ".NAME.qview-PID-N".
std::filesystem::path TemporaryName(const std::filesystem::path& target) {
  static std::atomic<unsigned> counter{0};
  const std::string name = "." + target.filename().string() + ".qview-" + std::to_string(getpid()) +
                           "-" + std::to_string(counter++);
  return target.parent_path() / name;
}

bool WriteAll(int fd, std::span<const uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t done = write(fd, bytes.data(), bytes.size());
    if (done < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<size_t>(done));
  }
  return true;
}

}  // namespace

void WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes) {
  std::filesystem::path temp;
  int fd = -1;
  for (int attempt = 0; attempt < kNameAttempts && fd < 0; ++attempt) {
    temp = TemporaryName(target);
    fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode);
    if (fd < 0 && errno != EEXIST) throw OutputError(Reason(target, "create", errno));
  }
  if (fd < 0) throw OutputError(Reason(target, "create", EEXIST));
  if (!WriteAll(fd, bytes)) {
    const int error = errno;
    close(fd);
    unlink(temp.c_str());
    throw OutputError(Reason(target, "write", error));
  }
  if (close(fd) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    throw OutputError(Reason(target, "write", error));
  }
  if (std::rename(temp.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temp.c_str());
    throw OutputError(Reason(target, "replace", error));
  }
}

void WriteFileAtomically(const std::filesystem::path& target, std::string_view text) {
  WriteFileAtomically(
      target, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

}  // namespace pc::qview
