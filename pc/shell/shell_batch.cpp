// Batch files and the commands that belong to them: IF, GOTO, SHIFT, CALL, PAUSE, REM.
#include <cctype>
#include <tuple>
#include <utility>

#include "pc/dos/dos_data_layout.h"
#include "pc/shell/dos_path.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

// Runs batch files line by line and carries out the commands that steer them. The running files
// form the stack batch_, whose last entry is the one being read; RunBatchLines takes a line from
// it, expands, echoes and executes it, and the command may move the position, drop a parameter or
// change the stack before the next pass. Only a path and a byte position are kept per file, so it
// is reopened for each line. The echo setting saved when the first file starts is put back when
// the stack empties.
constexpr uint16_t kBatchReadChunk = 128;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr char kQuietPrefix = '@';
constexpr char kLabelPrefix = ':';

std::string LeftTrim(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

// The first blank-separated word and what follows it (leading blanks removed).
std::pair<std::string, std::string> NextWord(std::string_view text) {
  const std::string s = LeftTrim(text);
  const size_t end = s.find_first_of(" \t");
  if (end == std::string::npos) return {s, ""};
  return {s.substr(0, end), LeftTrim(s.substr(end))};
}

// Digits only, so a sign or blank gives nullopt. The limit is tested after each digit, which keeps
// the int from overflowing on long input: "65535" passes, "65536" does not.
std::optional<int> Number(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > 0xFFFF) return std::nullopt;
  }
  return value;
}

}  // namespace

void ShellSession::StartBatch(const std::string& path, const std::string& typed,
                              const std::string& tail, bool call) {
  BatchFile batch;
  // The file is reopened for each line, so a full path keeps it reachable after the batch changes
  // the current directory.
  batch.path = FullPathOf(path).value_or(path);
  batch.parameters.push_back(typed);
  for (std::string& argument : SplitArguments(tail))
    batch.parameters.push_back(std::move(argument));
  // Saved only for the outermost file; a nested one must not overwrite it with a setting the batch
  // itself made.
  if (batch_.empty()) echo_before_batch_ = echo_;
  if (call || batch_.empty()) {
    batch_.push_back(std::move(batch));
  } else {
    batch_.back() = std::move(batch);  // one batch file starting another ends the first
  }
}

void ShellSession::RunBatchLines() {
  while (!batch_.empty() && !exit_) {
    std::optional<std::string> line;
    try {
      // This moves the position past the line before it runs, so a GOTO in that line can set the
      // position without being overridden.
      line = NextBatchLine(batch_.back());
    } catch (const CallAbandoned& abandoned) {
      if (abandoned.why == CallAbandoned::Why::kCtrlC) {
        AskToEndBatch();
      } else {
        // Any other abandoned call ends the whole stack, callers included, without asking.
        batch_.clear();
        echo_ = echo_before_batch_;
      }
      continue;
    }
    if (!line) {
      // End of file or a missing file; the caller, if there is one, resumes at its own saved
      // position.
      batch_.pop_back();
      if (batch_.empty()) echo_ = echo_before_batch_;
      continue;
    }
    const std::string text = LeftTrim(*line);
    // Labels are recognised before expansion, so a parameter that expands to ":X" does not turn a
    // line into a label.
    if (text.empty() || text[0] == kLabelPrefix) continue;
    const BatchFile& batch = batch_.back();
    std::string expanded = ExpandBatchLine(
        text, batch.parameters, [this](std::string_view name) { return env_.Get(name); });
    bool quiet = false;
    if (!expanded.empty() && expanded[0] == kQuietPrefix) {
      quiet = true;
      expanded = LeftTrim(expanded.substr(1));
    }
    // Catches a lone "@" and lines whose parameters expanded to nothing, so neither shows a
    // prompt.
    if (Trim(expanded).empty()) continue;
    if (echo_ && !quiet) {
      try {
        dos_.Print("\r\n" + PromptText());
        dos_.PrintLine(expanded);
      } catch (const CallAbandoned&) {
        AskToEndBatch();
        // A line whose echo was interrupted is not executed, even if the batch goes on.
        continue;
      }
    }
    ExecuteLine(expanded);
  }
}

std::optional<std::string> ShellSession::NextBatchLine(BatchFile& batch) {
  bool missing = false;
  auto line = ReadLineAt(batch.path, batch.position, missing);
  if (missing) Say("Batch file missing");
  return line;
}

