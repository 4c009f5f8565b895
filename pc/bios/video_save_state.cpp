// INT 10h 1Ch (VGA): the size of, saving and restoring the video state, in three parts a
// program picks with CX: bit 0 the adapter's registers, bit 1 the BIOS data area's video
// fields, bit 2 the colour table and its ports. The buffer starts with a header whose first
// words are the offsets of the parts saved (0 for one left out); the parts follow it.
// 12h BL = 35h keeps the register part the same way when it switches displays.
#include <algorithm>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/video_services.h"
#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint8_t kStateSize = 0x00;
constexpr uint8_t kStateSave = 0x01;
constexpr uint8_t kStateRestore = 0x02;
constexpr uint8_t kStateAnswered = 0x1C;
// The size call answers in blocks of this many bytes.
constexpr uint16_t kBlockSize = 64;

constexpr uint16_t kPartHardware = 0x0001;
constexpr uint16_t kPartBiosData = 0x0002;
constexpr uint16_t kPartColors = 0x0004;

// The header: a word offset for each part, in the order of the CX bits.
namespace header {
constexpr uint16_t kHardwareOffset = 0x00;
constexpr uint16_t kBiosDataOffset = 0x02;
constexpr uint16_t kColorsOffset = 0x04;
// Three words are used and the rest stays zero. As no part can start inside the header, an offset
// of 0 is free to mean that a part is absent.
constexpr uint16_t kSize = 0x20;
}  // namespace header

// The register part.
namespace hw {
// Offsets count from the start of the part, not of the buffer. SaveHardwareState and
// RestoreHardwareState share them, so a change here makes buffers saved earlier unreadable.
constexpr uint16_t kCrtcIndex = 0x00;
constexpr uint16_t kAttributeIndex = 0x01;
constexpr uint16_t kAttributeFlipFlop = 0x02;  // 1: the next write to 3C0h is data
constexpr uint16_t kSequencerIndex = 0x03;
constexpr uint16_t kGraphicsIndex = 0x04;
constexpr uint16_t kMiscOutput = 0x05;
constexpr uint16_t kModeControl = 0x06;  // the MCGA's CGA-style registers
constexpr uint16_t kColorSelect = 0x07;
constexpr uint16_t kFlags = 0x08;
// The register arrays must not run into each other: 10h + 19h = 29h, 30h + 15h = 45h, 48h + 5 =
// 4Dh, 50h + 9 = 59h, and 5Ch + 4 ends exactly where the mode fields begin.
constexpr uint16_t kCrtc = 0x10;       // 19h registers
constexpr uint16_t kAttribute = 0x30;  // 15h registers
constexpr uint16_t kSequencer = 0x48;  // 5 registers
constexpr uint16_t kGraphics = 0x50;   // 9 registers
constexpr uint16_t kLatches = 0x5C;    // 4 planes
// What the BIOS told the adapter of the mode.
constexpr uint16_t kMode = 0x60;
constexpr uint16_t kModeFlags = 0x61;
constexpr uint16_t kColumns = 0x62;  // word
constexpr uint16_t kRows = 0x64;     // word
constexpr uint16_t kCharHeight = 0x66;
constexpr uint16_t kScanLines = 0x68;  // word
constexpr uint16_t kSegment = 0x6A;    // word
constexpr uint16_t kSize = 0x70;
// kFlags.
constexpr uint8_t kVideoOff = 0x01;
// Stored inverted, so a zero flags byte means video on and addressing on.
constexpr uint8_t kAddressingOff = 0x02;
// kModeFlags.
constexpr uint8_t kText = 0x01;
constexpr uint8_t kBlink = 0x02;
}  // namespace hw

// The BIOS data part: the data area's video fields as they lie there, the equipment
// word, the display combination and the font and parameter vectors.
namespace data {
constexpr uint16_t kVideoFields = 0x00;  // 0040h:0049h..0066h
constexpr uint16_t kEgaFields = 0x20;    // 0040h:0084h..008Ah
constexpr uint16_t kEquipment = 0x28;    // word
constexpr uint16_t kActiveDisplay = 0x2A;
constexpr uint16_t kAlternateDisplay = 0x2B;
constexpr uint16_t kVideoParams = 0x2C;    // INT 1Dh
constexpr uint16_t kGraphicsChars = 0x30;  // INT 1Fh
constexpr uint16_t kEgaFont = 0x34;        // INT 43h
constexpr uint16_t kSize = 0x40;
// Both ends count, hence the + 1: 49h to 66h is 30 bytes, which fits below the EGA fields at 20h.
constexpr uint16_t kVideoFieldsLength = bda::kPalette + 1 - bda::kVideoMode;
// 84h to 8Ah is 7 bytes, ending at 27h, just short of the equipment word.
constexpr uint16_t kEgaFieldsLength = bda::kDisplayCombination + 1 - bda::kRowsMinusOne;
}  // namespace data

