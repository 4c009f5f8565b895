// MEM [/C]: how the conventional memory is used, read from DOS's chain of memory control
// blocks (the first one named by the list of lists, INT 21h 52h) and INT 12h. /C lists the
// programs in memory with their sizes. DOS 6 prints the table of memory types; DOS 4 and 5
// the three lines of byte counts. A line first says what this PC is.
#include <cstdio>
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/memory.h"
#include "pc/shell/dir_format.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"
#include "pc/shell/this_pc.h"

namespace pc::shell {

namespace {

constexpr uint8_t kListOfLists = 0x52;
constexpr uint16_t kFirstMcbBefore = 2;  // the word before the list of lists
// Owner value that marks a block as belonging to DOS itself. The first entry of the module list
// carries it, so such blocks are added to that entry instead of getting a row of their own.
constexpr uint16_t kSystemOwner = 0x0008;
constexpr uint8_t kFailed = 1;
constexpr uint8_t kDos6 = 6;
constexpr uint32_t kKilobyte = 1024;
constexpr int kMaxBlocks = 4096;  // a chain longer than this is a broken one

// One row of the /C listing: the sum of the blocks that share an owner. Each block adds its
// 16-byte header to the size.
struct Module {
  uint16_t owner;
  std::string name;
  uint32_t bytes;
};

// Rounds to the nearest kilobyte, halves upward: 1535 bytes give 1K, 1536 give 2K, and fewer than
// 512 give 0K.
std::string Kilobytes(uint32_t bytes) {
  return std::to_string((bytes + kKilobyte / 2) / kKilobyte) + "K";
}

// Text already as wide as the column comes back whole, so a large number shifts the row rather
// than losing digits.
std::string Right(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string Left(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// The name is read from the control block one paragraph below the owner's segment, not from the
// block being listed, so a program's other blocks lead to the same name. It ends at a zero byte or
// at the full field length; an empty one falls back to the owner as four hexadecimal digits.
std::string OwnerName(Memory& mem, uint16_t owner, uint16_t version) {
  if (owner == kSystemOwner) return "DOS";
  if ((version >> 8) >= 4) {
    const FarPtr name_at(static_cast<uint16_t>(owner - 1), dos::mcb::kName);
    std::string name;
    for (uint8_t i = 0; i < dos::mcb::kNameLength; ++i) {
      const uint8_t c = mem.ReadByte(name_at + i);
      if (c == 0) break;
      name.push_back(static_cast<char>(c));
    }
    if (!name.empty()) return name;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%04X", owner);
  return text;
}

void Mem(dos::Process& p) {
  DosClient dos = ClientFor(p);
  RequireDosVersion(dos, 4);
  bool classify = false;
  for (const std::string& word : UpperArguments(p)) {
    if (word == "/C" || word == "/CLASSIFY") {
      classify = true;
    } else {
      dos.PrintLine("Invalid switch - " + word);
      ExitProgram(dos, kFailed);
    }
  }
  const uint16_t version = dos.Version();
  Memory& mem = p.memory();
  // The result is held by reference, so ES:BX is used on the next line, before another interrupt
  // is issued.
  const Registers& lists = dos.Int21(uint16_t{kListOfLists} << 8);
  uint16_t mcb = mem.ReadWord(FarPtr(lists.es, static_cast<uint16_t>(lists.bx - kFirstMcbBefore)));
  // INT 12h answers in kilobytes: 640 becomes 655360 bytes.
  const uint32_t total = uint32_t{dos.Int(vec::kMemorySize).ax} * kKilobyte;

  std::vector<Module> modules;
  // A segment counts 16-byte paragraphs, so a first block at 0300h means 12288 bytes below it.
  modules.push_back({kSystemOwner, "DOS", uint32_t{mcb} * 16});  // below the first block
  uint32_t free_bytes = 0;
  uint32_t largest_free = 0;
  // The bound ends the walk even if damaged links lead back to an earlier block.
  for (int n = 0; n < kMaxBlocks; ++n) {
    // The signature is checked before the owner and size are used, since a wrong size would send
    // the walk to an arbitrary segment.
    const uint8_t kind = mem.ReadByte(FarPtr(mcb, dos::mcb::kSignature));
    if (kind != dos::mcb::kMiddle && kind != dos::mcb::kLast) {
      dos.PrintLine("Memory control blocks damaged");
      ExitProgram(dos, kFailed);
    }
    const uint16_t owner = mem.ReadWord(FarPtr(mcb, dos::mcb::kOwner));
    const uint32_t bytes = uint32_t{mem.ReadWord(FarPtr(mcb, dos::mcb::kSize))} * 16;
    // Free sizes leave out the block's header, which therefore counts as used in the totals.
    // Neighbouring free blocks are not joined, so the largest is a single block.
    if (owner == dos::mcb::kFree) {
      free_bytes += bytes;
      largest_free = std::max(largest_free, bytes);
    } else {
      bool counted = false;
      for (Module& m : modules) {
        if (m.owner == owner) {
          m.bytes += bytes + 16;
          counted = true;
        }
      }
      if (!counted) modules.push_back({owner, OwnerName(mem, owner, version), bytes + 16});
    }
    if (kind == dos::mcb::kLast) break;
    // The next header follows this one's paragraph and its data: a block at 1000h with 20h
    // paragraphs leads to 1021h.
    mcb = static_cast<uint16_t>(mcb + 1 + bytes / 16);
  }
  // The minimum keeps the unsigned subtraction from wrapping if the free blocks add up to more
  // than INT 12h reports.
  const uint32_t used = total - std::min(total, free_bytes);

  dos.PrintLine(ThisPcLine(dos));
  if (classify) {
    dos.PrintLine("");
    dos.PrintLine("Modules using memory below 1 MB:");
    dos.PrintLine("");
    dos.PrintLine("  Name           Total       =   Conventional");
    dos.PrintLine("  --------  ----------------   ----------------");
    // Both columns show the same figure, because the rows come from the conventional chain alone.
    auto row = [&](const std::string& name, uint32_t bytes) {
      const std::string n = Right(GroupedDigits(bytes), 9) + Right("(" + Kilobytes(bytes) + ")", 7);
      dos.PrintLine("  " + Left(name, 8) + " " + n + "   " + n);
    };
    for (const Module& m : modules) row(m.name, m.bytes);
    row("Free", free_bytes);
  }
  dos.PrintLine("");
  if ((version >> 8) >= kDos6) {
    dos.PrintLine("Memory Type        Total  =   Used  +   Free");
    dos.PrintLine("----------------  -------   -------   -------");
    // Widths 9, 10 and 10 after the 16-character label end each number under the last dash of its
    // column.
    dos.PrintLine("Conventional    " + Right(Kilobytes(total), 9) + Right(Kilobytes(used), 10) +
                  Right(Kilobytes(free_bytes), 10));
    dos.PrintLine("Upper           " + Right("0K", 9) + Right("0K", 10) + Right("0K", 10));
    dos.PrintLine("----------------  -------   -------   -------");
    dos.PrintLine("Total memory    " + Right(Kilobytes(total), 9) + Right(Kilobytes(used), 10) +
                  Right(Kilobytes(free_bytes), 10));
    dos.PrintLine("");
    dos.PrintLine("Largest executable program size " + Right(Kilobytes(largest_free), 9) + "   (" +
                  GroupedDigits(largest_free) + " bytes)");
  } else {
    char line[64];
    std::snprintf(line, sizeof line, "%10u bytes total conventional memory", total);
    dos.PrintLine(line);
    std::snprintf(line, sizeof line, "%10u bytes available to DOS", total);
    dos.PrintLine(line);
    std::snprintf(line, sizeof line, "%10u largest executable program size", largest_free);
    dos.PrintLine(line);
  }
}

}  // namespace

dos::ProgramInfo MemProgram() {
  return MakeZProgram("MEM.EXE", Mem);
}

}  // namespace pc::shell
