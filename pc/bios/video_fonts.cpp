#include "pc/bios/video_fonts.h"

#include <array>
#include <span>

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
constexpr size_t kHeaderSize = 4;  // signature, size, entry
constexpr uint32_t kEgaRomSize = 16 * 1024;
constexpr uint32_t kVgaRomSize = 32 * 1024;
constexpr uint16_t kFirstTableOffset = 0x0100;
// The VGA's tables, which end below the checksum byte at the ROM's top.
static_assert(kFirstTableOffset + std::tuple_size_v<decltype(kRomGlyphs8x8)> +
                  std::tuple_size_v<decltype(kRomGlyphs8x14)> +
                  std::tuple_size_v<decltype(kRomGlyphs8x16)> + 2 * kReplacementTableSize <
              kVgaRomSize);

// The MCGA's BIOS is part of the system ROM; its fonts sit below the BIOS code.
constexpr FarPtr kMcgaFonts{0xF000, 0x8000};

struct TableSpec {
  FontTable table;
  std::span<const uint8_t> bytes;
  const uint8_t* sum;  // the low byte of the sum of the bytes
};

constexpr std::array<uint8_t, kReplacementTableSize> kNoReplacements = {kReplacementEnd};
constexpr uint8_t kNoReplacementsSum = kReplacementEnd;

constexpr TableSpec kEgaTables[] = {
    {FontTable::k8x8, kRomGlyphs8x8, &kRomGlyphs8x8Sum},
    {FontTable::k8x14, kRomGlyphs8x14, &kRomGlyphs8x14Sum},
    {FontTable::k9x14Replacements, kNoReplacements, &kNoReplacementsSum}};
constexpr TableSpec kVgaTables[] = {
    {FontTable::k8x8, kRomGlyphs8x8, &kRomGlyphs8x8Sum},
    {FontTable::k8x14, kRomGlyphs8x14, &kRomGlyphs8x14Sum},
    {FontTable::k8x16, kRomGlyphs8x16, &kRomGlyphs8x16Sum},
    {FontTable::k9x14Replacements, kNoReplacements, &kNoReplacementsSum},
    {FontTable::k9x16Replacements, kNoReplacements, &kNoReplacementsSum}};
constexpr TableSpec kMcgaTables[] = {{FontTable::k8x8, kRomGlyphs8x8, &kRomGlyphs8x8Sum},
                                     {FontTable::k8x16, kRomGlyphs8x16, &kRomGlyphs8x16Sum}};

size_t Index(FontTable table) {
  return static_cast<size_t>(table) - kFirstRomFontSelector;
}

}  // namespace

FontRom FontRom::Install(Memory& memory, AdapterType adapter) {
  FontRom rom;
  std::span<const TableSpec> specs;
  uint16_t segment = kOptionRomSegment;
  uint16_t offset = kFirstTableOffset;
  uint32_t rom_size = 0;
  switch (adapter) {
    case AdapterType::kMda:
    case AdapterType::kCga:
      return rom;
    case AdapterType::kEgaColor:
    case AdapterType::kEgaMono:
      specs = kEgaTables;
      rom_size = kEgaRomSize;
      break;
    case AdapterType::kVga:
      specs = kVgaTables;
      rom_size = kVgaRomSize;
      break;
    case AdapterType::kMcga:
      specs = kMcgaTables;
      segment = kMcgaFonts.segment();
      offset = kMcgaFonts.offset();
      break;
  }

  // The tables one after another, from `offset` on.
  const bool option_rom = rom_size != 0;
  const LinearAddress base = FarPtr(segment, 0).Linear();
  if (option_rom) {
    // An option ROM: zeros but for its signature, size in 512-byte blocks, an entry that
    // returns at once, the tables, and a last byte that makes the bytes sum to zero as the
    // POST checks.
    memory.SetKind(base, rom_size, PageKind::kRom);
    memory.PokeZeros(base, rom_size);
  }
  uint16_t at = offset;
  uint8_t sum = 0;
  for (const TableSpec& layout : specs) {
    rom.tables_[Index(layout.table)] = FarPtr(segment, at);
    memory.PokeBlock(FarPtr(segment, at).Linear(), layout.bytes);
    sum = static_cast<uint8_t>(sum + *layout.sum);
    at = static_cast<uint16_t>(at + layout.bytes.size());
  }
  if (rom.tables_[Index(FontTable::k8x8)]) {
    rom.tables_[Index(FontTable::k8x8Upper)] = *rom.tables_[Index(FontTable::k8x8)] + kUpperHalf;
  }
  if (!option_rom) return rom;

  const std::array<uint8_t, kHeaderSize> header{kOptionRomSignature1, kOptionRomSignature2,
                                                static_cast<uint8_t>(rom_size / kOptionRomBlock),
                                                opcode::kRetf};
  memory.PokeBlock(base, header);
  for (const uint8_t byte : header) sum = static_cast<uint8_t>(sum + byte);
  memory.Poke(base + (rom_size - 1), static_cast<uint8_t>(-sum));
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
