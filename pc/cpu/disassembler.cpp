/*
 * Turns the bytes of one 8086 instruction into Intel-style text and a byte count. A cursor walks
 * memory from the given address, and the number of bytes it consumes becomes the reported length.
 * Prefixes are gathered first, then one chain of opcode tests picks the form, reads its operand
 * bytes in the order they are stored and builds the text from name tables. Many of the tests give
 * only an upper bound and rely on earlier branches having taken the lower opcodes, so branches
 * cannot be reordered freely.
 */
#include "pc/cpu/disassembler.h"

#include <array>

#include "pc/cpu/native.h"
#include "pc/memory.h"

namespace pc {

namespace {

// The entries of these tables stand in encoding order, because bits of the instruction index them
// directly. Register number 4, for example, is ah as a byte but sp as a word.
constexpr std::array<const char*, 8> kReg8 = {"al", "cl", "dl", "bl", "ah", "ch", "dh", "bh"};
constexpr std::array<const char*, 8> kReg16 = {"ax", "cx", "dx", "bx", "sp", "bp", "si", "di"};
constexpr std::array<const char*, 4> kSeg = {"es", "cs", "ss", "ds"};
constexpr std::array<const char*, 8> kAlu = {"add", "or", "adc", "sbb", "and", "sub", "xor", "cmp"};
constexpr std::array<const char*, 8> kShift = {"rol", "ror", "rcl",   "rcr",
                                               "shl", "shr", "setmo", "sar"};
constexpr std::array<const char*, 8> kGroup3 = {"test", "test", "not", "neg",
                                                "mul",  "imul", "div", "idiv"};
constexpr std::array<const char*, 8> kGroup5 = {"inc", "dec", "call", "call far",
                                                "jmp", "jmp", "push", "push"};
constexpr std::array<const char*, 16> kJcc = {"jo", "jno", "jb", "jae", "je", "jne", "jbe", "ja",
                                              "js", "jns", "jp", "jnp", "jl", "jge", "jle", "jg"};
// Indexed by the r/m field. Entry 6, bp, serves only the forms with a displacement; without one,
// Rm reads a plain 16-bit address instead.
constexpr std::array<const char*, 8> kBase = {"bx+si", "bx+di", "bp+si", "bp+di",
                                              "si",    "di",    "bp",    "bx"};

std::string Hex8(uint8_t v) {
  return HexByte(v) + "h";
}
std::string Hex16(uint16_t v) {
  return HexWord(v) + "h";
}

// A cursor over the instruction's bytes. Reading is what advances length_, so every operand byte
// must be read exactly once, even if the text does not need it.
class Reader {
 public:
  Reader(const Memory& memory, FarPtr at) : memory_(memory), at_(at) {}
  uint8_t Byte() { return memory_.Peek((at_ + length_++).Linear()); }
  uint16_t Word() {
    // The low byte gets its own statement because C++ does not fix the order in which the operands
    // of | are evaluated.
    const uint8_t low = Byte();
    return static_cast<uint16_t>(low | (Byte() << 8));
  }
  uint16_t length() const { return length_; }

  std::string segment;  // an override prefix, "es:"

  // The r/m operand; `wide` picks the register names.
  std::string Rm(uint8_t modrm, bool wide) {
    const unsigned mod = modrm >> 6, rm = modrm & 7;
    if (mod == 3) return wide ? kReg16[rm] : kReg8[rm];
    std::string inside;
    if (mod == 0 && rm == 6) {
      inside = Hex16(Word());
    } else {
      inside = kBase[rm];
      if (mod == 1) {
        const int8_t d = static_cast<int8_t>(Byte());
        // The displacement is shown with its sign: FAh is -6 and prints as "-06h". Negation
        // happens in int, so 80h (-128) gives 128 and prints as "-80h".
        inside +=
            d < 0 ? "-" + Hex8(static_cast<uint8_t>(-d)) : "+" + Hex8(static_cast<uint8_t>(d));
      } else if (mod == 2) {
        inside += "+" + Hex16(Word());
      }
    }
    return std::string(wide ? "word " : "byte ") + "[" + segment + inside + "]";
  }

