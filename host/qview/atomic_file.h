// Output files appear whole or not at all. The bytes go to a file with no name in the
// target's folder (O_TMPFILE), which is linked in as the target when there is none yet,
// or else flushed to the disk and only then renamed over the target. A process killed on
// the way leaves nothing behind, and after a crash of the system a replaced target is the
// whole new file or what was there before (the folder is not flushed, so the new name may
// not have reached the disk). A new target is not flushed: there was nothing to lose, and
// after a crash it may be missing or cut short, like any file written without a flush.
// Where the file system has no unnamed files, a short hidden name stands in for it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>

namespace pc::qview {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One output file on its way. Throws OutputError (with the path, made safe to print, and
// the system's reason); a file never committed is gone again when the object goes.
class AtomicOutput {
 public:
  enum class Temporary : uint8_t { kUnnamedWherePossible, kNamed };

  explicit AtomicOutput(std::filesystem::path target,
                        Temporary temporary = Temporary::kUnnamedWherePossible);
  ~AtomicOutput();
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;

  void Write(std::span<const uint8_t> bytes);
  // Puts the file in the target's place; a file it replaces is kept until the new bytes
  // are on the disk.
  void Commit();
  bool unnamed() const { return temp_name_.empty(); }

 private:
  void Discard();
  void Close();                                         // throws OutputError
  int LinkAs(const std::filesystem::path& name) const;  // 0, or the errno
  bool FlushNamed() const;  // the named temporary's bytes to the disk; false with errno

  std::filesystem::path target_;
  std::filesystem::path folder_;
  std::filesystem::path temp_name_;  // empty while the file has no name
  int fd_ = -1;
};

void WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);
void WriteFileAtomically(const std::filesystem::path& target, std::string_view text);

}  // namespace pc::qview
