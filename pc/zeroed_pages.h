// A block of the system's zeroed pages, mapped page-aligned: a page costs host memory only
// once it is touched, and zeroing whole pages hands them back, so a short-lived machine
// pays only for the pages it uses. A block that goes is kept for the next one of its size
// in the process (a few of each size) and handed out zeroed again.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pc {

class ZeroedPages {
 public:
  explicit ZeroedPages(std::size_t size);  // throws std::bad_alloc
  ~ZeroedPages();
  ZeroedPages(ZeroedPages&& other) noexcept;
  ZeroedPages& operator=(ZeroedPages&& other) noexcept;

  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

  // Bytes [begin, end) of the block zero again: the whole pages among them are dropped
  // (they come back zero-filled when next touched), the ends are cleared.
  void Zero(std::size_t begin, std::size_t end);

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace pc
