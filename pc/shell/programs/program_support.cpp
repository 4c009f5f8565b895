#include "pc/shell/programs/program_support.h"

#include <cctype>
#include <memory>

#include "pc/dos/dos_data_layout.h"
#include "pc/fault.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_syntax.h"

namespace pc::shell {

namespace {

class FunctionProgram : public dos::DosProgram {
 public:
  explicit FunctionProgram(std::function<void(dos::Process&)> main) : main_(std::move(main)) {}
  void Main(dos::Process& process) override { main_(process); }

 private:
  std::function<void(dos::Process&)> main_;
};

constexpr uint32_t kDecimal = 10;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint32_t kHexadecimal = 16;

}  // namespace

dos::ProgramInfo MakeZProgram(std::string_view name, std::function<void(dos::Process&)> main,
                              uint16_t code_bytes) {
  dos::ProgramInfo program;
  program.name = std::string(name);
  program.code_bytes = code_bytes;
  program.data_paragraphs = program_memory::kDataParagraphs;
  program.stack_bytes = program_memory::kStackBytes;
  program.min_paragraphs = 0;
  program.max_paragraphs = 0;
  program.create = [main = std::move(main)] { return std::make_unique<FunctionProgram>(main); };
  return program;
}

DosClient ClientFor(dos::Process& process) {
  return DosClient(process, FarPtr(process.data_segment(), 0),
                   static_cast<uint16_t>(program_memory::kDataParagraphs * 16));
}

std::vector<std::string> UpperArguments(const dos::Process& process) {
  std::vector<std::string> words = SplitArguments(process.tail());
  for (std::string& w : words) w = Upper(w);
  return words;
}

void ExitProgram(DosClient& dos, uint8_t code) {
  dos.Int21(static_cast<uint16_t>((dos::fn::kExit << 8) | code));
  Fault("INT 21h function 4Ch returned");
}

DosResult<std::vector<uint8_t>> ReadToEnd(DosClient& dos, uint16_t handle) {
  DosResult<std::vector<uint8_t>> all;
  for (;;) {
    const auto got = dos.Read(handle, dos.buffer_size());
    if (!got.ok()) {
      all.error = got.error;
      return all;
    }
    if (got.value.empty()) return all;
    all.value.insert(all.value.end(), got.value.begin(), got.value.end());
  }
}

std::vector<std::string> TextLines(const std::vector<uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string line;
  bool open = false;
  for (uint8_t b : bytes) {
    if (b == kEndOfFile) break;
    if (b == '\n') {
      lines.push_back(std::move(line));
      line.clear();
      open = false;
      continue;
    }
    open = true;
    if (b != '\r') line.push_back(static_cast<char>(b));
  }
  if (open) lines.push_back(std::move(line));
  return lines;
}

std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit) {
  uint32_t base = kDecimal;
  if (text.size() > 1 && (text.back() == 'H' || text.back() == 'h')) {
    base = kHexadecimal;
    text.remove_suffix(1);
  }
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  for (char c : text) {
    const int digit = std::isdigit(static_cast<unsigned char>(c))
                          ? c - '0'
                          : (std::isxdigit(static_cast<unsigned char>(c))
                                 ? std::toupper(static_cast<unsigned char>(c)) - 'A' + 10
                                 : -1);
    if (digit < 0 || static_cast<uint32_t>(digit) >= base) return std::nullopt;
    value = value * base + static_cast<uint32_t>(digit);
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace pc::shell