// The colour part.
namespace colors {
constexpr uint16_t kReading = 0x00;  // 03h reading, 00h writing, as port 3C7h reads
constexpr uint16_t kWriteIndex = 0x01;
constexpr uint16_t kReadIndex = 0x02;
constexpr uint16_t kMask = 0x03;
constexpr uint16_t kComponent = 0x04;
constexpr uint16_t kTable = 0x08;  // 256 x red, green, blue
// With 256 entries of three bytes this is 8 + 768 = 776 bytes.
constexpr uint16_t kSize = kTable + kDacEntries * 3;
constexpr uint8_t kReadingState = 0x03;
}  // namespace colors

constexpr uint16_t kAllParts = kPartHardware | kPartBiosData | kPartColors;

// Must add up the same sizes that the save passes to its place helper, or a program would reserve
// too little. All three parts take 32 + 112 + 64 + 776 = 984 bytes.
uint16_t BufferBytes(uint16_t parts) {
  uint16_t bytes = header::kSize;
  if (parts & kPartHardware) bytes += hw::kSize;
  if (parts & kPartBiosData) bytes += data::kSize;
  if (parts & kPartColors) bytes += colors::kSize;
  return bytes;
}

void Clear(Memory& mem, FarPtr at, uint16_t length) {
  for (uint16_t i = 0; i < length; ++i) mem.WriteByte(at + i, 0);
}

}  // namespace

// Dispatches on AL, with the parts in CX and the buffer at ES:BX. AL becomes 1Ch only after a
// known subfunction on a VGA; otherwise the registers are left as they came, which tells the
// program that the call is not supported.
void VideoServices::SaveRestoreState() {
  Registers& r = m_.regs();
  if (m_.video().type() != AdapterType::kVga) return;
  // Drops undefined CX bits, so they neither add to the size nor select anything.
  const uint16_t parts = r.cx & kAllParts;
  Memory& mem = m_.memory();
  const FarPtr buffer(r.es, r.bx);
  switch (r.al()) {
    case kStateSize:
      // Rounds up to whole blocks: 984 bytes give (984 + 63) / 64 = 16, the register part alone
      // (32 + 112 = 144) gives 3, and no parts at all still give 1 for the header.
      r.bx = static_cast<uint16_t>((BufferBytes(parts) + kBlockSize - 1) / kBlockSize);
      break;
    case kStateSave: {
      // Zeroed first so that the slots of parts left out read as 0, which the restore takes as
      // absent.
      Clear(mem, buffer, header::kSize);
      uint16_t offset = header::kSize;
      // Writes one part at the running offset, records that offset in its header slot and moves on
      // by the part's size. A part not asked for takes no room: with registers and colours only,
      // the colours start at 20h + 70h = 90h instead of D0h.
      auto place = [&](uint16_t part, uint16_t slot, uint16_t size, auto write) {
        if ((parts & part) == 0) return;
        mem.WriteWord(buffer + slot, offset);
        write(buffer + offset);
        offset = static_cast<uint16_t>(offset + size);
      };
      // The order of these three calls sets the order of the parts in the buffer. The restore does
      // not depend on it, since it follows the header.
      place(kPartHardware, header::kHardwareOffset, hw::kSize,
            [this](FarPtr at) { SaveHardwareState(at); });
      place(kPartBiosData, header::kBiosDataOffset, data::kSize,
            [this](FarPtr at) { SaveBiosDataState(at); });
      place(kPartColors, header::kColorsOffset, colors::kSize,
            [this](FarPtr at) { SaveColorState(at); });
      break;
    }
    case kStateRestore: {
      // Each part comes from where the header says it lies; a part the header lacks stays.
      auto part_at = [&](uint16_t part, uint16_t slot) -> std::optional<FarPtr> {
        // A program may restore fewer parts than it saved; those it does not name in CX are left
        // alone.
        if ((parts & part) == 0) return std::nullopt;
        const uint16_t offset = mem.ReadWord(buffer + slot);
        // The part was asked for now but not when the buffer was saved, so there is nothing to
        // read.
        if (offset == 0) return std::nullopt;
        return buffer + offset;
      };
      if (const auto at = part_at(kPartBiosData, header::kBiosDataOffset)) {
        RestoreBiosDataState(*at);
      }
      // The register and colour restores each start from the adapter's current state and replace
      // their own fields, so neither undoes the other.
      if (const auto at = part_at(kPartHardware, header::kHardwareOffset)) {
        RestoreHardwareState(*at);
      }
      if (const auto at = part_at(kPartColors, header::kColorsOffset)) RestoreColorState(*at);
      break;
    }
    // An unknown subfunction returns before AL is set.
    default:
      return;
  }
  r.set_al(kStateAnswered);
}

