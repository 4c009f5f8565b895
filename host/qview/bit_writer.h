// Bits into a byte buffer, the first bit written the lowest of its byte, as deflate
// orders them: a 64-bit store of pending bits spilled four bytes at a time. A copy on the
// stack for a long run of writes keeps its state in registers (the bytes it stores could
// otherwise be any object's, its own fields included); copied back after.
#pragma once

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pc::qview {

class BitWriter {
 public:
  // Appends to out from its current end.
  explicit BitWriter(std::vector<uint8_t>& out) : out_(&out), pos_(out.size()) {}

  // The low n bits of value (n up to 32, no bit set above them).
  void Put(uint64_t value, int n) {
    pending_ |= value << count_;
    count_ += n;
    if (count_ >= kSpillBits) Spill();
  }
  // For a run of PutReserved: room for n more bytes and a spill's store past them. Grown
  // a step at a time as Put grows it, so no page is zero-filled further ahead.
  void ReserveRun(size_t n) {
    if (out_->size() < pos_ + n + sizeof(uint32_t)) {
      out_->resize(pos_ + std::max(n + sizeof(uint32_t), kGrowStep));
    }
  }
  // As Put, into the room ReserveRun made: no bounds check at a spill.
  void PutReserved(uint64_t value, int n) {
    pending_ |= value << count_;
    count_ += n;
    if (count_ >= kSpillBits) Store();
  }
  // Zero bits up to the next byte boundary, and every pending byte into the buffer.
  void AlignToByte() {
    while (count_ > 0) {
      Reserve(1);
      (*out_)[pos_++] = static_cast<uint8_t>(pending_);
      pending_ >>= kByteBits;
      count_ = count_ > kByteBits ? count_ - kByteBits : 0;
    }
    pending_ = 0;
  }
  // Byte-aligned: ends the buffer where the written bytes end.
  void Finish() {
    AlignToByte();
    out_->resize(pos_);
  }

 private:
  static constexpr int kSpillBits = 32;
  static constexpr int kByteBits = 8;
  // The buffer grows in steps of a page or so: zero-filled by the vector, so each step
  // touches only pages about to be written.
  static constexpr size_t kGrowStep = 4096;

  void Reserve(size_t n) {
    if (out_->size() < pos_ + n) out_->resize(pos_ + n + kGrowStep);
  }
  void Spill() {
    Reserve(sizeof(uint32_t));
    Store();
  }
  void Store() {
    uint32_t word = static_cast<uint32_t>(pending_);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap32(word);
    std::memcpy(out_->data() + pos_, &word, sizeof word);
    pos_ += sizeof word;
    pending_ >>= kSpillBits;
    count_ -= kSpillBits;
  }

  std::vector<uint8_t>* out_;
  size_t pos_;
  uint64_t pending_ = 0;
  int count_ = 0;
};

}  // namespace pc::qview
