// What the programs on Z: have in common: a DosClient on the data area of their load
// image, their arguments, a way to end with an exit code, and numbers on the command line.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pc/dos/dos_program.h"
#include "pc/shell/dos_client.h"

namespace pc::shell {

namespace program_memory {
inline constexpr uint16_t kDataParagraphs = 0x0060;
inline constexpr uint16_t kStackBytes = 0x0400;
}  // namespace program_memory

// A program whose Main is a function, with the data and stack of the Z: programs and
// nothing more, so that whatever it starts or leaves resident has the rest of memory.
// From DOS 5 on, "NAME /?" shows the command's help text instead of running it.
dos::ProgramInfo MakeZProgram(std::string_view name, std::function<void(dos::Process&)> main,
                              uint16_t code_bytes = 0x0200);

DosClient ClientFor(dos::Process& process);

// The words of the command tail, switches ("/RET") separate and all in upper case.
std::vector<std::string> UpperArguments(const dos::Process& process);

// A program the running DOS version predates says "Incorrect DOS version" and ends.
void RequireDosVersion(DosClient& dos, uint8_t major, uint8_t minor = 0);

// The value of a variable in the program's own environment.
std::optional<std::string> EnvironmentValue(const dos::Process& process, std::string_view name);
// False when COPYCMD asks not to confirm replacing files (/Y), true for /-Y, else nullopt.
std::optional<bool> CopyCmdAsks(const dos::Process& process);

// A whole file copied to a new (or replaced) one; 0, a DOS error, or kCopyDiskFull when
// the target ran out of room (the partial target is then deleted).
inline constexpr uint8_t kCopyDiskFull = 0x27;
uint8_t CopyWholeFile(DosClient& dos, const std::string& from, const std::string& to);

// Ends the program with an exit code (INT 21h 4Ch).
[[noreturn]] void ExitProgram(DosClient& dos, uint8_t code);

// Everything left to read from a handle (a file, or standard input up to its end).
DosResult<std::vector<uint8_t>> ReadToEnd(DosClient& dos, uint16_t handle);

// Text split into lines without their CR LF, up to a Ctrl-Z; a last line without an end
// counts, an empty one after the last line end does not.
std::vector<std::string> TextLines(const std::vector<uint8_t>& bytes);

// A decimal number (or hexadecimal with an H suffix) up to `limit`.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit);

}  // namespace pc::shell