 private:
  const Memory& memory_;
  FarPtr at_;
  uint16_t length_ = 0;
};

// The jump target counts from the end of the instruction and wraps within 64K, so the displacement
// must be read before length is taken. EBh FEh at offset 0100h gives 0100h + 2 + FFFEh = 0100h, a
// jump to itself.
std::string Relative(FarPtr at, uint16_t length, uint16_t rel) {
  return Hex16(static_cast<uint16_t>(at.offset() + length + rel));
}

}  // namespace

Disassembly Disassemble(const Memory& memory, FarPtr at) {
  Reader in(memory, at);
  std::string prefix;
  uint8_t op;
  for (;;) {
    op = in.Byte();
    // The mask ignores bits 3 and 4, which number the segment: 26h, 2Eh, 36h and 3Eh give es, cs,
    // ss and ds. A later override replaces an earlier one.
    if ((op & 0xE7) == 0x26) {
      in.segment = std::string(kSeg[(op >> 3) & 3]) + ":";
    } else if (op == 0xF0 || op == 0xF1) {
      prefix += "lock ";
    } else if (op == 0xF2) {
      prefix += "repne ";
    } else if (op == 0xF3) {
      prefix += "rep ";
    } else {
      break;
    }
    if (in.length() > 15) break;
  }
  // Bit 0 selects word operands in most paired opcodes. Branches where it means something else,
  // such as 8Eh or C4h, pass true to Rm instead.
  const bool wide = op & 1;
  std::string text;
  auto modrm_form = [&](const char* name, bool reg_first) {
    const uint8_t m = in.Byte();
    const std::string rm = in.Rm(m, wide);
    const std::string reg = wide ? kReg16[(m >> 3) & 7] : kReg8[(m >> 3) & 7];
    return std::string(name) + " " + (reg_first ? reg + ", " + rm : rm + ", " + reg);
  };
  // Bits 3-5 name the operation and the low three bits the operand form. 2Bh C3h is row 5, form 3:
  // "sub ax, bx".
  if (op < 0x40 && (op & 7) < 6) {
    const char* name = kAlu[op >> 3];
    switch (op & 7) {
      case 0:
      case 1:
        text = modrm_form(name, false);
        break;
      case 2:
      case 3:
        text = modrm_form(name, true);
        break;
      case 4:
        text = std::string(name) + " al, " + Hex8(in.Byte());
        break;
      default:
        text = std::string(name) + " ax, " + Hex16(in.Word());
        break;
    }
  } else if (op < 0x20 && (op & 6) == 6) {
    // The second stub byte is only peeked at, so an ordinary segment pop does not consume the byte
    // after it. A stub has two opcode bytes and then the routine's index as a word.
    if (op == kStubOpcode && memory.Peek((at + in.length()).Linear()) == kStubOpcode2) {
      in.Byte();
      text = "native " + Hex16(in.Word());
    } else {
      text = std::string(op & 1 ? "pop " : "push ") + kSeg[(op >> 3) & 3];
    }
  } else if (op < 0x40) {
    static constexpr std::array<const char*, 4> kAdjust = {"daa", "das", "aaa", "aas"};
    text = kAdjust[(op >> 3) & 3];
  } else if (op < 0x60) {
    static constexpr std::array<const char*, 4> kRow = {"inc ", "dec ", "push ", "pop "};
    text = std::string(kRow[(op >> 3) & 3]) + kReg16[op & 7];
  } else if (op < 0x80) {
    // Sign-extends the byte to 16 bits, so that FEh becomes FFFEh and the wrapping sum in Relative
    // moves backwards. 60h-6Fh share the names of 70h-7Fh through the low four bits.
    const uint16_t rel = static_cast<uint16_t>(static_cast<int8_t>(in.Byte()));
    text = std::string(kJcc[op & 0xF]) + " " + Relative(at, in.length(), rel);
  } else if (op < 0x84) {
    const uint8_t m = in.Byte();
    const std::string rm = in.Rm(m, wide);
    // The immediate follows any displacement, so Rm must have run first. Only 81h has a word here;
    // the byte of 83h is printed as stored, without its sign extension.
    const std::string imm = op == 0x81 ? Hex16(in.Word()) : Hex8(in.Byte());
    text = std::string(kAlu[(m >> 3) & 7]) + " " + rm + ", " + imm;
  } else if (op < 0x8C) {
    static constexpr std::array<const char*, 4> kRow = {"test", "xchg", "mov", "mov"};
    text = modrm_form(kRow[(op - 0x84) >> 1], op >= 0x8A);
  } else if (op == 0x8C || op == 0x8E) {
    const uint8_t m = in.Byte();
    const std::string rm = in.Rm(m, true);
    // Two bits are enough for four segment registers; the top bit of the reg field is dropped, as
    // the executor's comment on 8Ch says.
    const std::string seg = kSeg[(m >> 3) & 3];
    text = op == 0x8C ? "mov " + rm + ", " + seg : "mov " + seg + ", " + rm;
  } else if (op == 0x8D) {
    const uint8_t m = in.Byte();
    text = std::string("lea ") + kReg16[(m >> 3) & 7] + ", " + in.Rm(m, true);
  } else if (op == 0x8F) {
    text = "pop " + in.Rm(in.Byte(), true);
  } else if (op == 0x90) {
    text = "nop";
  } else if (op < 0x98) {
    text = std::string("xchg ax, ") + kReg16[op & 7];
  } else if (op == 0x9A || op == 0xEA) {
    // A far pointer is stored offset first, then segment.
    const uint16_t ip = in.Word();
    const uint16_t cs = in.Word();
    text = std::string(op == 0x9A ? "call far " : "jmp far ") + FarPtr(cs, ip).ToString();
  } else if (op < 0xA0) {
    // The empty entry is 9Ah, the far call taken by the branch above.
    static constexpr std::array<const char*, 8> kRow = {"cbw",   "cwd",  "",     "wait",
                                                        "pushf", "popf", "sahf", "lahf"};
    text = kRow[op - 0x98];
  } else if (op < 0xA4) {
    const std::string mem =
        std::string(wide ? "word [" : "byte [") + in.segment + Hex16(in.Word()) + "]";
    const char* acc = wide ? "ax" : "al";
    text = op < 0xA2 ? std::string("mov ") + acc + ", " + mem : "mov " + mem + ", " + acc;
  } else if (op == 0xA8 || op == 0xA9) {
    text = wide ? "test ax, " + Hex16(in.Word()) : "test al, " + Hex8(in.Byte());
  } else if (op < 0xB0) {
    static constexpr std::array<const char*, 8> kRow = {"movs", "cmps", "", "stos",
                                                        "lods", "scas", "", ""};
    text = prefix + kRow[(op - 0xA4) >> 1] + (wide ? "w" : "b");
    // The prefix is already in the text, and clearing it keeps the final return from adding it
    // again.
    prefix.clear();
  } else if (op < 0xB8) {
    text = std::string("mov ") + kReg8[op & 7] + ", " + Hex8(in.Byte());
  } else if (op < 0xC0) {
    text = std::string("mov ") + kReg16[op & 7] + ", " + Hex16(in.Word());
  } else if (op < 0xC4 || (op >= 0xC8 && op < 0xCC)) {
    const bool far = op >= 0xC8;
    // The even opcodes carry a word, the number of bytes to release from the stack.
    const bool imm = !(op & 1);
    text = far ? "retf" : "ret";
    if (imm) text += " " + Hex16(in.Word());
  } else if (op == 0xC4 || op == 0xC5) {
    const uint8_t m = in.Byte();
    text = std::string(op == 0xC4 ? "les " : "lds ") + kReg16[(m >> 3) & 7] + ", " + in.Rm(m, true);
  } else if (op == 0xC6 || op == 0xC7) {
    const std::string rm = in.Rm(in.Byte(), wide);
    text = "mov " + rm + ", " + (wide ? Hex16(in.Word()) : Hex8(in.Byte()));
  } else if (op == 0xCC) {
    text = "int 3";
  } else if (op == 0xCD) {
    text = "int " + Hex8(in.Byte());
  } else if (op == 0xCE) {
    text = "into";
  } else if (op == 0xCF) {
    text = "iret";
  } else if (op < 0xD4) {
    const uint8_t m = in.Byte();
    // Bit 1 chooses the count: D0h and D1h shift by 1, D2h and D3h by cl.
    text = std::string(kShift[(m >> 3) & 7]) + " " + in.Rm(m, wide) + (op & 2 ? ", cl" : ", 1");
  } else if (op == 0xD4 || op == 0xD5) {
    text = std::string(op == 0xD4 ? "aam " : "aad ") + Hex8(in.Byte());
  } else if (op == 0xD6) {
    text = "salc";
  } else if (op == 0xD7) {
    text = "xlat";
  } else if (op < 0xE0) {
    // The operand is decoded even though no coprocessor operation is named, because its
    // displacement counts towards the length.
    text = "esc " + in.Rm(in.Byte(), true);
  } else if (op < 0xE4) {
    static constexpr std::array<const char*, 4> kRow = {"loopne", "loope", "loop", "jcxz"};
    const uint16_t rel = static_cast<uint16_t>(static_cast<int8_t>(in.Byte()));
    text = std::string(kRow[op - 0xE0]) + " " + Relative(at, in.length(), rel);
  } else if (op < 0xE8 || (op >= 0xEC && op < 0xF0)) {
    // E4h-E7h hold the port number in a byte, ECh-EFh take it from dx. Bit 1 means output.
    const bool dx = op >= 0xEC;
    const std::string port = dx ? "dx" : Hex8(in.Byte());
    const char* acc = wide ? "ax" : "al";
    text = (op & 2) ? "out " + port + ", " + acc : std::string("in ") + acc + ", " + port;
  } else if (op == 0xE8 || op == 0xE9) {
    const uint16_t rel = in.Word();
    text = std::string(op == 0xE8 ? "call " : "jmp ") + Relative(at, in.length(), rel);
  } else if (op == 0xEB) {
    const uint16_t rel = static_cast<uint16_t>(static_cast<int8_t>(in.Byte()));
    text = "jmp short " + Relative(at, in.length(), rel);
  } else if (op == 0xF6 || op == 0xF7) {
    const uint8_t m = in.Byte();
    const unsigned reg = (m >> 3) & 7;
    text = std::string(kGroup3[reg]) + " " + in.Rm(m, wide);
    // Within this group only the test forms have an immediate, and it comes after the operand's
    // displacement.
    if (reg < 2) text += ", " + (wide ? Hex16(in.Word()) : Hex8(in.Byte()));
  } else if (op == 0xFE || op == 0xFF) {
    const uint8_t m = in.Byte();
    text = std::string(kGroup5[(m >> 3) & 7]) + " " + in.Rm(m, wide);
  } else {
    // The empty entries are F6h, F7h, FEh and FFh, which the two branches above handle.
    static constexpr std::array<const char*, 12> kRow = {"hlt", "cmc", "",    "",    "clc", "stc",
                                                         "cli", "sti", "cld", "std", "",    ""};
    text = kRow[op - 0xF4];
  }
  return {prefix + text, in.length()};
}

}  // namespace pc
