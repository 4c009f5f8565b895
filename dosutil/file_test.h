// The file-test module: whether a file of a given name can be opened. What counts as the
// outcome of the open can be taken over through IoResultHook, for a program that folds
// more than DOS's own answer into its I/O results (a critical-error record, say).
#pragma once

#include <cstdint>
#include <functional>

#include "pc/runtime/pstring.h"

namespace pc::runtime {
class Runtime;
}

namespace pc::dosutil {

class FileTest {
 public:
  explicit FileTest(runtime::Runtime& runtime) : rt_(runtime) {}
  FileTest(const FileTest&) = delete;
  FileTest& operator=(const FileTest&) = delete;

  // Empty at start: the open's own I/O result counts. When set, its answer (0 = success)
  // counts instead.
  std::function<uint16_t()> IoResultHook;

  // True when the file opens for reading and writing (INT 21h 3Dh, mode 2); it is closed
  // again at once. An empty name is false without a DOS call. Every failure is false
  // and leaves no file open.
  bool FileIsPresent(const runtime::PString& Name);

 private:
  runtime::Runtime& rt_;
};

}  // namespace pc::dosutil
