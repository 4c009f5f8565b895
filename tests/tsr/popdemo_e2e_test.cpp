// POPDEMO and MODLIST in the `pc` front end's own machine (its options, Z: drive and shell),
// driven by a headless script exactly as `pc --headless --script` runs one.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "host/pc/exit_status.h"
#include "host/pc/machine_setup.h"
#include "host/pc/options.h"
#include "host/pc/script_runner.h"
#include "tsr/programs/tsr_programs.h"

namespace pc::tsr::testing {
namespace {

namespace fs = std::filesystem;

struct ScriptRun {
  int status = -1;
  std::string out;
  std::string err;
};

class PopDemoInThePc : public ::testing::Test {
 protected:
  void SetUp() override {
    drive_c_ = fs::temp_directory_path() /
               ("popdemo_e2e_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(drive_c_);
    fs::create_directories(drive_c_);
  }
  void TearDown() override { fs::remove_all(drive_c_); }

  ScriptRun Run(const std::string& script) {
    const std::string drive = "C=" + drive_c_.string();
    const char* argv[] = {"pc", "--headless", "--script", "-", "--drive", drive.c_str()};
    const host::OptionsOutcome parsed = host::ParseOptions(std::size(argv), argv);
    EXPECT_TRUE(parsed.options.has_value()) << parsed.message;
    if (!parsed.options) return {};
    std::ostringstream out, err;
    ScriptRun r;
    r.status = host::RunScript(script, host::BuildMachineConfig(*parsed.options), "", out, err);
    r.out = out.str();
    r.err = err.str();
    return r;
  }

  fs::path drive_c_;
};

// The part of the output between an `echo "=NAME"` marker and the next marker.
std::string Section(const std::string& out, const std::string& name) {
  const std::string marker = "=" + name + "\n";
  const size_t begin = out.find(marker);
  if (begin == std::string::npos) return "(no section " + name + ")";
  const size_t from = begin + marker.size();
  const size_t end = out.find("\n=", from);
  return out.substr(from, end == std::string::npos ? std::string::npos : end + 1 - from);
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST_F(PopDemoInThePc, AltPPopsUpOverThePromptAndAnyKeyPutsTheScreenBack) {
  const ScriptRun r =
      Run("wait-for \"C:\\>\" 20s\n"
          "type \"POPDEMO\\r\"\n"
          "wait-for \"Press Alt-P to activate\"\n"
          "wait 200ms\n"
          "echo \"=before\"\n"
          "screen\n"
          "echo \"=before in colour\"\n"
          "screen ansi\n"
          "peek 0040:0050 2\n"
          "key alt+p\n"
          "wait-for \"POPDEMO\"\n"
          "wait-for \"Press any key\" 5s\n"
          "echo \"=popup\"\n"
          "screen\n"
          "key enter\n"
          "wait 500ms\n"
          "echo \"=after in colour\"\n"
          "screen ansi\n"
          "peek 0040:0050 2\n"
          "echo \"=end\"\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err << r.out;

  const std::string before = Section(r.out, "before");
  const std::string popup = Section(r.out, "popup");
  EXPECT_TRUE(Has(before, popdemo::kLoaded)) << before;
  EXPECT_FALSE(Has(before, "Press any key")) << before;
  EXPECT_TRUE(Has(popup, " POPDEMO ")) << popup;
  EXPECT_TRUE(Has(popup, "Runs so far: 1")) << popup;
  EXPECT_TRUE(Has(popup, "AX=")) << popup;
  EXPECT_TRUE(Has(popup, "CS:IP=")) << popup;
  EXPECT_TRUE(Has(popup, "Flags=")) << popup;
  // The screen (characters and colours) and the cursor come back exactly, and neither
  // Alt-P nor the key that closed the popup reached the shell's command line.
  EXPECT_EQ(Section(r.out, "after in colour"), Section(r.out, "before in colour"));
}

TEST_F(PopDemoInThePc, ModlistListsPopdemoAndASecondCopyRefuses) {
  const ScriptRun r =
      Run("wait-for \"C:\\>\" 20s\n"
          "type \"MODLIST\\r\"\n"
          "wait-for \"No modules registered\"\n"
          "type \"POPDEMO\\r\"\n"
          "wait-for \"Press Alt-P to activate\"\n"
          "type \"IF NOT ERRORLEVEL 1 ECHO first copy ended with 0\\r\"\n"
          "wait-for \"first copy ended with 0\"\n"
          "type \"MODLIST\\r\"\n"
          "wait 1s\n"
          "type \"POPDEMO\\r\"\n"
          "wait-for \"POPDEMO already installed\"\n"
          "type \"IF ERRORLEVEL 1 ECHO second copy ended with 1\\r\"\n"
          "wait-for \"second copy ended with 1\"\n"
          "type \"MODLIST\\r\"\n"
          "wait 1s\n"
          "echo \"=screen\"\n"
          "screen\n"
          "echo \"=end\"\n");
  ASSERT_EQ(r.status, host::exit_status::kOk) << r.err << r.out;

  // One line per MODLIST: the ID, then the module record's address. The refused second
  // copy registered nothing, so both listings show the same single record.
  const std::string screen = Section(r.out, "screen");
  const std::regex line("^POPDEMO ([0-9A-F]{4}:[0-9A-F]{4})");
  std::vector<std::string> records;
  std::istringstream rows(screen);
  for (std::string row; std::getline(rows, row);) {
    std::smatch m;
    if (std::regex_search(row, m, line)) records.push_back(m[1]);
  }
  ASSERT_EQ(records.size(), 2u) << screen;
  EXPECT_EQ(records[0], records[1]) << screen;
}

}  // namespace
}  // namespace pc::tsr::testing
