#include "pc/bios/video_fonts.h"

#include <numeric>
#include <vector>

#include "pc/bios/video_modes.h"
#include "pc/memory.h"
#include "pc/cpu/native.h"

namespace pc::video {

namespace {

constexpr int kCharacters = 256;
constexpr uint16_t kUpperHalf = 128 * kCell8;  // the 8x8 font's second half begins here
// A table of 9-dot replacements is a list of (character, glyph) ended by a 00h byte; the
// blank fonts need none, so each holds just its end mark.
constexpr uint16_t kReplacementTableSize = 1;

constexpr uint16_t kOptionRomSegment = 0xC000;
constexpr uint8_t kOptionRomSignature1 = 0x55;
constexpr uint8_t kOptionRomSignature2 = 0xAA;
constexpr uint16_t kOptionRomBlock = 512;
constexpr uint16_t kSizeOffset = 2;
constexpr uint16_t kEntryOffset = 3;
constexpr uint32_t kEgaRomSize = 16 * 1024;
constexpr uint32_t kVgaRomSize = 32 * 1024;
constexpr uint16_t kFirstTableOffset = 0x0100;

// The MCGA's BIOS is part of the system ROM; its fonts sit below the BIOS code.
constexpr FarPtr kMcgaFonts{0xF000, 0x8000};

struct TableSpec {
  FontTable table;
  uint16_t size;
};

constexpr uint16_t GlyphBytes(int height) {
  return static_cast<uint16_t>(kCharacters * height);
}

size_t Index(FontTable table) {
  return static_cast<size_t>(table) - kFirstRomFontSelector;
}

}  // namespace

FontRom FontRom::Install(Memory& memory, AdapterType adapter) {
  FontRom rom;
  std::vector<TableSpec> specs;
  uint16_t segment = kOptionRomSegment;
  uint16_t offset = kFirstTableOffset;
  uint32_t rom_size = 0;
  switch (adapter) {
    case AdapterType::kMda:
    case AdapterType::kCga:
      return rom;
    case AdapterType::kEgaColor:
    case AdapterType::kEgaMono:
      specs = {{FontTable::k8x8, GlyphBytes(kCell8)},
               {FontTable::k8x14, GlyphBytes(kCell14)},
               {FontTable::k9x14Replacements, kReplacementTableSize}};
      rom_size = kEgaRomSize;
      break;
    case AdapterType::kVga:
      specs = {{FontTable::k8x8, GlyphBytes(kCell8)},
               {FontTable::k8x14, GlyphBytes(kCell14)},
               {FontTable::k8x16, GlyphBytes(kCell16)},
               {FontTable::k9x14Replacements, kReplacementTableSize},
               {FontTable::k9x16Replacements, kReplacementTableSize}};
      rom_size = kVgaRomSize;
      break;
    case AdapterType::kMcga:
      specs = {{FontTable::k8x8, GlyphBytes(kCell8)}, {FontTable::k8x16, GlyphBytes(kCell16)}};
      segment = kMcgaFonts.segment();
      offset = kMcgaFonts.offset();
      break;
  }

  uint32_t end = offset;
  for (const TableSpec& layout : specs) {
    rom.tables_[Index(layout.table)] = FarPtr(segment, static_cast<uint16_t>(end));
    end += layout.size;
  }
  if (rom.tables_[Index(FontTable::k8x8)]) {
    rom.tables_[Index(FontTable::k8x8Upper)] = *rom.tables_[Index(FontTable::k8x8)] + kUpperHalf;
  }

  if (rom_size == 0) {
    // In the system ROM: blank the tables' bytes.
    const std::vector<uint8_t> blank(end - offset, 0);
    memory.PokeBlock(FarPtr(segment, offset).Linear(), blank);
    return rom;
  }
  // An option ROM: signature, size in 512-byte blocks, an entry that returns at once, the
  // tables, and a last byte that makes the bytes sum to zero as the POST checks.
  const LinearAddress base = FarPtr(segment, 0).Linear();
  memory.SetKind(base, rom_size, PageKind::kRom);
  std::vector<uint8_t> image(rom_size, 0);
  image[0] = kOptionRomSignature1;
  image[1] = kOptionRomSignature2;
  image[kSizeOffset] = static_cast<uint8_t>(rom_size / kOptionRomBlock);
  image[kEntryOffset] = opcode::kRetf;
  const uint8_t sum = std::accumulate(image.begin(), image.end(), uint8_t{0});
  image.back() = static_cast<uint8_t>(-sum);
  memory.PokeBlock(base, image);
  return rom;
}

std::optional<FarPtr> FontRom::Table(FontTable table) const {
  return tables_[Index(table)];
}

std::optional<FarPtr> FontRom::ForHeight(int char_height) const {
  switch (char_height) {
    case kCell8:
      return Table(FontTable::k8x8);
    case kCell14:
      return Table(FontTable::k8x14);
    case kCell16:
      return Table(FontTable::k8x16);
    default:
      return std::nullopt;
  }
}

}  // namespace pc::video
