/*
 * Turns a plain function into a DOS program and gives such functions their shared helpers for
 * arguments, environment, files and numbers. MakeZProgram stores a factory; each object it creates
 * runs a wrapper that either prints help or calls the function. That function normally starts with
 * ClientFor, whose DosClient the helpers then use for their DOS calls. File helpers hand DOS
 * errors back to the caller, while RequireDosVersion ends the program through ExitProgram and so
 * may not return.
 */
#include "pc/shell/programs/program_support.h"

#include <cctype>
#include <memory>

#include "pc/dos/dos_data_layout.h"
#include "pc/fault.h"
#include "pc/memory.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/environment.h"
#include "pc/shell/help_text.h"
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

constexpr uint8_t kFirstHelpVersion = 5;
constexpr uint8_t kIncorrectVersion = 1;
constexpr uint16_t kEnvironmentLimit = 0x8000;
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
  // The help lookup uses the name without its extension: "SORT.COM" gives "SORT". A name without a
  // dot is kept whole, because substr accepts npos as a length.
  const std::string command(name.substr(0, name.find('.')));
  // The factory copies the function and the name into each object, so one ProgramInfo can start
  // the program repeatedly.
  program.create = [main = std::move(main), command] {
    return std::make_unique<FunctionProgram>([main, command](dos::Process& p) {
      // Only a tail that begins with /? asks for help; after another argument it reaches the
      // function as an ordinary word.
      if (Trim(p.tail()).starts_with("/?")) {
        DosClient dos = ClientFor(p);
        const CommandHelp* help = FindCommandHelp(command);
        if (help != nullptr && (dos.Version() >> 8) >= kFirstHelpVersion) {
          dos.Print(HelpText(*help));
          return;
        }
      }
      main(p);
    });
  };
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

void RequireDosVersion(DosClient& dos, uint8_t major, uint8_t minor) {
  // The major version is in the high byte and the minor in the low byte, as a plain binary number:
  // 3.20 is 0x0314.
  if (dos.Version() >= ((uint16_t{major} << 8) | minor)) return;
  dos.PrintLine("Incorrect DOS version");
  ExitProgram(dos, kIncorrectVersion);
}

std::optional<std::string> EnvironmentValue(const dos::Process& process, std::string_view name) {
  Memory& mem = process.memory();
  const uint16_t env = mem.ReadWord(FarPtr(process.psp(), dos::psp::kEnvironment));
  if (env == 0) return std::nullopt;
  const std::string wanted = Upper(name);
  for (const auto& [n, value] : Environment::Parse(mem, env, kEnvironmentLimit)) {
    if (Upper(n) == wanted) return value;
  }
  return std::nullopt;
}

std::optional<bool> CopyCmdAsks(const dos::Process& process) {
  const auto value = EnvironmentValue(process, "COPYCMD");
  if (!value) return std::nullopt;
  const std::string v = Upper(*value);
  // Neither switch text contains the other, so the order matters only when both are present: /-Y
  // then wins.
  if (v.find("/-Y") != std::string::npos) return true;
  if (v.find("/Y") != std::string::npos) return false;
  return std::nullopt;
}

uint8_t CopyWholeFile(DosClient& dos, const std::string& from, const std::string& to) {
  const auto in = dos.Open(from, open_mode::kRead);
  if (!in.ok()) return in.error;
  const auto out = dos.Create(to);
  if (!out.ok()) {
    dos.Close(in.value);
    return out.error;
  }
  uint8_t error = 0;
  for (;;) {
    const auto got = dos.Read(in.value, dos.buffer_size());
    if (!got.ok()) {
      error = got.error;
      break;
    }
    // A successful read of no bytes marks the end of the file.
    if (got.value.empty()) break;
    const auto written = dos.WriteBytes(out.value, got.value);
    if (!written.ok()) {
      error = written.error;
      break;
    }
    // DOS reports a full disk as a short count without an error, so the count must be compared
    // with what was asked for.
    if (written.value < got.value.size()) {
      error = kCopyDiskFull;
      break;
    }
  }
  dos.Close(out.value);
  dos.Close(in.value);
  // The target is deleted only after its handle is closed.
  if (error == kCopyDiskFull) dos.Delete(to);
  return error;
}

void ExitProgram(DosClient& dos, uint8_t code) {
  dos.Int21(static_cast<uint16_t>((dos::fn::kExit << 8) | code));
  // Keeps the [[noreturn]] promise: control must not run on into the caller if the exit call comes
  // back.
  Fault("INT 21h function 4Ch returned");
}

DosResult<std::vector<uint8_t>> ReadToEnd(DosClient& dos, uint16_t handle) {
  DosResult<std::vector<uint8_t>> all;
  for (;;) {
    const auto got = dos.Read(handle, dos.buffer_size());
    if (!got.ok()) {
      // Bytes read before the failure stay in the value, so callers must check ok() first.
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
  // Tells whether a byte has come since the last line end: "A\r\nB" gives two lines, "A\r\n" only
  // one.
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
  // A lone "H" keeps its letter and then fails as a digit; "10H" becomes 16.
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
    // Checking the limit after each digit stops the value before it can wrap, provided limit * 16
    // + 15 fits in 32 bits, so limit may be at most 0x0FFFFFFF.
    value = value * base + static_cast<uint32_t>(digit);
    if (value > limit) return std::nullopt;
  }
  return value;
}

}  // namespace pc::shell
