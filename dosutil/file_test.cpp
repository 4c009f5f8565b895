#include "dosutil/file_test.h"

#include "pc/runtime/record_file.h"
#include "pc/runtime/runtime.h"

namespace pc::dosutil {

namespace {
constexpr uint16_t kByteRecords = 1;
constexpr uint8_t kReadWriteAccess = 2;

// Sets a value for the length of a scope and puts the old one back, whatever way it ends.
template <typename T>
class Temporarily {
 public:
  Temporarily(T& place, T value) : place_(place), old_(place) { place_ = value; }
  ~Temporarily() { place_ = old_; }
  Temporarily(const Temporarily&) = delete;
  Temporarily& operator=(const Temporarily&) = delete;

 private:
  T& place_;
  T old_;
};
}  // namespace

bool FileTest::FileIsPresent(const runtime::PString& Name) {
  if (Name.empty()) return false;
  runtime::RecordFile file(rt_, kByteRecords);
  file.Assign(Name.view());
  // The answer is this open's own: an error left over from before is not its outcome.
  rt_.IoResult();
  {
    // The open is tested, not checked: a failure is an answer here, never a run-time error.
    Temporarily<bool> unchecked(rt_.IoChecking, false);
    Temporarily<uint8_t> access(rt_.FileMode, kReadWriteAccess);
    file.Reset();
  }
  const uint16_t result = IoResultHook ? IoResultHook() : rt_.IoResult();
  // A hook can call an open a failure that DOS let through (a critical error answered
  // Ignore under DOS 2.x hands out a handle): whatever the answer, no handle stays open.
  if (file.state == runtime::FileState::kOpen) {
    Temporarily<bool> unchecked(rt_.IoChecking, false);
    file.Close();
    rt_.IoResult();
  }
  return result == 0;
}

}  // namespace pc::dosutil
