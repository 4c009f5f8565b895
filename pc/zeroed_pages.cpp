#include "pc/zeroed_pages.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace pc {

namespace {

uintptr_t HostPageSize() {
  static const uintptr_t size = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  return size;
}

// Blocks handed back, kept for the next machine of the process: taking one is cheaper than
// mapping fresh pages and faulting in again the ones a machine always uses.
class Pool {
 public:
  static Pool& Instance() {
    static Pool* pool = new Pool;  // never destroyed: blocks may come back at exit
    return *pool;
  }
  uint8_t* Take(std::size_t size) {
    const std::lock_guard lock(mutex_);
    for (auto it = blocks_.begin(); it != blocks_.end(); ++it) {
      if (it->second == size) {
        uint8_t* data = it->first;
        blocks_.erase(it);
        return data;
      }
    }
    return nullptr;
  }
  bool Keep(uint8_t* data, std::size_t size) {
    const std::lock_guard lock(mutex_);
    if (std::count_if(blocks_.begin(), blocks_.end(),
                      [&](const auto& block) { return block.second == size; }) >= kLimitPerSize) {
      return false;
    }
    blocks_.emplace_back(data, size);
    return true;
  }

 private:
  static constexpr std::ptrdiff_t kLimitPerSize = 4;
  std::mutex mutex_;
  std::vector<std::pair<uint8_t*, std::size_t>> blocks_;
};

// Makes a block that was in use zero again: the pages the system holds for it are cleared
// in place, every other page is dropped (it reads zero when next touched, even one that
// had gone to swap).
void Clean(uint8_t* data, std::size_t size) {
  const std::size_t page = HostPageSize();
  const std::size_t pages = (size + page - 1) / page;
  std::vector<unsigned char> resident(pages);
  if (mincore(data, size, resident.data()) != 0) {
    std::memset(data, 0, size);
    return;
  }
  for (std::size_t i = 0; i < pages;) {
    std::size_t j = i;
    const bool held = (resident[i] & 1) != 0;
    while (j < pages && ((resident[j] & 1) != 0) == held) ++j;
    uint8_t* const from = data + i * page;
    const std::size_t length = std::min(j * page, size) - i * page;
    if (held || madvise(from, length, MADV_DONTNEED) != 0) std::memset(from, 0, length);
    i = j;
  }
}

}  // namespace

ZeroedPages::ZeroedPages(std::size_t size) : size_(size) {
  if (uint8_t* kept = Pool::Instance().Take(size)) {
    Clean(kept, size);
    data_ = kept;
    return;
  }
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
}

ZeroedPages::~ZeroedPages() {
  if (data_ != nullptr && !Pool::Instance().Keep(data_, size_)) munmap(data_, size_);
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