// Copies one snapshot of the adapter into the buffer field by field, at the offsets in hw. The
// colour table is part of the snapshot too, but goes into its own part through SaveColorState.
void VideoServices::SaveHardwareState(FarPtr at) {
  Memory& mem = m_.memory();
  const AdapterState s = m_.video().SaveState();
  // Clears the whole part, so the gaps between the register groups hold zeros rather than what the
  // program had in its buffer.
  Clear(mem, at, hw::kSize);
  auto byte = [&](uint16_t offset, uint8_t v) { mem.WriteByte(at + offset, v); };
  auto word = [&](uint16_t offset, uint16_t v) { mem.WriteWord(at + offset, v); };
  byte(hw::kCrtcIndex, s.crtc_index);
  byte(hw::kAttributeIndex, s.attribute_index);
  byte(hw::kAttributeFlipFlop, s.attribute_flip_flop ? 1 : 0);
  byte(hw::kModeControl, s.mode_control);
  byte(hw::kColorSelect, s.color_select);
  byte(hw::kSequencerIndex, s.sequencer_index);
  byte(hw::kGraphicsIndex, s.graphics_index);
  byte(hw::kMiscOutput, s.misc_output);
  // The second flag is inverted: it is set when addressing is disabled.
  byte(hw::kFlags, static_cast<uint8_t>((s.video_off ? hw::kVideoOff : 0) |
                                        (s.addressing_enabled ? 0 : hw::kAddressingOff)));
  // Each loop runs over the size of the adapter's array, so that size has to fit the room its
  // offset in hw leaves before the next group.
  for (size_t i = 0; i < s.crtc.size(); ++i) {
    byte(static_cast<uint16_t>(hw::kCrtc + i), s.crtc[i]);
  }
  for (size_t i = 0; i < s.attribute.size(); ++i) {
    byte(static_cast<uint16_t>(hw::kAttribute + i), s.attribute[i]);
  }
  for (size_t i = 0; i < s.sequencer.size(); ++i) {
    byte(static_cast<uint16_t>(hw::kSequencer + i), s.sequencer[i]);
  }
  for (size_t i = 0; i < s.graphics.size(); ++i) {
    byte(static_cast<uint16_t>(hw::kGraphics + i), s.graphics[i]);
  }
  for (size_t i = 0; i < s.latches.size(); ++i) {
    byte(static_cast<uint16_t>(hw::kLatches + i), s.latches[i]);
  }
  // The mode description goes along with the registers so that a restore can hand back both and
  // they still match.
  byte(hw::kMode, s.mode.bios_mode);
  byte(hw::kModeFlags, static_cast<uint8_t>((s.mode.text ? hw::kText : 0) |
                                            (s.mode.blink_enabled ? hw::kBlink : 0)));
  word(hw::kColumns, static_cast<uint16_t>(s.mode.cols));
  word(hw::kRows, static_cast<uint16_t>(s.mode.rows));
  byte(hw::kCharHeight, static_cast<uint8_t>(s.mode.char_height));
  word(hw::kScanLines, static_cast<uint16_t>(s.mode.scan_lines));
  word(hw::kSegment, s.mode.segment);
}

