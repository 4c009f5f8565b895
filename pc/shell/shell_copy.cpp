// COPY: files to files or directories, several joined into one ("A+B C"), and from DOS
// 6.2 on the question before an existing file is replaced (/Y, /-Y, COPYCMD).
#include <cctype>
#include <cstdio>

#include "pc/dos/dos_data_layout.h"
#include "pc/shell/shell_args.h"
#include "pc/shell/shell_session.h"

namespace pc::shell {

namespace {

constexpr uint8_t kFilesOnly = 0;
constexpr uint8_t kEndOfFile = 0x1A;
constexpr uint8_t kDiskFull = 0x27;               // what COPY reports for a short write
constexpr uint16_t kFirstAskingVersion = 0x0614;  // 6.20

std::string CopiedLine(uint32_t copied) {
  char text[32];
  std::snprintf(text, sizeof text, "%9u file(s) copied", copied);
  return text;
}

// "A + B" and "A +B" are "A+B".
std::string JoinPlusSigns(std::string_view tail) {
  std::string out;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (tail[i] == '+') {
      while (!out.empty() && (out.back() == ' ' || out.back() == '\t')) out.pop_back();
      out.push_back('+');
      while (i + 1 < tail.size() && (tail[i + 1] == ' ' || tail[i + 1] == '\t')) ++i;
      continue;
    }
    out.push_back(tail[i]);
  }
  return out;
}

std::vector<std::string> SplitPlus(const std::string& word) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    const size_t plus = word.find('+', start);
    std::string part = word.substr(start, plus == std::string::npos ? plus : plus - start);
    if (!part.empty()) parts.push_back(std::move(part));
    if (plus == std::string::npos) return parts;
    start = plus + 1;
  }
}

}  // namespace

// Copying over a file truncates it first, and a copy that then runs out of room is deleted:
// the old file would be lost for nothing. Refuse up front when the source cannot fit in the
// free space plus what the old file gives back (the free space DOS reports is whole
// clusters, as a disk would need them). 0 to go on, else the error to report; a critical
// error failed here is reported at once rather than asked again by the create.
uint8_t ShellSession::RoomToReplace(uint16_t source, const std::string& to) {
  const auto old_file = dos_.Open(to, open_mode::kRead);
  if (!old_file.ok()) {
    return old_file.error == dos::error::kFailedInt24 ? old_file.error : 0;
  }
  const auto old_size = dos_.Seek(old_file.value, 0, dos::seek::kFromEnd);
  dos_.Close(old_file.value);
  const auto source_size = dos_.Seek(source, 0, dos::seek::kFromEnd);
  dos_.Seek(source, 0, dos::seek::kFromStart);
  const auto free = dos_.FreeBytes(DriveOf(to, dos_.CurrentDrive()));
  if (!old_size.ok() || !source_size.ok() || !free) return 0;
  return uint64_t{source_size.value} <= *free + old_size.value ? 0 : kDiskFull;
}

// The bytes of an open source onto an open target; as text, only up to its first Ctrl-Z.
// Ctrl-C or Ctrl-Break stops the copy at any block, wherever standard output goes; what
// was copied stays, as DOS leaves it, and neither file stays open.
uint8_t ShellSession::CopyBytes(uint16_t source, uint16_t target, bool text) {
  try {
    return CopyBlocks(source, target, text);
  } catch (const CallAbandoned&) {
    dos_.Close(target);
    dos_.Close(source);
    throw;
  }
}

uint8_t ShellSession::CopyBlocks(uint16_t source, uint16_t target, bool text) {
  for (;;) {
    dos_.CheckBreak();
    const auto got = dos_.Read(source, dos_.buffer_size());
    if (!got.ok()) return got.error;
    if (got.value.empty()) return 0;
    size_t length = got.value.size();
    bool at_end = false;
    if (text) {
      for (size_t i = 0; i < length; ++i) {
        if (got.value[i] == kEndOfFile) {
          length = i;
          at_end = true;
          break;
        }
      }
    }
    const auto written = dos_.WriteBytes(target, std::span(got.value.data(), length));
    if (!written.ok()) return written.error;
    if (written.value < length) return kDiskFull;
    if (at_end) return 0;
  }
}

