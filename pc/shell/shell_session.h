// One running copy of the command shell: its start-up, the prompt loop, batch files, the
// internal commands, the search for external ones, and its own Ctrl-C (INT 23h) and
// critical-error (INT 24h) handlers. Everything it does goes through INT 21h and INT 10h.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_program.h"
#include "pc/shell/dos_client.h"
#include "pc/shell/environment.h"
#include "pc/shell/shell_syntax.h"

namespace pc {
class Machine;
}

namespace pc::shell {

// Where the shell keeps its buffers: the data area of its load image.
namespace shell_memory {
inline constexpr uint16_t kDataParagraphs = 0x0100;
inline constexpr uint16_t kStackBytes = 0x0800;
inline constexpr uint16_t kEnvironmentParagraphs = 0x0020;  // 512 bytes of NAME=value
inline constexpr uint16_t kLineCapacity = 128;              // function 0Ah, CR included
}  // namespace shell_memory

// A batch file being run: its full path, its parameters (%0 is the name as typed) and the
// byte offset of its next line. The file is opened, read and closed for every line.
struct BatchFile {
  std::string path;
  std::vector<std::string> parameters;
  uint32_t position = 0;
};

class ShellSession {
 public:
  explicit ShellSession(dos::Process& process);
  ShellSession(const ShellSession&) = delete;
  ShellSession& operator=(const ShellSession&) = delete;

  // Returns when a shell that may end (started with /C, or EXIT typed in a secondary
  // shell) is done; a permanent shell never returns.
  void Run();

 private:
  using Command = void (ShellSession::*)(const std::string& tail);
  struct InternalCommand {
    std::string_view name;
    Command run;
  };
  static const std::vector<InternalCommand>& InternalCommands();
  static const InternalCommand* FindInternal(std::string_view upper_name);

  // Start-up (shell_session.cpp).
  void ReadOptions();
  bool StartedByTheFirstProcess();
  void SetUpEnvironment();
  void InstallHandlers();
  void OnCtrlC(Machine& m);
  void OnCriticalError(Machine& m);
  void OnPassCommand(Machine& m);

  // The loop.
  void ShowPrompt();
  std::string PromptText();
  std::string CurrentPath(uint8_t drive);
  void ExecuteLine(std::string_view line);
  struct PipeEnds {
    std::string input;   // a file to read as standard input, or empty
    std::string output;  // a file to write standard output to, or empty
  };
  bool ExecuteStage(std::string_view line, const PipeEnds& pipe);
  std::string PipeDirectory();
  void DeleteQuietly(const std::string& path);
  void ExecuteCommand(std::string_view line);
  void AskToEndBatch();

  // External commands.
  enum class ProgramKind : uint8_t { kProgram, kBatch };
  struct FoundProgram {
    std::string path;
    ProgramKind kind;
  };
  std::optional<FoundProgram> FindProgram(std::string_view name);
  void RunExternal(const std::string& name, const std::string& tail, bool call);

  // Batch files (shell_batch.cpp).
  void StartBatch(const std::string& path, const std::string& typed, const std::string& tail,
                  bool call);
  void RunBatchLines();
  std::optional<std::string> NextBatchLine(BatchFile& batch);
  std::optional<std::string> ReadLineAt(const std::string& path, uint32_t& position, bool& missing);
  void If(const std::string& tail);
  void Goto(const std::string& tail);
  void Shift(const std::string& tail);
  void Call(const std::string& tail);
  void Pause(const std::string& tail);
  void Rem(const std::string& tail);

  // Files (shell_files.cpp).
  void Dir(const std::string& tail);
  struct DirRun;
  bool ListDirectory(DirRun& run, const std::string& dir);
  void DirLineOut(DirRun& run, std::string_view text, const std::string& dir);
  void Type(const std::string& tail);
  void Copy(const std::string& tail);
  void Del(const std::string& tail);
  void Ren(const std::string& tail);
  void Vol(const std::string& tail);
  bool AskYesNo(std::string_view question);
  char AskChoice(std::string_view question, std::string_view choices);
  bool IsDirectory(std::string_view path);
  std::optional<std::string> FullPathOf(std::string_view path);
  bool PrintVolumeLine(uint8_t drive);
  uint8_t CopyFile(const std::string& from, const std::string& to, bool append);
  uint8_t CopyBytes(uint16_t source, uint16_t target, bool text);
  uint8_t CopyBlocks(uint16_t source, uint16_t target, bool text);
  struct CopyQuestion {
    bool ask;
    bool all;
  };
  bool MayOverwrite(const std::string& to, CopyQuestion& question);
  void Concatenate(const std::vector<std::string>& parts, std::string target, bool text,
                   CopyQuestion& question);
  uint8_t RoomToReplace(uint16_t source, const std::string& to);

  // Directories and drives (shell_dirs.cpp).
  void ChangeDir(const std::string& tail);
  void MakeDir(const std::string& tail);
  void RemoveDir(const std::string& tail);
  void ChangeDrive(const std::string& name);

  // FOR (shell_for.cpp).
  void For(const std::string& tail);

  // The system (shell_system.cpp).
  void Date(const std::string& tail);
  void Time(const std::string& tail);
  bool SetDate(std::string_view text);
  bool SetTime(std::string_view text);
  void Break(const std::string& tail);
  void Verify(const std::string& tail);
  void Chcp(const std::string& tail);
  void Ctty(const std::string& tail);
  void Truename(const std::string& tail);
  void LoadHigh(const std::string& tail);

  // The rest (shell_misc.cpp).
  void Cls(const std::string& tail);
  void Ver(const std::string& tail);
  std::string VersionText() const;
  void Echo(const std::string& tail);
  void Set(const std::string& tail);
  void Path(const std::string& tail);
  void Prompt(const std::string& tail);
  void Exit(const std::string& tail);

  // What DOS error codes read as at the prompt.
  void PrintDosError(uint8_t error);
  // A command that DOS refused: the errors of the drive (no such drive, a critical error
  // failed) read as PrintDosError has them, any other as the command's own `message`.
  void SayRefused(uint8_t error, std::string_view message);
  // A search that failed: nothing there reads as the command's own `not_found`, any other
  // error as PrintDosError has it.
  void SayNotFound(uint8_t error, std::string_view not_found);
  void Say(std::string_view line) { dos_.PrintLine(line); }

  dos::Process& p_;
  DosClient dos_;
  Environment env_;
  std::vector<BatchFile> batch_;
  bool echo_ = true;
  bool echo_before_batch_ = true;
  uint8_t errorlevel_ = 0;
  bool permanent_ = false;
  bool exit_ = false;
  bool running_child_ = false;
  bool blank_before_prompt_ = false;
  bool dos3_ = true;
  uint16_t version_ = 0;
  std::optional<std::string> initial_command_;
  bool stay_after_command_ = false;
  bool in_for_ = false;
};

}  // namespace pc::shell