// Reverses SaveHardwareState, reading into a local AdapterState and handing it over in one call at
// the end, so the adapter never sees a half-restored set of registers.
void VideoServices::RestoreHardwareState(FarPtr at) {
  constexpr int kMaxCharHeight = 32;
  Memory& mem = m_.memory();
  // Starting from the current state keeps what this part does not hold, above all the colour
  // table.
  AdapterState s = m_.video().SaveState();
  auto byte = [&](uint16_t offset) { return mem.ReadByte(at + offset); };
  auto word = [&](uint16_t offset) { return mem.ReadWord(at + offset); };
  s.crtc_index = byte(hw::kCrtcIndex);
  s.attribute_index = byte(hw::kAttributeIndex);
  s.attribute_flip_flop = byte(hw::kAttributeFlipFlop) != 0;
  s.mode_control = byte(hw::kModeControl);
  s.color_select = byte(hw::kColorSelect);
  s.sequencer_index = byte(hw::kSequencerIndex);
  s.graphics_index = byte(hw::kGraphicsIndex);
  s.misc_output = byte(hw::kMiscOutput);
  const uint8_t flags = byte(hw::kFlags);
  s.video_off = (flags & hw::kVideoOff) != 0;
  // Undoes the inversion of the save: a clear bit means addressing is on.
  s.addressing_enabled = (flags & hw::kAddressingOff) == 0;
  for (size_t i = 0; i < s.crtc.size(); ++i) s.crtc[i] = byte(static_cast<uint16_t>(hw::kCrtc + i));
  for (size_t i = 0; i < s.attribute.size(); ++i) {
    s.attribute[i] = byte(static_cast<uint16_t>(hw::kAttribute + i));
  }
  for (size_t i = 0; i < s.sequencer.size(); ++i) {
    s.sequencer[i] = byte(static_cast<uint16_t>(hw::kSequencer + i));
  }
  for (size_t i = 0; i < s.graphics.size(); ++i) {
    s.graphics[i] = byte(static_cast<uint16_t>(hw::kGraphics + i));
  }
  for (size_t i = 0; i < s.latches.size(); ++i) {
    s.latches[i] = byte(static_cast<uint16_t>(hw::kLatches + i));
  }
  s.mode.bios_mode = byte(hw::kMode);
  const uint8_t mode_flags = byte(hw::kModeFlags);
  s.mode.text = (mode_flags & hw::kText) != 0;
  s.mode.blink_enabled = (mode_flags & hw::kBlink) != 0;
  // A buffer the program spoilt still gives a screen of at least one cell.
  s.mode.cols = std::max<int>(1, word(hw::kColumns));
  // Zero rows become 1, as with the columns.
  s.mode.rows = std::max<int>(1, word(hw::kRows));
  // A stored 0 becomes 1 and FFh becomes 32, so the cell height stays within 1 to 32.
  s.mode.char_height = std::clamp<int>(byte(hw::kCharHeight), 1, kMaxCharHeight);
  s.mode.scan_lines = word(hw::kScanLines);
  s.mode.segment = word(hw::kSegment);
  m_.video().RestoreState(s);
}

// Copies the two runs of data area bytes as they lie, then the fields that live elsewhere: the
// equipment word, the display combination and three interrupt vectors.
void VideoServices::SaveBiosDataState(FarPtr at) {
  Memory& mem = m_.memory();
  Clear(mem, at, data::kSize);
  for (uint16_t i = 0; i < data::kVideoFieldsLength; ++i) {
    mem.WriteByte(at + static_cast<uint16_t>(data::kVideoFields + i),
                  mem.ReadByte(bda::At(static_cast<uint16_t>(bda::kVideoMode + i))));
  }
  for (uint16_t i = 0; i < data::kEgaFieldsLength; ++i) {
    mem.WriteByte(at + static_cast<uint16_t>(data::kEgaFields + i),
                  mem.ReadByte(bda::At(static_cast<uint16_t>(bda::kRowsMinusOne + i))));
  }
  mem.WriteWord(at + data::kEquipment, mem.ReadWord(bda::At(bda::kEquipment)));
  // The display combination is kept in members of this class, not in the bytes copied above.
  mem.WriteByte(at + data::kActiveDisplay, active_display_);
  mem.WriteByte(at + data::kAlternateDisplay, alternate_display_);
  // Each vector is a four-byte far pointer, which is why the slots lie at 2Ch, 30h and 34h.
  mem.WriteFarPtr(at + data::kVideoParams, mem.ReadFarPtr(video::VectorSlot(vec::kVideoParams)));
  mem.WriteFarPtr(at + data::kGraphicsChars,
                  mem.ReadFarPtr(video::VectorSlot(vec::kGraphicsChars)));
  mem.WriteFarPtr(at + data::kEgaFont, mem.ReadFarPtr(video::VectorSlot(vec::kEgaFont)));
}

