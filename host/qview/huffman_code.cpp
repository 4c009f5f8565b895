#include "host/qview/huffman_code.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

namespace pc::qview {

namespace {

constexpr int kMaxSymbols = 288;  // the literal/length alphabet, the largest
constexpr int kMaxCodeBits = 15;

// Huffman depths of leaves sorted by rising frequency, by the two-queue method: the
// leaves in order, and the inner nodes in the order they are made, which is also rising.
// depths[i] is the depth of the i-th leaf.
void HuffmanDepths(std::span<const uint32_t> sorted_weights, std::span<int> depths) {
  const int n = static_cast<int>(sorted_weights.size());
  // Nodes 0..n-1 are the leaves, n.. the inner nodes; parent[] links each to its parent.
  std::array<uint64_t, 2 * kMaxSymbols> weight{};
  std::array<int, 2 * kMaxSymbols> parent{};
  for (int i = 0; i < n; ++i)
    weight[static_cast<size_t>(i)] = sorted_weights[static_cast<size_t>(i)];
  int next_leaf = 0;
  int next_inner = n;
  int made = n;
  const auto take_smallest = [&]() {
    if (next_leaf < n && (next_inner == made || weight[static_cast<size_t>(next_leaf)] <=
                                                    weight[static_cast<size_t>(next_inner)])) {
      return next_leaf++;
    }
    return next_inner++;
  };
  for (int k = 0; k < n - 1; ++k) {
    const int a = take_smallest();
    const int b = take_smallest();
    weight[static_cast<size_t>(made)] =
        weight[static_cast<size_t>(a)] + weight[static_cast<size_t>(b)];
    parent[static_cast<size_t>(a)] = made;
    parent[static_cast<size_t>(b)] = made;
    ++made;
  }
  // The root is the last node made; every node's parent is made after it, so the depths
  // come out walking down from the root.
  std::array<int, 2 * kMaxSymbols> depth{};
  for (int node = made - 2; node >= 0; --node) {
    depth[static_cast<size_t>(node)] =
        depth[static_cast<size_t>(parent[static_cast<size_t>(node)])] + 1;
  }
  for (int i = 0; i < n; ++i) depths[static_cast<size_t>(i)] = depth[static_cast<size_t>(i)];
}

}  // namespace

void BuildCodeLengths(std::span<const uint32_t> frequencies, int max_bits,
                      std::span<uint8_t> lengths) {
  assert(frequencies.size() == lengths.size() && lengths.size() >= 2 &&
         lengths.size() <= kMaxSymbols && max_bits <= kMaxCodeBits &&
         lengths.size() <= (size_t{1} << max_bits));
  std::fill(lengths.begin(), lengths.end(), uint8_t{0});
  std::array<uint16_t, kMaxSymbols> used{};
  int n = 0;
  for (size_t s = 0; s < frequencies.size(); ++s) {
    if (frequencies[s] != 0) used[static_cast<size_t>(n++)] = static_cast<uint16_t>(s);
  }
  if (n < 2) {
    // One code of one bit is no complete code: give a second symbol the other bit.
    const size_t first = n == 1 ? used[0] : 0;
    lengths[first] = 1;
    lengths[first == 0 ? 1 : 0] = 1;
    return;
  }
  const auto order = std::span(used).first(static_cast<size_t>(n));
  std::sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
    return frequencies[a] != frequencies[b] ? frequencies[a] < frequencies[b] : a < b;
  });
  std::array<uint32_t, kMaxSymbols> sorted_weights{};
  for (int i = 0; i < n; ++i)
    sorted_weights[static_cast<size_t>(i)] = frequencies[order[static_cast<size_t>(i)]];
  std::array<int, kMaxSymbols> depths{};
  HuffmanDepths(std::span(sorted_weights).first(static_cast<size_t>(n)),
                std::span(depths).first(static_cast<size_t>(n)));

  // How many leaves have each length, the deepest cut to max_bits. Cutting them makes
  // the lengths over-full (the sum of 2^-length above 1); each step below takes a leaf
  // above the limit, and a leaf of length l < max_bits that becomes an inner node with it
  // and the old leaf as children at l + 1: the sum falls by 2^-max_bits, until it is 1.
  std::array<int, 2 * kMaxSymbols> count{};
  for (int i = 0; i < n; ++i)
    ++count[static_cast<size_t>(std::min(depths[static_cast<size_t>(i)], max_bits))];
  uint64_t kraft = 0;  // in units of 2^-max_bits
  for (int l = 1; l <= max_bits; ++l)
    kraft += static_cast<uint64_t>(count[static_cast<size_t>(l)]) << (max_bits - l);
  const uint64_t full = uint64_t{1} << max_bits;
  while (kraft > full) {
    int l = max_bits - 1;
    while (count[static_cast<size_t>(l)] == 0) --l;
    --count[static_cast<size_t>(l)];
    count[static_cast<size_t>(l + 1)] += 2;
    --count[static_cast<size_t>(max_bits)];
    --kraft;
  }
  // The longest codes to the rarest symbols.
  int i = 0;
  for (int l = max_bits; l >= 1; --l) {
    for (int k = 0; k < count[static_cast<size_t>(l)]; ++k)
      lengths[order[static_cast<size_t>(i++)]] = static_cast<uint8_t>(l);
  }
}

void BuildCanonicalCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes) {
  std::array<uint16_t, kMaxCodeBits + 2> next{};
  std::array<uint16_t, kMaxCodeBits + 1> count{};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint16_t code = 0;
  for (int l = 1; l <= kMaxCodeBits; ++l) {
    code = static_cast<uint16_t>((code + count[static_cast<size_t>(l - 1)]) << 1);
    next[static_cast<size_t>(l)] = code;
  }
  for (size_t s = 0; s < lengths.size(); ++s) {
    const int l = lengths[s];
    if (l == 0) {
      codes[s] = 0;
      continue;
    }
    uint32_t c = next[static_cast<size_t>(l)]++;
    uint32_t reversed = 0;
    for (int b = 0; b < l; ++b, c >>= 1) reversed = reversed << 1 | (c & 1);
    codes[s] = static_cast<uint16_t>(reversed);
  }
}

}  // namespace pc::qview