uint8_t ShellSession::CopyFile(const std::string& from, const std::string& to, bool append) {
  const auto source = dos_.Open(from, open_mode::kRead);
  if (!source.ok()) return source.error;
  if (!append) {
    if (const uint8_t refused = RoomToReplace(source.value, to)) {
      dos_.Close(source.value);
      return refused;
    }
  }
  DosResult<uint16_t> target{0, dos::error::kFileNotFound};
  if (append) {
    target = dos_.Open(to, open_mode::kWrite);
    if (target.ok()) dos_.Seek(target.value, 0, dos::seek::kFromEnd);
  }
  if (!target.ok()) target = dos_.Create(to);
  if (!target.ok()) {
    dos_.Close(source.value);
    return target.error;
  }
  const uint8_t error = CopyBytes(source.value, target.value, false);
  dos_.Close(target.value);
  dos_.Close(source.value);
  if (error == kDiskFull) dos_.Delete(to);
  return error;
}

// Whether an existing file may be replaced: asks unless told not to, or told "All" before.
bool ShellSession::MayOverwrite(const std::string& to, CopyQuestion& question) {
  if (!question.ask || question.all) return true;
  const auto attributes = dos_.GetAttributes(to);
  if (!attributes.ok()) return true;
  const char answer = AskChoice("Overwrite " + Upper(to) + " (Yes/No/All)?", "YNA");
  if (answer == 'A') question.all = true;
  return answer != 'N';
}

void ShellSession::Copy(const std::string& tail) {
  const Arguments a = ReadArguments(JoinPlusSigns(tail));
  const bool asking_version = version_ >= kFirstAskingVersion;
  CopyQuestion question{asking_version, false};
  bool binary = false;
  auto apply = [&](const std::string& s) {
    if (asking_version && (s == "Y" || s == "-Y")) {
      question.ask = s == "-Y";
    } else if (s == "A" || s == "B") {
      binary = s == "B";
    } else if (s != "V") {
      Say("Invalid switch - /" + s);
      return false;
    }
    return true;
  };
  if (asking_version) {
    if (const auto preset = env_.Get("COPYCMD")) {
      for (const std::string& s : ReadArguments(*preset).switches) {
        if (!apply(s)) return;
      }
    }
  }
  for (const std::string& s : a.switches) {
    if (!apply(s)) return;
  }
  if (a.words.empty()) {
    Say("Required parameter missing");
    return;
  }
  if (a.words.size() > 2) {
    Say("Too many parameters - " + a.words[2]);
    return;
  }
  const std::string& source = a.words[0];
  const std::string target = a.words.size() > 1 ? a.words[1] : "";
  if (source.find('+') != std::string::npos) {
    Concatenate(SplitPlus(source), target, !binary, question);
    return;
  }
  const bool source_is_dir = IsDirectory(source);
  const std::string search = source_is_dir ? JoinPath(source, kAllFiles) : source;
  const std::string source_dir = source_is_dir ? JoinPath(source, "") : DirectoryOf(source);
  const bool many = source_is_dir || HasWildcards(source);

  const auto found = dos_.FindAll(search, kFilesOnly);
  if (!found.ok()) {
    SayNotFound(found.error, "File not found - " + source);
    Say(CopiedLine(0));
    return;
  }
  // Where the copies go: a directory (with a name template) or one file.
  std::string target_dir;
  std::string target_template(kAllFiles);
  bool one_target = false;
  if (target.empty()) {
    target_dir = "";
  } else if (IsDirectory(target)) {
    target_dir = JoinPath(target, "");
  } else if (HasWildcards(SplitPath(target).name)) {
    target_dir = DirectoryOf(target);
    target_template = SplitPath(target).name;
  } else {
    one_target = true;
  }
  uint32_t copied = 0;
  for (const FoundFile& entry : found.value) {
    const std::string from = source_dir + entry.name;
    const std::string to =
        one_target ? target : target_dir + ApplyTemplate(entry.name, target_template);
    if (FullPathOf(from) == FullPathOf(to)) {
      Say("File cannot be copied onto itself");
      continue;
    }
    if (many) Say(from);
    const bool append = one_target && copied > 0;
    if (!append && !MayOverwrite(to, question)) continue;
    const uint8_t error = CopyFile(from, to, append);
    if (error == kDiskFull) {
      Say("Insufficient disk space");
      break;
    }
    if (error != 0) {
      PrintDosError(error);
      break;
    }
    ++copied;
  }
  Say(CopiedLine(copied));
}