// Reverses SaveBiosDataState. It changes only memory and the two display members and programs no
// adapter register, so a program that wants the screen itself back must also ask for the register
// part.
void VideoServices::RestoreBiosDataState(FarPtr at) {
  Memory& mem = m_.memory();
  // The bytes go back unchecked and include the mode number, cursor positions and page fields that
  // later INT 10h calls rely on.
  for (uint16_t i = 0; i < data::kVideoFieldsLength; ++i) {
    mem.WriteByte(bda::At(static_cast<uint16_t>(bda::kVideoMode + i)),
                  mem.ReadByte(at + static_cast<uint16_t>(data::kVideoFields + i)));
  }
  for (uint16_t i = 0; i < data::kEgaFieldsLength; ++i) {
    mem.WriteByte(bda::At(static_cast<uint16_t>(bda::kRowsMinusOne + i)),
                  mem.ReadByte(at + static_cast<uint16_t>(data::kEgaFields + i)));
  }
  mem.WriteWord(bda::At(bda::kEquipment), mem.ReadWord(at + data::kEquipment));
  active_display_ = mem.ReadByte(at + data::kActiveDisplay);
  alternate_display_ = mem.ReadByte(at + data::kAlternateDisplay);
  // Font and parameter pointers are restored as addresses only; the tables they point to are not
  // in the buffer.
  mem.WriteFarPtr(video::VectorSlot(vec::kVideoParams), mem.ReadFarPtr(at + data::kVideoParams));
  mem.WriteFarPtr(video::VectorSlot(vec::kGraphicsChars),
                  mem.ReadFarPtr(at + data::kGraphicsChars));
  mem.WriteFarPtr(video::VectorSlot(vec::kEgaFont), mem.ReadFarPtr(at + data::kEgaFont));
}

// Stores the colour table together with the position within it, so a program interrupted between
// the components of a colour can carry on after a restore.
void VideoServices::SaveColorState(FarPtr at) {
  Memory& mem = m_.memory();
  const DacState& dac = m_.video().dac();
  // Only the eight bytes before the table need clearing; the loop below overwrites the table in
  // full.
  Clear(mem, at, colors::kTable);
  mem.WriteByte(at + colors::kReading, dac.reading ? colors::kReadingState : uint8_t{0});
  mem.WriteByte(at + colors::kWriteIndex, dac.write_index);
  mem.WriteByte(at + colors::kReadIndex, dac.read_index);
  mem.WriteByte(at + colors::kMask, dac.mask);
  mem.WriteByte(at + colors::kComponent, dac.component);
  // Entry n starts at 08h + 3n, so colour 10 lies at 26h.
  FarPtr entry = at + colors::kTable;
  for (const Rgb& rgb : dac.colors) {
    for (const uint8_t v : rgb) {
      mem.WriteByte(entry, v);
      entry = entry + 1;
    }
  }
}

// Reads the ports' state and the table back into a copy of the adapter's state. The registers in
// that copy are the current ones, so restoring it changes the colours alone.
void VideoServices::RestoreColorState(FarPtr at) {
  constexpr uint8_t kComponentMask = 0x3F;
  Memory& mem = m_.memory();
  AdapterState s = m_.video().SaveState();
  // A reference into the copy: the assignments below take effect on the adapter only with the
  // final RestoreState.
  DacState& dac = s.dac;
  // Only 03h means reading; any other byte in the buffer counts as writing.
  dac.reading = mem.ReadByte(at + colors::kReading) == colors::kReadingState;
  dac.write_index = mem.ReadByte(at + colors::kWriteIndex);
  dac.read_index = mem.ReadByte(at + colors::kReadIndex);
  dac.mask = mem.ReadByte(at + colors::kMask);
  dac.component = mem.ReadByte(at + colors::kComponent);
  FarPtr entry = at + colors::kTable;
  for (Rgb& rgb : dac.colors) {
    for (uint8_t& v : rgb) {
      // The colour table holds six bits per component, so the top two are dropped: FFh becomes
      // 3Fh.
      v = mem.ReadByte(entry) & kComponentMask;
      entry = entry + 1;
    }
  }
  m_.video().RestoreState(s);
}

}  // namespace pc
