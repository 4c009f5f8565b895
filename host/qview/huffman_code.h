// Length-limited canonical Huffman codes as a deflate block header describes them: each
// used symbol gets a code length (1 to the limit), and the codes follow from the lengths.
#pragma once

#include <cstdint>
#include <span>

namespace pc::qview {

// The code lengths for symbols of the given frequencies (0 for unused symbols), none
// longer than max_bits. The code is always complete, as an inflater demands: when fewer
// than two symbols are used, symbols 0 and 1 (or the used one and another) get 1 bit, so
// a single symbol still has a code. frequencies.size() must equal lengths.size(), be at
// least 2 and at most 2^max_bits.
void BuildCodeLengths(std::span<const uint32_t> frequencies, int max_bits,
                      std::span<uint8_t> lengths);

// The canonical codes for those lengths, each bit-reversed so that it can be written into
// a deflate stream's bits from the low end (the stream sends a code's top bit first).
void BuildCanonicalCodes(std::span<const uint8_t> lengths, std::span<uint16_t> codes);

}  // namespace pc::qview
