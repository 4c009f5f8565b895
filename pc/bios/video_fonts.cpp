#include "pc/bios/video_fonts.h"

#include <algorithm>
#include <numeric>
#include <span>
#include <vector>

#include "pc/bios/rom_font_glyphs.h"
#include "pc/bios/video_modes.h"
#include "pc/cpu/native.h"
#include "pc/memory.h"

namespace pc::video {

namespace {

constexpr uint16_t kUpperHalf = 128 * kCell8;  // the 8x8 font's second half begins here
// A table of 9-dot replacements is a list of (character, glyph) ended by a 00h byte; the
// fonts here need none, so each holds just its end mark.
constexpr uint16_t kReplacementTableSize = 1;
constexpr uint8_t kReplacementEnd = 0x00;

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
  std::span<const uint8_t> bytes;
};

constexpr std::array<uint8_t, kReplacementTableSize> kNoReplacements = {kReplacementEnd};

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
      specs = {{FontTable::k8x8, kRomGlyphs8x8},
               {FontTable::k8x14, kRomGlyphs8x14},
               {FontTable::k9x14Replacements, kNoReplacements}};
      rom_size = kEgaRomSize;
      break;
    case AdapterType::kVga:
      specs = {{FontTable::k8x8, kRomGlyphs8x8},
               {FontTable::k8x14, kRomGlyphs8x14},
               {FontTable::k8x16, kRomGlyphs8x16},
               {FontTable::k9x14Replacements, kNoReplacements},
               {FontTable::k9x16Replacements, kNoReplacements}};
      rom_size = kVgaRomSize;
      break;
    case AdapterType::kMcga:
      specs = {{FontTable::k8x8, kRomGlyphs8x8}, {FontTable::k8x16, kRomGlyphs8x16}};
      segment = kMcgaFonts.segment();
      offset = kMcgaFonts.offset();
      break;
  }

  // The tables one after another, from `offset` on.
  std::vector<uint8_t> tables;
  for (const TableSpec& layout : specs) {
    rom.tables_[Index(layout.table)] =
        FarPtr(segment, static_cast<uint16_t>(offset + tables.size()));
    tables.insert(tables.end(), layout.bytes.begin(), layout.bytes.end());
  }
  if (rom.tables_[Index(FontTable::k8x8)]) {
    rom.tables_[Index(FontTable::k8x8Upper)] = *rom.tables_[Index(FontTable::k8x8)] + kUpperHalf;
  }

  if (rom_size == 0) {
    memory.PokeBlock(FarPtr(segment, offset).Linear(), tables);
    return rom;
  }
  // An option ROM: signature, size in 512-byte blocks, an entry that returns at once, the
  // tables, and a last byte that makes the bytes sum to zero as the POST checks.
  const LinearAddress base = FarPtr(segment, 0).Linear();
  memory.SetKind(base, rom_size, PageKind::kRom);
  std::vector<uint8_t> image(rom_size, 0);
  std::copy(tables.begin(), tables.end(), image.begin() + offset);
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
