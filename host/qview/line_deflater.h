// A zlib stream (deflate inside, Adler-32 after) of a picture's scan lines, written as
// the lines come.
//
// A general compressor finds repeats by hashing every position into a table over the
// whole input held in memory. A picture of a text screen repeats itself in places known
// beforehand: a scan line repeats the one above wholly or in spans (blank glyph lines,
// vertical strokes, the background), a byte runs on (the background between glyphs, line
// characters), a cell repeats the cell before. So the caller names the few distances
// where repeats are to be found, and each position tries only those, taking the longest
// match; only the lines those distances reach back are kept. No hash table, no buffer of
// the whole picture. Matches run on from one line into the next, so a run of equal lines
// costs a few tokens. The tokens are coded in dynamic Huffman blocks of a bounded size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "host/qview/bit_writer.h"

namespace pc::qview {

class LineDeflater {
 public:
  // The longest distance a match may have: deflate's window.
  static constexpr size_t kMaxDistance = 32768;
  static constexpr size_t kMaxDistances = 8;

  LineDeflater();
  ~LineDeflater();
  LineDeflater(const LineDeflater&) = delete;
  LineDeflater& operator=(const LineDeflater&) = delete;

  // A stream may be made in parts, one after another or at the same time by deflaters of
  // their own, and joined by putting their bytes one after the other: the first part
  // opens it (the zlib header), the last closes it (the final block). A part that does
  // not close it ends on a byte boundary, after an empty stored block. Only a stream of
  // one part has its checksum written; of the others Adler() gives each part's sum, for
  // the caller to join and write after the last.
  //
  // Starts a stream, or a part of one, appended to out (left to the deflater until
  // Finish), of lines line_bytes long, its matches tried at the given distances (1 to
  // kMaxDistance, at most kMaxDistances of them). Throws std::invalid_argument for a line
  // of no bytes or a distance out of range.
  void Begin(std::vector<uint8_t>& out, size_t line_bytes, std::span<const size_t> distances,
             bool opens_stream = true);
  // Where the next line's bytes go; valid until CommitLine or KeepLine.
  uint8_t* NextLine() { return history_.get() + line_start_; }
  // Codes the line written at NextLine().
  void CommitLine();
  // For a part that does not open the stream, before its first CommitLine: the line
  // written at NextLine() is one the part before ended with. Not coded nor summed, only
  // kept for matches to reach back into, as the decoder's window holds it.
  void KeepLine();
  // Ends the stream or the part: its last block, and the checksum of a whole stream.
  // Begin starts another.
  void Finish(bool closes_stream = true);
  // The Adler-32 of the lines committed since Begin, once they are finished.
  uint32_t Adler() const { return adler_; }

  // Tokens in a block before it is coded; a small block keeps the token buffer small.
  static constexpr size_t kBlockTokens = 8192;
  static constexpr size_t kWordBits = 64;
  // Compares whole words of bytes of a and b into bit masks, as fast as the processor can.
  using MarkWords = void (*)(const uint8_t* a, const uint8_t* b, size_t words, uint64_t* eq);

 private:
  static constexpr size_t kLiteralLengthSymbols = 286;
  static constexpr size_t kDistanceSymbols = 30;

  void EmitLiterals(const uint8_t* bytes, size_t count);
  [[gnu::noinline]] void EmitLiteralsAcrossBlocks(const uint8_t* bytes, size_t count);
  struct Match {
    size_t length = 0;
    size_t slot = 0;
  };
  // The longest match at byte i of the line (to its end at most) among the distances.
  [[gnu::always_inline]] Match FindMatch(size_t i) const;
  void MarkEqualBytes(const uint8_t* line, size_t before, size_t d, uint64_t* eq) const;
  void NextLineStart();
  // Adds the committed lines not yet in the checksum: many lines at a time, where the
  // checksum runs several times faster than over one line.
  void SumLines();
  void EmitMatch(size_t length, size_t slot);
  // The open match, ending just before end, in pieces deflate can code.
  void ClosePending(const uint8_t* end);
  [[gnu::noinline]] void ClosePendingInPieces(const uint8_t* end, size_t length);
  void WriteBlock(bool final);

  size_t line_bytes_ = 0;
  std::array<size_t, kMaxDistances> distances_{};
  std::array<uint8_t, kMaxDistances> distance_symbols_{};
  std::array<size_t, kMaxDistances> min_lengths_{};
  size_t distance_count_ = 0;
  // The lines the distances reach back into, and the line being written after them.
  std::unique_ptr<uint8_t[]> history_;
  size_t history_capacity_ = 0;
  size_t keep_ = 0;  // bytes of history kept when the buffer is shifted down
  size_t line_start_ = 0;
  size_t line_slot_ = kMaxDistances;  // the distance of a whole line, if one is tried
  // For each distance a bit for each byte of the line: whether it equals the byte that
  // far back; and where a match long enough to take starts at any distance.
  MarkWords mark_words_;
  size_t words_ = 0;
  uint64_t last_word_mask_ = 0;  // the line's bits in its last word
  std::unique_ptr<uint64_t[]> equal_;
  std::unique_ptr<uint64_t[]> starts_;
  size_t mask_capacity_ = 0;
  // The match still open at the end of the last line, which the next may continue.
  size_t pending_length_ = 0;
  size_t pending_slot_ = 0;
  uint32_t adler_ = 1;
  size_t summed_ = 0;  // the history before this offset is in adler_
  // A literal byte below 256, else (slot + 1) << 8 | (length - 3).
  std::unique_ptr<uint16_t[]> tokens_;
  size_t token_count_ = 0;
  std::array<uint32_t, kLiteralLengthSymbols> literal_frequencies_{};
  std::array<uint32_t, kDistanceSymbols> distance_frequencies_{};
  bool opens_stream_ = true;
  std::optional<BitWriter> bits_;  // while a stream is open
};

}  // namespace pc::qview