// COPY A+B+C [TARGET]: the sources one after the other into the target (the first source
// itself when none is named). As text, which is the default here, each source ends at its
// first Ctrl-Z and the target gets one Ctrl-Z at its end.
void ShellSession::Concatenate(const std::vector<std::string>& parts, std::string target, bool text,
                               CopyQuestion& question) {
  std::vector<std::string> sources;
  for (const std::string& part : parts) {
    if (!HasWildcards(part)) {
      sources.push_back(part);
      continue;
    }
    const auto found = dos_.FindAll(part, kFilesOnly);
    if (!found.ok()) continue;
    for (const FoundFile& entry : found.value) sources.push_back(DirectoryOf(part) + entry.name);
  }
  if (sources.empty()) {
    Say("File not found - " + parts.front());
    Say(CopiedLine(0));
    return;
  }
  if (target.empty() || IsDirectory(target)) {
    target = target.empty() ? sources.front() : JoinPath(target, SplitPath(sources.front()).name);
  }
  const auto target_full = FullPathOf(target);
  const bool onto_first = target_full == FullPathOf(sources.front());
  if (!onto_first && !MayOverwrite(target, question)) {
    Say(CopiedLine(0));
    return;
  }
  DosResult<uint16_t> out{0, dos::error::kFileNotFound};
  if (onto_first) {
    out = dos_.Open(target, open_mode::kReadWrite);
    if (out.ok()) {
      const auto end = dos_.Seek(out.value, 0, dos::seek::kFromEnd);
      if (text && end.ok() && end.value > 0) {
        dos_.Seek(out.value, -1, dos::seek::kFromEnd);
        const auto last = dos_.Read(out.value, 1);
        const bool ends_in_eof = last.ok() && !last.value.empty() && last.value[0] == kEndOfFile;
        dos_.Seek(out.value, ends_in_eof ? -1 : 0, dos::seek::kFromEnd);
      }
    }
  } else {
    out = dos_.Create(target);
  }
  if (!out.ok()) {
    PrintDosError(out.error);
    Say(CopiedLine(0));
    return;
  }
  uint8_t error = 0;
  bool any = onto_first;
  for (size_t i = 0; i < sources.size() && error == 0; ++i) {
    const std::string& from = sources[i];
    Say(Upper(from));
    if (i == 0 && onto_first) continue;
    if (FullPathOf(from) == target_full) {
      Say("Content of destination lost before copy");
      continue;
    }
    const auto in = dos_.Open(from, open_mode::kRead);
    if (!in.ok()) {
      Say("File not found - " + from);
      continue;
    }
    error = CopyBytes(in.value, out.value, text);
    dos_.Close(in.value);
    any = true;
  }
  if (error == 0 && text) {
    const uint8_t eof = kEndOfFile;
    dos_.WriteBytes(out.value, std::span(&eof, 1));
  }
  dos_.Close(out.value);
  if (error == kDiskFull) {
    Say("Insufficient disk space");
  } else if (error != 0) {
    PrintDosError(error);
  }
  Say(CopiedLine(error == 0 && any ? 1 : 0));
}

}  // namespace pc::shell
