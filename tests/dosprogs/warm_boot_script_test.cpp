// Ctrl-Alt-Del from a headless script (`key ctrl+alt+del`) with a real resident program
// loaded: the PC restarts to a fresh prompt, the program's timer counter on the screen
// stops, its vectors are the BIOS's again, and it loads anew.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "host/pc/exit_status.h"
#include "host/pc/machine_setup.h"
#include "host/pc/options.h"
#include "host/pc/script_runner.h"
#include "tests/support/dos_machine.h"

namespace pc::dosprogs {
namespace {

namespace fs = std::filesystem;

// The line a `peek` printed for an address, or empty.
std::string PeekLine(const std::string& out, const std::string& address) {
  // The added space makes the match a whole address followed by its bytes. Only the first such
  // line is returned, without its line break.
  const size_t at = out.find(address + " ");
  if (at == std::string::npos) return {};
  return out.substr(at, out.find('\n', at) - at);
}

// Cuts the output from one marker, which stays in the result, up to the next. The end is searched
// from the start marker onwards; an empty or absent end marker gives the rest of the text.
std::string Section(const std::string& out, const std::string& from, const std::string& to) {
  const size_t begin = out.find(from);
  if (begin == std::string::npos) return {};
  const size_t end = to.empty() ? std::string::npos : out.find(to, begin);
  return out.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

TEST(WarmBootScript, CtrlAltDelEndsARealResidentProgram) {
  pc::testing::TempFolder drive_c("warm_boot_c");
  fs::copy_file(fs::path(PC_DOSPROGS_DIR) / "TICKTSR.COM", drive_c.path() / "TICKTSR.COM");
  const std::string drive = "C=" + drive_c.path().string();
  const char* argv[] = {"pc", "--headless", "--script", "-", "--drive", drive.c_str()};
  const host::OptionsOutcome parsed = host::ParseOptions(std::size(argv), argv);
  ASSERT_TRUE(parsed.options.has_value()) << parsed.message;
  // Reads the last four character cells of the top row (98h / 2 = column 76) twice, a second
  // apart. At about 18 timer ticks a second, a running counter must differ between the two.
  const std::string sample =
      "peek B800:0098 8\n"
      "wait 1s\n"
      "peek B800:0098 8\n";
  // The echoed markers split the output into three phases. The pause after the key gives the
  // restart time to begin, as the prompt awaited next reads the same as the one before it. The
  // screen and the vector are read before the program is loaded a second time.
  const std::string script =
      "wait-for \"C:\\\\>\" 20s\n"
      "type \"TICKTSR\\r\"\n"
      "wait-for \"TICKTSR installed\"\n"
      "wait-for \"C:\\\\>\"\n"
      "echo \"=loaded\"\n" +
      sample +
      "key ctrl+alt+del\n"
      "wait 500ms\n"
      "wait-for \"C:\\\\>\" 20s\n"
      "echo \"=restarted\"\n"
      "screen\n"
      "peek 0000:0024 4\n" +
      sample +
      "type \"TICKTSR\\r\"\n"
      "wait-for \"TICKTSR installed\"\n"
      "echo \"=again\"\n" +
      sample;
  std::ostringstream out, err;
  const int status =
      host::RunScript(script, host::BuildMachineConfig(*parsed.options), "", out, err);
  ASSERT_EQ(status, host::exit_status::kOk) << err.str();
  const std::string text = out.str();
  // Compares the first two peeks of the counter within one section. Both must be there: without a
  // second one, substr would throw.
  const auto changes = [](const std::string& part) {
    const size_t second = part.find("B800:0098", part.find("B800:0098") + 1);
    return PeekLine(part, "B800:0098") != PeekLine(part.substr(second), "B800:0098");
  };
  const std::string loaded = Section(text, "=loaded", "=restarted");
  const std::string restarted = Section(text, "=restarted", "=again");
  const std::string again = Section(text, "=again", "");
  EXPECT_TRUE(changes(loaded)) << "the resident program counts ticks: " << loaded;
  EXPECT_FALSE(changes(restarted)) << "nothing counts after the restart: " << restarted;
  EXPECT_TRUE(changes(again)) << "loaded anew, it counts again: " << again;
  // A prompt alone on its line, with no command typed after it.
  EXPECT_NE(restarted.find("\nC:\\>\n"), std::string::npos) << "a fresh prompt: " << restarted;
  EXPECT_EQ(restarted.find("TICKTSR installed"), std::string::npos) << restarted;
  // Interrupt 9 has its vector at 9 * 4 = 24h, stored as offset then segment, low bytes first. The
  // line's last five characters are therefore the segment, and "00 F0" reads as F000h.
  const std::string vector = PeekLine(restarted, "0000:0024");
  EXPECT_EQ(vector.substr(vector.size() - 5), "00 F0") << "INT 09h is the ROM's: " << vector;
}

}  // namespace
}  // namespace pc::dosprogs
