#include "pc/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <new>
#include <utility>

namespace pc {

namespace {

uintptr_t HostPageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

}  // namespace

ZeroedPages::ZeroedPages(std::size_t size) : size_(size) {
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
}

ZeroedPages::~ZeroedPages() {
  if (data_ != nullptr) munmap(data_, size_);
}

ZeroedPages::ZeroedPages(ZeroedPages&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

ZeroedPages& ZeroedPages::operator=(ZeroedPages&& other) noexcept {
  std::swap(data_, other.data_);
  std::swap(size_, other.size_);
  return *this;
}

void ZeroedPages::Zero(std::size_t begin, std::size_t end) {
  if (begin >= end) return;
  uint8_t* const from = data_ + begin;
  uint8_t* const to = data_ + end;
  const uintptr_t page = HostPageSize();
  auto* first =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(from) + page - 1) & ~(page - 1));
  auto* last = reinterpret_cast<uint8_t*>(reinterpret_cast<uintptr_t>(to) & ~(page - 1));
  if (first < last && madvise(first, static_cast<size_t>(last - first), MADV_DONTNEED) == 0) {
    std::memset(from, 0, static_cast<size_t>(first - from));
    std::memset(last, 0, static_cast<size_t>(to - last));
    return;
  }
  std::memset(from, 0, static_cast<size_t>(to - from));
}

}  // namespace pc
