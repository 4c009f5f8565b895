// The shell's start-up, its INT 23h and INT 24h handlers, the prompt loop and the search
// for external commands.
#include "pc/shell/shell_session.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <utility>

#include "pc/bios/bios_data_area.h"
#include "pc/dos/dos_data_layout.h"
#include "pc/dos/file_system.h"
#include "pc/machine.h"
#include "pc/shell/critical_error_text.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/help_text.h"
#include "pc/shell/shell_args.h"

namespace pc::shell {

namespace {

constexpr uint16_t kEnvironmentLimit = 0x8000;
constexpr uint8_t kDos3 = 3;
constexpr uint8_t kPassCommandVector = 0x2E;
constexpr uint8_t kDos5 = 5;
constexpr uint8_t kDos6 = 6;
// Without PROMPT, DOS 6 shows the directory; the versions before it only the drive.
constexpr std::string_view kDefaultPrompt = "$P$G";
constexpr std::string_view kOldDefaultPrompt = "$N$G";
constexpr std::string_view kDefaultPath = "Z:\\";
constexpr std::string_view kDefaultComspec = "Z:\\COMMAND.COM";
constexpr std::string_view kAutoexec = ":\\AUTOEXEC.BAT";
constexpr std::array<std::string_view, 2> kPipeNames{"%PIPE1.$$$", "%PIPE2.$$$"};
constexpr std::array<std::string_view, 3> kProgramExtensions{".COM", ".EXE", ".BAT"};

bool IsBatch(std::string_view path) {
  const std::string_view batch = kProgramExtensions.back();
  return path.size() >= batch.size() && Upper(path.substr(path.size() - batch.size())) == batch;
}

std::string_view Extension(std::string_view name) {
  const size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

// The name in a character device's header (eight bytes, blank-padded), as INT 24h's
// BP:SI points at it.
std::string DeviceName(Machine& m, FarPtr header) {
  constexpr uint16_t kNameBytes = 8;
  std::string name;
  for (uint16_t i = 0; i < kNameBytes; ++i) {
    name.push_back(static_cast<char>(
        m.memory().ReadByte(header + static_cast<uint16_t>(dos::layout::kDeviceName + i))));
  }
  while (!name.empty() && name.back() == ' ') name.pop_back();
  return name;
}

}  // namespace

ShellSession::ShellSession(dos::Process& process)
    : p_(process),
      dos_(process, FarPtr(process.data_segment(), 0),
           static_cast<uint16_t>(shell_memory::kDataParagraphs * 16)) {}

const std::vector<ShellSession::InternalCommand>& ShellSession::InternalCommands() {
  static const std::vector<InternalCommand> commands{
      {"BREAK", &ShellSession::Break},
      {"CALL", &ShellSession::Call},
      {"CD", &ShellSession::ChangeDir},
      {"CHCP", &ShellSession::Chcp},
      {"CHDIR", &ShellSession::ChangeDir},
      {"CLS", &ShellSession::Cls},
      {"COPY", &ShellSession::Copy},
      {"CTTY", &ShellSession::Ctty},
      {"DATE", &ShellSession::Date},
      {"DEL", &ShellSession::Del},
      {"DIR", &ShellSession::Dir},
      {"ECHO", &ShellSession::Echo},
      {"ERASE", &ShellSession::Del},
      {"EXIT", &ShellSession::Exit},
      {"FOR", &ShellSession::For},
      {"GOTO", &ShellSession::Goto},
      {"IF", &ShellSession::If},
      {"LH", &ShellSession::LoadHigh},
      {"LOADHIGH", &ShellSession::LoadHigh},
      {"MD", &ShellSession::MakeDir},
      {"MKDIR", &ShellSession::MakeDir},
      {"PATH", &ShellSession::Path},
      {"PAUSE", &ShellSession::Pause},
      {"PROMPT", &ShellSession::Prompt},
      {"RD", &ShellSession::RemoveDir},
      {"REM", &ShellSession::Rem},
      {"REN", &ShellSession::Ren},
      {"RENAME", &ShellSession::Ren},
      {"RMDIR", &ShellSession::RemoveDir},
      {"SET", &ShellSession::Set},
      {"SHIFT", &ShellSession::Shift},
      {"TIME", &ShellSession::Time},
      {"TRUENAME", &ShellSession::Truename},
      {"TYPE", &ShellSession::Type},
      {"VER", &ShellSession::Ver},
      {"VERIFY", &ShellSession::Verify},
      {"VOL", &ShellSession::Vol},
  };
  return commands;
}

const ShellSession::InternalCommand* ShellSession::FindInternal(std::string_view upper_name) {
  for (const InternalCommand& c : InternalCommands()) {
    if (c.name == upper_name) return &c;
  }
  return nullptr;
}

// /P: permanent (runs AUTOEXEC.BAT, EXIT does nothing); /C command: run it and end; /K
// command: run it and go on at the prompt. The shell the first process starts is
// permanent unless it was given /C.
void ShellSession::ReadOptions() {
  const std::string& tail = p_.tail();
  const std::string upper = Upper(tail);
  size_t command_at = std::string::npos;
  for (size_t i = 0; i + 1 < upper.size(); ++i) {
    if (upper[i] != '/') continue;
    const char option = upper[i + 1];
    if (option == 'P') permanent_ = true;
    if (option == 'C' || option == 'K') {
      stay_after_command_ = option == 'K';
      command_at = i + 2;
      break;
    }
  }
  if (command_at != std::string::npos) initial_command_ = Trim(tail.substr(command_at));
  const bool ends_after_command = initial_command_ && !stay_after_command_;
  if (!ends_after_command && StartedByTheFirstProcess()) permanent_ = true;
  if (permanent_) stay_after_command_ = true;
}

bool ShellSession::StartedByTheFirstProcess() {
  Memory& mem = p_.memory();
  const uint16_t parent = mem.ReadWord(FarPtr(p_.psp(), dos::psp::kParent));
  return mem.ReadWord(FarPtr(parent, dos::psp::kParent)) == parent;
}

// A block of its own, large enough for SET and PATH, replaces the copy EXEC made.
void ShellSession::SetUpEnvironment() {
  Memory& mem = p_.memory();
  const FarPtr env_word(p_.psp(), dos::psp::kEnvironment);
  const uint16_t inherited = mem.ReadWord(env_word);
  std::vector<Environment::Entry> entries;
  if (inherited != 0) entries = Environment::Parse(mem, inherited, kEnvironmentLimit);
  Registers& r = dos_.r();
  r.bx = shell_memory::kEnvironmentParagraphs;
  const Registers& got = dos_.Int21(uint16_t{dos::fn::kAllocate} << 8);
  if (!got.carry()) {
    const uint16_t block = got.ax;
    mem.WriteWord(env_word, block);
    if (inherited != 0) {
      r.es = inherited;
      dos_.Int21(uint16_t{dos::fn::kFree} << 8);
    }
    env_.Attach(mem, block, static_cast<uint16_t>(shell_memory::kEnvironmentParagraphs * 16),
                std::move(entries));
  } else {
    size_t used = 1;
    for (const auto& [n, v] : entries) used += n.size() + v.size() + 2;
    env_.Attach(mem, inherited, static_cast<uint16_t>(used), std::move(entries));
  }
  if (!env_.Get("COMSPEC")) env_.Set("COMSPEC", kDefaultComspec);
  if (!env_.Get("PATH")) env_.Set("PATH", kDefaultPath);
}

void ShellSession::InstallHandlers() {
  const FarPtr ctrl_c = p_.code().Bind(
      "COMMAND INT 23h", [this](Machine& m) { OnCtrlC(m); }, NativeReturn::kRetf);
  const FarPtr critical =
      p_.code().Bind("COMMAND INT 24h", [this](Machine& m) { OnCriticalError(m); });
  dos_.SetVector(dos::dosvec::kCtrlC, ctrl_c);
  dos_.SetVector(dos::dosvec::kCriticalError, critical);
  // The permanent shell takes command lines from programs through INT 2Eh.
  if (permanent_) {
    dos_.SetVector(kPassCommandVector,
                   p_.code().Bind("COMMAND INT 2Eh", [this](Machine& m) { OnPassCommand(m); }));
  }
}

// INT 2Eh: DS:SI at a count byte and a command line ending in CR, run as if typed at the
// prompt (a batch file it names runs to its end), with the shell's own PSP current; the
// caller's PSP, DTA and registers come back, AX 0000h.
void ShellSession::OnPassCommand(Machine& m) {
  Registers& r = m.regs();
  const Registers entry = r;
  const FarPtr at(entry.ds, entry.si);
  const uint8_t count = m.memory().ReadByte(at);
  std::string line;
  for (uint16_t i = 1; i <= count; ++i) {
    const uint8_t ch = m.memory().ReadByte(at + i);
    if (ch == '\r') break;
    line.push_back(static_cast<char>(ch));
  }
  const uint16_t caller_psp = dos_.Int21(uint16_t{dos::fn::kGetPsp} << 8).bx;
  const Registers& dta = dos_.Int21(uint16_t{dos::fn::kGetDta} << 8);
  const FarPtr caller_dta(dta.es, dta.bx);
  dos_.r().bx = p_.psp();
  dos_.Int21(uint16_t{dos::fn::kSetPsp} << 8);
  std::vector<BatchFile> outer_batch = std::exchange(batch_, {});
  const bool outer_child = std::exchange(running_child_, false);
  try {
    ExecuteLine(line);
    RunBatchLines();
  } catch (const CallAbandoned&) {
    // Ctrl-C or Abort ended the command; the caller goes on.
  }
  running_child_ = outer_child;
  batch_ = std::move(outer_batch);
  dos_.r().bx = caller_psp;
  dos_.Int21(uint16_t{dos::fn::kSetPsp} << 8);
  dos_.r().ds = caller_dta.segment();
  dos_.r().dx = caller_dta.offset();
  dos_.Int21(uint16_t{dos::fn::kSetDta} << 8);
  r = entry;
  r.ax = 0;
}

// A program of ours was interrupted: returning with the carry set (RETF) tells DOS to end
// it. The shell itself abandons the command (or the line being typed) and carries on.
void ShellSession::OnCtrlC(Machine& m) {
  if (running_child_) {
    m.regs().set_carry(true);
    return;
  }
  throw CallAbandoned{CallAbandoned::Why::kCtrlC};
}

// The message, the question and one key, through the console functions DOS allows here.
void ShellSession::OnCriticalError(Machine& m) {
  Registers& r = m.regs();
  const Registers entry = r;
  const CriticalChoices choices = ChoicesFor(entry.ah(), dos3_);
  auto out = [this](std::string_view text) {
    for (char c : text) {
      dos_.r().set_dl(static_cast<uint8_t>(c));
      dos_.Int21(uint16_t{dos::fn::kDirectConsole} << 8);
    }
  };
  const bool device = (entry.ah() & critical_ah::kCharacterDevice) != 0;
  out("\r\n" +
      CriticalErrorMessage(entry.ah(), entry.al(), entry.di,
                           device ? DeviceName(m, FarPtr(entry.bp, entry.si)) : "") +
      "\r\n");
  out(CriticalQuestion(choices, device));
  std::optional<uint8_t> answer;
  while (!answer) {
    const uint8_t key = dos_.Int21(uint16_t{dos::fn::kDirectInput} << 8).al();
    if (key == 0) {  // an extended key: its scan code follows
      dos_.Int21(uint16_t{dos::fn::kDirectInput} << 8);
      continue;
    }
    answer = CriticalAnswerForKey(key, choices);
    if (answer) out(std::string(1, static_cast<char>(key)) + "\r\n");
  }
  r = entry;
  r.set_al(*answer);
  if (*answer == critical_answer::kAbort && !running_child_) {
    throw CallAbandoned{CallAbandoned::Why::kCriticalAbort};
  }
}

void ShellSession::Run() {
  version_ = dos_.Version();
  dos3_ = (version_ >> 8) >= kDos3;
  ReadOptions();
  SetUpEnvironment();
  InstallHandlers();
  if (permanent_) {
    const std::string autoexec =
        std::string(1, static_cast<char>('A' + dos_.CurrentDrive())) + std::string(kAutoexec);
    try {
      const auto attributes = dos_.GetAttributes(autoexec);
      if (attributes.ok() && !(attributes.value & dos::attr::kDirectory)) {
        StartBatch(autoexec, "AUTOEXEC", "", false);
        RunBatchLines();
      }
    } catch (const CallAbandoned&) {
      batch_.clear();
    }
  }
  if (initial_command_) {
    ExecuteLine(*initial_command_);
    RunBatchLines();
    if (!stay_after_command_) return;
  }
  for (;;) {
    RunBatchLines();
    if (exit_) return;
    std::string line;
    try {
      ShowPrompt();
      line = dos_.ReadLine(shell_memory::kLineCapacity);
      dos_.Print("\r\n");
    } catch (const CallAbandoned&) {
      blank_before_prompt_ = false;
      continue;  // Ctrl-C on the line: DOS has shown ^C, the prompt comes again
    }
    blank_before_prompt_ = !Trim(line).empty();
    ExecuteLine(line);
  }
}

void ShellSession::ShowPrompt() {
  if (blank_before_prompt_ && echo_) dos_.Print("\r\n");
  blank_before_prompt_ = false;
  dos_.Print(PromptText());
}

// $P drive and directory, $G >, $L <, $B |, $Q =, $N drive, $$ $, $_ new line, $H
// backspace, $E escape, $V version, $D date, $T time.
std::string ShellSession::PromptText() {
  const std::string format = env_.Get("PROMPT").value_or(
      std::string((version_ >> 8) >= kDos6 ? kDefaultPrompt : kOldDefaultPrompt));
  std::string out;
  for (size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '$' || i + 1 >= format.size()) {
      out.push_back(format[i]);
      continue;
    }
    const char code = static_cast<char>(std::toupper(static_cast<unsigned char>(format[++i])));
    switch (code) {
      case 'P':
        out += CurrentPath(dos_.CurrentDrive());
        break;
      case 'N':
        out.push_back(static_cast<char>('A' + dos_.CurrentDrive()));
        break;
      case 'G':
        out.push_back('>');
        break;
      case 'L':
        out.push_back('<');
        break;
      case 'B':
        out.push_back('|');
        break;
      case 'Q':
        out.push_back('=');
        break;
      case '$':
        out.push_back('$');
        break;
      case '_':
        out += "\r\n";
        break;
      case 'H':
        out.push_back('\b');
        break;
      case 'E':
        out.push_back('\x1B');
        break;
      case 'V':
        out += VersionText();
        break;
      case 'D': {
        const Registers& d = dos_.Int21(uint16_t{dos::fn::kGetDate} << 8);
        char text[16];
        std::snprintf(text, sizeof text, "%02u-%02u-%04u", d.dh(), d.dl(), d.cx);
        out += text;
        break;
      }
      case 'T': {
        const Registers& t = dos_.Int21(uint16_t{dos::fn::kGetTime} << 8);
        char text[16];
        std::snprintf(text, sizeof text, "%2u:%02u:%02u.%02u", t.ch(), t.cl(), t.dh(), t.dl());
        out += text;
        break;
      }
      default:
        break;
    }
  }
  return out;
}

// "C:\DIR"; just the letter when the directory cannot be read (a drive that is not ready).
std::string ShellSession::CurrentPath(uint8_t drive) {
  const std::string letter(1, static_cast<char>('A' + drive));
  try {
    const auto dir = dos_.CurrentDirectory(drive);
    if (dir.ok()) return letter + ":\\" + dir.value;
  } catch (const CallAbandoned& abandoned) {
    if (abandoned.why != CallAbandoned::Why::kCriticalAbort) throw;
  }
  return letter;
}

// A line of commands joined by '|': DOS has no pipes, so each command's output goes to a
// temporary file that the next one reads as its input. The files lie in the directory
// TEMP names, else in the current drive's root, and are removed as soon as they are read.
void ShellSession::ExecuteLine(std::string_view line) {
  const auto stages = SplitPipeline(line);
  if (!stages) {
    Say("Syntax error");
    return;
  }
  if (stages->size() == 1) {
    ExecuteStage(line, {});
    return;
  }
  const std::string dir = PipeDirectory();
  const std::array<std::string, 2> files{JoinPath(dir, kPipeNames[0]),
                                         JoinPath(dir, kPipeNames[1])};
  std::string input;
  for (size_t i = 0; i < stages->size(); ++i) {
    const std::string output = i + 1 == stages->size() ? "" : files[i % files.size()];
    const bool went_on = ExecuteStage((*stages)[i], PipeEnds{input, output});
    if (!input.empty()) DeleteQuietly(input);
    input = output;
    if (!went_on) break;
  }
  if (!input.empty()) DeleteQuietly(input);
}

std::string ShellSession::PipeDirectory() {
  if (const auto temp = env_.Get("TEMP")) {
    if (!temp->empty() && IsDirectory(*temp)) return *temp;
  }
  return std::string(1, static_cast<char>('A' + dos_.CurrentDrive())) + ":\\";
}

void ShellSession::DeleteQuietly(const std::string& path) {
  try {
    dos_.Delete(path);
  } catch (const CallAbandoned&) {
  }
}

// One command with its redirections (a pipe's ends where the command names none); Ctrl-C
// or an aborted critical error ends what it was doing, and in a batch file may end the
// batch. False when the command was abandoned, or its input or output could not be set up.
bool ShellSession::ExecuteStage(std::string_view line, const PipeEnds& pipe) {
  Redirections redirect;
  const auto command = ExtractRedirections(line, redirect);
  if (!command) {
    Say("Syntax error");
    return false;
  }
  const bool output_is_pipe = redirect.output.empty() && !pipe.output.empty();
  if (redirect.input.empty()) redirect.input = pipe.input;
  if (output_is_pipe) redirect.output = pipe.output;
  std::optional<uint16_t> saved_out;
  std::optional<uint16_t> saved_in;
  auto restore = [&] {
    try {
      if (saved_out) {
        dos_.ForceDuplicate(*saved_out, handle::kStdout);
        dos_.Close(*saved_out);
      }
      if (saved_in) {
        dos_.ForceDuplicate(*saved_in, handle::kStdin);
        dos_.Close(*saved_in);
      }
    } catch (const CallAbandoned&) {
    }
    saved_out.reset();
    saved_in.reset();
  };
  try {
    if (!redirect.input.empty()) {
      const auto in = dos_.Open(redirect.input, open_mode::kRead);
      if (!in.ok()) {
        Say("File not found");
        return false;
      }
      const auto saved = dos_.Duplicate(handle::kStdin);
      if (!saved.ok()) {
        dos_.Close(in.value);
        PrintDosError(saved.error);
        return false;
      }
      saved_in = saved.value;
      dos_.ForceDuplicate(in.value, handle::kStdin);
      dos_.Close(in.value);
    }
    if (!redirect.output.empty()) {
      DosResult<uint16_t> out{0, dos::error::kFileNotFound};
      if (redirect.append) {
        out = dos_.Open(redirect.output, open_mode::kWrite);
        if (out.ok()) dos_.Seek(out.value, 0, dos::seek::kFromEnd);
      }
      if (!out.ok()) out = dos_.Create(redirect.output);
      if (!out.ok()) {
        restore();
        Say(output_is_pipe ? "Intermediate file error during pipe" : "File creation error");
        return false;
      }
      const auto saved = dos_.Duplicate(handle::kStdout);
      if (!saved.ok()) {
        dos_.Close(out.value);
        restore();
        PrintDosError(saved.error);
        return false;
      }
      saved_out = saved.value;
      dos_.ForceDuplicate(out.value, handle::kStdout);
      dos_.Close(out.value);
    }
    ExecuteCommand(*command);
    restore();
    return true;
  } catch (const CallAbandoned& abandoned) {
    restore();
    if (abandoned.why == CallAbandoned::Why::kCtrlC) {
      AskToEndBatch();
    } else {
      batch_.clear();
      echo_ = echo_before_batch_;
    }
    return false;
  }
}

void ShellSession::AskToEndBatch() {
  if (batch_.empty()) return;
  for (;;) {
    try {
      dos_.Print("Terminate batch job (Y/N)? ");
      const uint8_t key = static_cast<uint8_t>(std::toupper(dos_.ReadChar()));
      if (key != 'Y' && key != 'N') continue;
      dos_.Print(std::string(1, static_cast<char>(key)) + "\r\n");
      if (key == 'N') return;
    } catch (const CallAbandoned&) {
    }
    batch_.clear();
    echo_ = echo_before_batch_;
    return;
  }
}

void ShellSession::ExecuteCommand(std::string_view line) {
  // '@' keeps a batch line from being shown; typed at the prompt it means nothing more.
  const size_t first = line.find_first_not_of(" \t");
  if (first != std::string_view::npos && line[first] == '@') line.remove_prefix(first + 1);
  const CommandWord word =
      SplitCommand(line, [](std::string_view name) { return FindInternal(name) != nullptr; });
  if (word.name.empty()) return;
  const std::string upper = Upper(word.name);
  if (upper.size() == 2 && upper[1] == ':' && std::isalpha(static_cast<unsigned char>(upper[0])) &&
      Trim(word.tail).empty()) {
    ChangeDrive(upper);
    return;
  }
  if (const InternalCommand* internal = FindInternal(upper)) {
    if ((version_ >> 8) >= kDos5 && Trim(word.tail).starts_with("/?")) {
      if (const CommandHelp* help = FindCommandHelp(upper)) dos_.Print(HelpText(*help));
      return;
    }
    (this->*internal->run)(word.tail);
    return;
  }
  RunExternal(word.name, word.tail, false);
}

// The current directory first, then each directory of PATH; in each, .COM, .EXE and .BAT
// in that order. A name with a directory or drive is looked for there only.
std::optional<ShellSession::FoundProgram> ShellSession::FindProgram(std::string_view name) {
  if (HasWildcards(name)) return std::nullopt;
  const PathParts parts = SplitPath(name);
  if (parts.name.empty()) return std::nullopt;
  std::vector<std::string> names;
  const std::string_view ext = Extension(parts.name);
  if (!ext.empty()) {
    const std::string upper_ext = Upper(ext);
    if (std::find(kProgramExtensions.begin(), kProgramExtensions.end(), upper_ext) ==
        kProgramExtensions.end()) {
      return std::nullopt;
    }
    names.push_back(parts.name);
  } else {
    for (std::string_view e : kProgramExtensions) names.push_back(parts.name + std::string(e));
  }
  std::vector<std::string> dirs;
  if (!parts.drive.empty() || !parts.directory.empty()) {
    dirs.push_back(parts.drive + parts.directory);
  } else {
    dirs.push_back("");
    const std::string path = env_.Get("PATH").value_or("");
    size_t start = 0;
    while (start <= path.size()) {
      size_t end = path.find(';', start);
      if (end == std::string::npos) end = path.size();
      const std::string dir = Trim(path.substr(start, end - start));
      if (!dir.empty()) dirs.push_back(dir);
      start = end + 1;
    }
  }
  for (const std::string& dir : dirs) {
    for (const std::string& candidate : names) {
      const std::string path = JoinPath(dir, candidate);
      const auto attributes = dos_.GetAttributes(path);
      if (attributes.ok() && !(attributes.value & dos::attr::kDirectory)) {
        return FoundProgram{path, IsBatch(path) ? ProgramKind::kBatch : ProgramKind::kProgram};
      }
    }
  }
  return std::nullopt;
}

void ShellSession::RunExternal(const std::string& name, const std::string& tail, bool call) {
  const auto found = FindProgram(name);
  if (!found) {
    Say("Bad command or file name");
    return;
  }
  if (found->kind == ProgramKind::kBatch) {
    StartBatch(found->path, name, tail, call);
    return;
  }
  const std::string path = FullPathOf(found->path).value_or(found->path);
  running_child_ = true;
  ProgramOutcome outcome;
  try {
    outcome = dos_.Exec(path, tail);
  } catch (...) {
    running_child_ = false;
    throw;
  }
  running_child_ = false;
  switch (outcome.error) {
    case 0:
      errorlevel_ = outcome.exit_code;
      if (outcome.exit_type == dos::exit_type::kCtrlC) AskToEndBatch();
      return;
    case dos::error::kInsufficientMemory:
      Say("Program too big to fit in memory");
      return;
    case dos::error::kBadFormat:
      Say("Error in EXE file");
      return;
    case dos::error::kAccessDenied:
      Say("Cannot execute " + SplitPath(path).name);
      return;
    case dos::error::kFailedInt24:
      PrintDosError(outcome.error);
      return;
    default:
      Say("Bad command or file name");
      return;
  }
}

void ShellSession::PrintDosError(uint8_t error) {
  switch (error) {
    case dos::error::kFileNotFound:
    case dos::error::kNoMoreFiles:
      Say("File not found");
      return;
    case dos::error::kPathNotFound:
      Say("Path not found");
      return;
    case dos::error::kTooManyOpenFiles:
      Say("Too many files open");
      return;
    case dos::error::kAccessDenied:
      Say("Access denied");
      return;
    case dos::error::kInsufficientMemory:
      Say("Insufficient memory");
      return;
    case dos::error::kInvalidDrive:
      Say("Invalid drive specification");
      return;
    case dos::error::kFailedInt24:
      Say("Fail on INT 24");
      return;
    default:
      Say("General failure");
      return;
  }
}

void ShellSession::SayRefused(uint8_t error, std::string_view message) {
  if (error == dos::error::kInvalidDrive || error == dos::error::kFailedInt24) {
    PrintDosError(error);
  } else {
    Say(message);
  }
}

void ShellSession::SayNotFound(uint8_t error, std::string_view not_found) {
  if (NothingFound(error)) {
    Say(not_found);
  } else {
    PrintDosError(error);
  }
}

}  // namespace pc::shell
