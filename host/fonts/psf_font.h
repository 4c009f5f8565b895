// Console fonts in the PC Screen Font formats (PSF1 and PSF2), plain or gzip-compressed,
// as Linux consoles use them. Each of the 256 code page 437 bytes gets a glyph: through the
// font's Unicode table when it has one (so a font in another order still draws the PC's
// characters), else by its position.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pc::fonts {

class FontError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class PsfFont {
 public:
  static constexpr int kMaxDimension = 64;  // pixels, either way
  static constexpr int kBitsPerByte = 8;
  static constexpr uint8_t kLeftmostBit = 0x80;

  int width() const { return width_; }
  int height() const { return height_; }
  size_t glyph_count() const { return glyph_count_; }
  bool has_unicode_table() const { return has_unicode_table_; }

  // The glyph that draws a code page 437 byte; nullopt when the font has none for it.
  std::optional<size_t> GlyphOf(uint8_t byte) const { return glyph_of_byte_[byte]; }
  // Whether the pixel at (x, y) of a byte's glyph is set; false when it has no glyph.
  bool Pixel(uint8_t byte, int x, int y) const;
  // The same for a glyph by its index (below glyph_count(), x and y inside the cell).
  bool GlyphPixel(size_t glyph, int x, int y) const {
    const uint8_t bits = bits_[glyph * glyph_bytes_ + static_cast<size_t>(y) * row_bytes_ +
                               static_cast<size_t>(x / kBitsPerByte)];
    return (bits & (kLeftmostBit >> (x % kBitsPerByte))) != 0;
  }
  // The rows of a glyph, each `row_bytes()` long, most significant bit leftmost.
  std::span<const uint8_t> GlyphBits(size_t glyph) const;
  size_t row_bytes() const { return row_bytes_; }

  // Draws `byte` with the glyph `other` draws it with; both fonts must have one size.
  // Throws FontError when they differ or `other` has no glyph for the byte.
  void TakeGlyph(uint8_t byte, const PsfFont& other);

  // From the file's bytes, already decompressed. Throws FontError naming what is wrong.
  static PsfFont Parse(std::span<const uint8_t> bytes);
  // 256 glyphs 8 dots wide in code page 437 order, `height` bytes each, the leftmost dot in
  // bit 7: the layout of the PC's ROM fonts. Throws FontError when the sizes disagree.
  static PsfFont FromCp437Rows(int height, std::span<const uint8_t> bits);

 private:
  void MapBytes(const std::vector<std::vector<char32_t>>& code_points);

  int width_ = 0;
  int height_ = 0;
  size_t glyph_count_ = 0;
  size_t row_bytes_ = 0;
  size_t glyph_bytes_ = 0;
  bool has_unicode_table_ = false;
  std::vector<uint8_t> bits_;
  std::array<std::optional<size_t>, 256> glyph_of_byte_{};
};

// Reads a font file, gzip-compressed or not. Throws FontError with the path in the text.
PsfFont LoadPsfFile(const std::filesystem::path& path);

// The font used when none is given: Debian's console-data package installs it.
inline constexpr const char* kDefaultFontPath = "/usr/share/consolefonts/default8x16.psf.gz";
inline constexpr const char* kFontPackage = "console-data";

// The default font (from `path`, normally the default's), or a FontError that says which
// package provides it.
PsfFont LoadDefaultFont(const std::filesystem::path& path = kDefaultFontPath);

}  // namespace pc::fonts