// The line starting at `position` (without its CR LF), moving `position` past it; nullopt
// at the end of the file or at a Ctrl-Z.
std::optional<std::string> ShellSession::ReadLineAt(const std::string& path, uint32_t& position,
                                                    bool& missing) {
  missing = false;
  const auto file = dos_.Open(path, open_mode::kRead);
  if (!file.ok()) {
    missing = true;
    return std::nullopt;
  }
  std::string line;
  bool ended = false;
  bool any = false;
  dos_.Seek(file.value, static_cast<int32_t>(position), dos::seek::kFromStart);
  while (!ended) {
    const auto got = dos_.Read(file.value, kBatchReadChunk);
    if (!got.ok() || got.value.empty()) break;
    for (uint8_t byte : got.value) {
      if (byte == kEndOfFile) {
        ended = true;
        break;
      }
      any = true;
      // Counts the bytes consumed, not the block read; the rest of the block is read again next
      // time. "DIR" with CR LF at position 0 returns "DIR" and leaves 5. A Ctrl-Z is not counted,
      // so the next call meets it again and returns nullopt.
      ++position;
      if (byte == '\n') {
        ended = true;
        break;
      }
      if (byte != '\r') line.push_back(static_cast<char>(byte));
    }
  }
  dos_.Close(file.value);
  // Tells the end of the file from an empty line, which has consumed at least its LF and returns
  // "".
  if (!any) return std::nullopt;
  return line;
}

void ShellSession::If(const std::string& tail) {
  auto [word, rest] = NextWord(tail);
  bool negate = false;
  if (Upper(word) == "NOT") {
    negate = true;
    std::tie(word, rest) = NextWord(rest);
  }
  bool holds = false;
  std::string command;
  const std::string keyword = Upper(word);
  if (keyword == "ERRORLEVEL") {
    const auto [number, after] = NextWord(rest);
    const auto level = Number(number);
    if (!level) {
      Say("Syntax error");
      return;
    }
    // True for the given level and anything above it, so a batch has to test the highest level
    // first.
    holds = errorlevel_ >= *level;
    command = after;
  } else if (keyword == "EXIST") {
    const auto [name, after] = NextWord(rest);
    if (name.empty()) {
      Say("Syntax error");
      return;
    }
    const auto found = dos_.FindAll(name, 0);
    holds = found.ok() && !found.value.empty();
    command = after;
  } else {
    // Puts the first word back, since blanks around "==" are optional. "A == B DIR" gives left
    // "A", right "B" and command "DIR"; the comparison is case sensitive.
    const std::string text = word + (rest.empty() ? "" : " " + rest);
    const size_t equals = text.find("==");
    if (equals == std::string::npos) {
      Say("Syntax error");
      return;
    }
    const std::string left = Trim(text.substr(0, equals));
    const auto [right, after] = NextWord(text.substr(equals + 2));
    holds = left == right;
    command = after;
  }
  if (Trim(command).empty()) {
    Say("Syntax error");
    return;
  }
  // With NOT, the command runs when the condition fails.
  if (holds != negate) ExecuteCommand(command);
}

void ShellSession::Goto(const std::string& tail) {
  if (batch_.empty()) return;
  const std::string label = LabelName(tail);
  // The search starts at the top of the file, so labels before the GOTO are found and the first of
  // several equal ones wins. The batch's own position changes only on a match, to the line after
  // the label.
  uint32_t position = 0;
  for (;;) {
    bool missing = false;
    const auto line = ReadLineAt(batch_.back().path, position, missing);
    if (!line) break;
    const std::string text = LeftTrim(*line);
    if (!text.empty() && text[0] == kLabelPrefix && LabelName(text) == label) {
      batch_.back().position = position;
      return;
    }
  }
  Say("Label not found");
  // Ends only the current file; one that called it carries on.
  batch_.pop_back();
  if (batch_.empty()) echo_ = echo_before_batch_;
}

void ShellSession::Shift(const std::string&) {
  if (batch_.empty()) return;
  auto& parameters = batch_.back().parameters;
  // Entry 0, the name as typed, goes too: {"T", "A", "B"} becomes {"A", "B"}.
  if (!parameters.empty()) parameters.erase(parameters.begin());
}

void ShellSession::Call(const std::string& tail) {
  const CommandWord word =
      SplitCommand(tail, [](std::string_view name) { return FindInternal(name) != nullptr; });
  if (word.name.empty()) return;
  // An internal command runs just as it would without CALL.
  if (FindInternal(Upper(word.name)) != nullptr) {
    ExecuteCommand(tail);
    return;
  }
  RunExternal(word.name, word.tail, true);
}

void ShellSession::Pause(const std::string&) {
  dos_.Print("Press any key to continue . . .");
  // DOS returns an extended key as 0 followed by a second code; left unread, that code would
  // answer the next prompt.
  if (dos_.ReadChar() == 0) dos_.ReadChar();
  dos_.Print("\r\n");
}

// Does nothing, but RunBatchLines has already echoed the line if echo is on.
void ShellSession::Rem(const std::string&) {}

}  // namespace pc::shell
