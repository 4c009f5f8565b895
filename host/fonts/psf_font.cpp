/*
 * Turns console font bytes into glyph bitmaps and a map from each code page 437 byte to a glyph
 * index. A file goes from LoadDefaultFont through LoadPsfFile, which unpacks it, to Parse, which
 * checks the header before it trusts any size, copies the bitmaps, reads the Unicode table if the
 * flags announce one and ends with MapBytes. TakeGlyph may later add glyphs at the end of the
 * bitmaps. Malformed fonts are reported as FontError, to which LoadPsfFile adds the path.
 */
#include "host/fonts/psf_font.h"

#include <zlib.h>

#include <memory>
#include <string_view>

#include "host/render/cp437.h"
#include "host/render/utf8.h"

namespace pc::fonts {

namespace {

namespace psf1 {
constexpr uint8_t kMagic0 = 0x36;
constexpr uint8_t kMagic1 = 0x04;
constexpr size_t kHeaderBytes = 4;
constexpr uint8_t kMode512 = 0x01;
constexpr uint8_t kModeHasTable = 0x02;
constexpr uint8_t kModeHasSequences = 0x04;
constexpr size_t kGlyphs = 256;
constexpr size_t kGlyphs512 = 512;
constexpr int kWidth = 8;
constexpr uint16_t kEndOfGlyph = 0xFFFF;
constexpr uint16_t kStartOfSequence = 0xFFFE;
}  // namespace psf1

namespace psf2 {
constexpr uint32_t kMagic = 0x864AB572;  // 72 B5 4A 86 in the file
constexpr size_t kHeaderBytes = 32;
constexpr uint32_t kFlagHasTable = 0x01;
constexpr uint8_t kEndOfGlyph = 0xFF;
constexpr uint8_t kStartOfSequence = 0xFE;
// Header fields, each a little-endian 32-bit word.
constexpr size_t kHeaderSizeAt = 8;
constexpr size_t kFlagsAt = 12;
constexpr size_t kLengthAt = 16;
constexpr size_t kCharSizeAt = 20;
constexpr size_t kHeightAt = 24;
constexpr size_t kWidthAt = 28;
}  // namespace psf2

constexpr size_t kByteValues = 256;
// No console font comes near this; a bigger file is not a font.
constexpr size_t kMaxFileBytes = 8u << 20;
// With at most 64 pixels either way a glyph takes at most 512 bytes, so this count holds the
// bitmaps to 32 MiB.
constexpr size_t kMaxGlyphs = 65536;

// The caller makes sure that four bytes stand at `at`. Each byte is widened first, since a byte
// shifted by 24 as an int could reach the sign bit.
uint32_t Le32(std::span<const uint8_t> b, size_t at) {
  return uint32_t{b[at]} | uint32_t{b[at + 1]} << 8 | uint32_t{b[at + 2]} << 16 |
         uint32_t{b[at + 3]} << 24;
}

// Takes long so that PSF2's 32-bit fields are tested before Parse narrows them to int. A zero size
// is refused too.
void CheckDimensions(long width, long height) {
  if (width < 1 || height < 1 || width > PsfFont::kMaxDimension ||
      height > PsfFont::kMaxDimension) {
    throw FontError("glyphs of " + std::to_string(width) + "x" + std::to_string(height) +
                    " pixels are not supported");
  }
}

// PSF1's table: per glyph, 16-bit code points up to FFFFh; after FFFEh come sequences of
// combining characters, which a single cell cannot use.
std::vector<std::vector<char32_t>> ReadPsf1Table(std::span<const uint8_t> table, size_t glyphs) {
  std::vector<std::vector<char32_t>> code_points(glyphs);
  size_t at = 0;
  for (size_t g = 0; g < glyphs; ++g) {
    bool in_sequence = false;
    for (;;) {
      // Each glyph needs its own end mark, even one that names nothing; bytes after the last
      // glyph's mark are not read.
      if (at + 2 > table.size()) throw FontError("the Unicode table is cut short");
      const uint16_t value = static_cast<uint16_t>(table[at] | table[at + 1] << 8);
      at += 2;
      if (value == psf1::kEndOfGlyph) break;
      // Stays set until the glyph ends, and is set before the test below so that FFFEh itself is
      // not stored: 0041h, FFFEh, 0041h, 030Ah, FFFFh yields only 0041h.
      if (value == psf1::kStartOfSequence) in_sequence = true;
      if (!in_sequence) code_points[g].push_back(value);
    }
  }
  return code_points;
}

// PSF2's table: per glyph, UTF-8 characters up to FFh; FEh starts sequences.
std::vector<std::vector<char32_t>> ReadPsf2Table(std::span<const uint8_t> table, size_t glyphs) {
  std::vector<std::vector<char32_t>> code_points(glyphs);
  const std::string_view text(reinterpret_cast<const char*>(table.data()), table.size());
  size_t at = 0;
  for (size_t g = 0; g < glyphs; ++g) {
    bool in_sequence = false;
    for (;;) {
      if (at >= table.size()) throw FontError("the Unicode table is cut short");
      // The two marks are looked for before decoding; neither FFh nor FEh occurs in UTF-8, so they
      // cannot be part of a character.
      if (table[at] == psf2::kEndOfGlyph) {
        ++at;
        break;
      }
      if (table[at] == psf2::kStartOfSequence) {
        ++at;
        in_sequence = true;
        continue;
      }
      // A malformed character names nothing; the bytes it took are skipped.
      const std::optional<char32_t> cp = render::utf8::Decode(text, at);
      // Characters in a sequence are decoded all the same, to move `at` past them, and then
      // dropped.
      if (cp && !in_sequence) code_points[g].push_back(*cp);
    }
  }
  return code_points;
}

}  // namespace

bool PsfFont::Pixel(uint8_t byte, int x, int y) const {
  const std::optional<size_t> glyph = glyph_of_byte_[byte];
  // GlyphPixel checks nothing, so the bounds are tested here; an x beyond the width would read
  // padding or another row.
  if (!glyph || x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return GlyphPixel(*glyph, x, y);
}

std::span<const uint8_t> PsfFont::GlyphBits(size_t glyph) const {
  if (glyph >= glyph_count_) throw std::out_of_range("no such glyph");
  return std::span<const uint8_t>(bits_).subspan(glyph * glyph_bytes_, glyph_bytes_);
}

// Appends the new glyph instead of overwriting the old one, which other bytes may share. Equal
// width and height also mean equal bytes per glyph, so the copied rows fit the layout.
void PsfFont::TakeGlyph(uint8_t byte, const PsfFont& other) {
  if (other.width_ != width_ || other.height_ != height_) {
    throw FontError("the fonts differ in size");
  }
  const std::optional<size_t> glyph = other.GlyphOf(byte);
  if (!glyph) throw FontError("the font has no glyph for the character");
  // A copy first: `other` may be this font, whose bits move as they grow.
  const std::span<const uint8_t> from = other.GlyphBits(*glyph);
  const std::vector<uint8_t> bits(from.begin(), from.end());
  bits_.insert(bits_.end(), bits.begin(), bits.end());
  // The old count is the new glyph's index: in a font of 256 glyphs the first one taken becomes
  // 256, the next 257.
  glyph_of_byte_[byte] = glyph_count_++;
}

void PsfFont::MapBytes(const std::vector<std::vector<char32_t>>& code_points) {
  // A glyph that stands at the byte's own position and says so wins; then the first glyph
  // whose table names the byte's character; then the position alone.
  for (size_t g = 0; g < code_points.size() && g < kByteValues; ++g) {
    for (const char32_t cp : code_points[g]) {
      const std::optional<uint8_t> byte = render::Cp437FromCodePoint(cp);
      if (byte && *byte == g) glyph_of_byte_[*byte] = g;
    }
  }
  // Bytes already mapped are left alone, so the lowest glyph wins: if glyphs 300 and 400 both name
  // é, byte 82h gets 300.
  for (size_t g = 0; g < code_points.size(); ++g) {
    for (const char32_t cp : code_points[g]) {
      const std::optional<uint8_t> byte = render::Cp437FromCodePoint(cp);
      if (byte && !glyph_of_byte_[*byte]) glyph_of_byte_[*byte] = g;
    }
  }
  // Without a table the list is empty and this pass maps everything. A font of 128 glyphs with no
  // table leaves 80h to FFh without a glyph.
  for (size_t b = 0; b < kByteValues && b < glyph_count_; ++b) {
    if (!glyph_of_byte_[b]) glyph_of_byte_[b] = b;
  }
}

PsfFont PsfFont::FromCp437Rows(int height, std::span<const uint8_t> bits) {
  // Comes before the cast to size_t, which would turn a negative height into a huge size.
  CheckDimensions(psf1::kWidth, height);
  PsfFont font;
  font.width_ = psf1::kWidth;
  font.height_ = height;
  font.row_bytes_ = 1;
  font.glyph_bytes_ = static_cast<size_t>(height);
  font.glyph_count_ = kByteValues;
  // The size must match exactly: 16 lines need 256 * 16 = 4096 bytes.
  if (bits.size() != font.glyph_count_ * font.glyph_bytes_) {
    throw FontError("the glyphs do not fill 256 characters of " + std::to_string(height) +
                    " lines");
  }
  font.bits_.assign(bits.begin(), bits.end());
  for (size_t b = 0; b < kByteValues; ++b) font.glyph_of_byte_[b] = b;
  return font;
}

PsfFont PsfFont::Parse(std::span<const uint8_t> bytes) {
  PsfFont font;
  std::span<const uint8_t> table;
  bool psf2_table = false;
  // The length is tested first, so the header bytes read below exist.
  if (bytes.size() >= psf1::kHeaderBytes && bytes[0] == psf1::kMagic0 &&
      bytes[1] == psf1::kMagic1) {
    const uint8_t mode = bytes[2];
    font.width_ = psf1::kWidth;
    font.height_ = bytes[3];
    CheckDimensions(font.width_, font.height_);
    font.glyph_count_ = (mode & psf1::kMode512) ? psf1::kGlyphs512 : psf1::kGlyphs;
    // Either bit announces the table, so a font that sets only the sequence bit has its table read
    // too.
    font.has_unicode_table_ = (mode & (psf1::kModeHasTable | psf1::kModeHasSequences)) != 0;
    font.row_bytes_ = 1;
    font.glyph_bytes_ = static_cast<size_t>(font.height_);
    // For 256 glyphs of 16 lines this is 4 + 4096 = 4100; the table, if there is one, starts
    // there.
    const size_t end = psf1::kHeaderBytes + font.glyph_count_ * font.glyph_bytes_;
    if (bytes.size() < end) throw FontError("the glyphs are cut short");
    font.bits_.assign(bytes.begin() + psf1::kHeaderBytes, bytes.begin() + end);
    table = bytes.subspan(end);
  } else if (bytes.size() >= psf2::kHeaderBytes && Le32(bytes, 0) == psf2::kMagic) {
    const uint32_t header = Le32(bytes, psf2::kHeaderSizeAt);
    const uint32_t flags = Le32(bytes, psf2::kFlagsAt);
    const uint32_t length = Le32(bytes, psf2::kLengthAt);
    const uint32_t char_size = Le32(bytes, psf2::kCharSizeAt);
    const uint32_t height = Le32(bytes, psf2::kHeightAt);
    const uint32_t width = Le32(bytes, psf2::kWidthAt);
    // Must precede the arithmetic below, which cannot wrap once both sides are at most 64.
    CheckDimensions(width, height);
    font.width_ = static_cast<int>(width);
    font.height_ = static_cast<int>(height);
    // Rows are padded to whole bytes: a width of 8 takes one byte, 9 takes two, so a 9x16 glyph
    // has 32 bytes.
    font.row_bytes_ = (width + kBitsPerByte - 1) / kBitsPerByte;
    font.glyph_bytes_ = font.row_bytes_ * height;
    if (char_size != font.glyph_bytes_) throw FontError("the glyph size does not match");
    if (length == 0 || length > kMaxGlyphs) throw FontError("the glyph count is out of range");
    // A header longer than 32 bytes is accepted; the glyphs start where it says it ends.
    if (header < psf2::kHeaderBytes || header > bytes.size()) {
      throw FontError("the header size is out of range");
    }
    font.glyph_count_ = length;
    const size_t end = header + font.glyph_count_ * font.glyph_bytes_;
    if (bytes.size() < end) throw FontError("the glyphs are cut short");
    font.bits_.assign(bytes.begin() + header, bytes.begin() + static_cast<ptrdiff_t>(end));
    font.has_unicode_table_ = (flags & psf2::kFlagHasTable) != 0;
    table = bytes.subspan(end);
    psf2_table = true;
  } else {
    throw FontError("not a PSF1 or PSF2 font");
  }
  std::vector<std::vector<char32_t>> code_points;
  if (font.has_unicode_table_) {
    code_points = psf2_table ? ReadPsf2Table(table, font.glyph_count_)
                             : ReadPsf1Table(table, font.glyph_count_);
  }
  // Runs with or without a table, since it also does the mapping by position.
  font.MapBytes(code_points);
  return font;
}

PsfFont LoadPsfFile(const std::filesystem::path& path) {
  // gzread passes a file that is not compressed through unchanged.
  const std::unique_ptr<gzFile_s, int (*)(gzFile)> file(gzopen(path.c_str(), "rb"), gzclose);
  if (!file) throw FontError("cannot open font file " + path.string());
  std::vector<uint8_t> bytes;
  uint8_t chunk[16384];
  for (;;) {
    const int got = gzread(file.get(), chunk, sizeof chunk);
    if (got < 0) throw FontError("cannot read font file " + path.string());
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
    // Counts decompressed bytes after each chunk, so a small gzip file that unpacks to a huge one
    // is stopped early.
    if (bytes.size() > kMaxFileBytes) throw FontError(path.string() + " is too large for a font");
  }
  try {
    return PsfFont::Parse(bytes);
  } catch (const FontError& e) {
    throw FontError(path.string() + ": " + e.what());
  }
}

PsfFont LoadDefaultFont(const std::filesystem::path& path) {
  std::error_code error;
  // The overload with an error code does not throw; a path that cannot be examined is reported as
  // missing as well.
  if (!std::filesystem::exists(path, error)) {
    throw FontError("no font: " + path.string() + " is missing; install the Debian package " +
                    kFontPackage + " or give a PSF font with --font FILE");
  }
  return LoadPsfFile(path);
}

}  // namespace pc::fonts
