/*
 * Checks how a command line turns into the PC's settings, or into a message and an exit status.
 * The fixture's Parse builds an argv and hands it to ParseOptions; each outcome holds either
 * options or the text to print. Parsing with no C: drive given creates a folder on disk, so every
 * fixture test runs in its own scratch tree and the environment is put back afterwards. Drive
 * specifications and the true-colour check are also tested directly, without the fixture.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/pc/exit_status.h"
#include "host/pc/options.h"
#include "pc/cpu/trace.h"

namespace pc::host {
namespace {

namespace fs = std::filesystem;

// A scratch folder, and XDG_DATA_HOME pointed into it so that the default C: lands there.
class Options : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep test processes running at the same time out of each
    // other's folders.
    root_ = fs::temp_directory_path() /
            ("pc_options_test_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run with the same process id may have left; a missing folder is no
    // error here. Only "d" is then created: "xdg" stays absent, so a test can tell whether parsing
    // made it.
    fs::remove_all(root_);
    fs::create_directories(root_ / "d");
    // The value is copied before setenv, which may invalidate the pointer getenv returned. An
    // empty old_xdg_ means the variable was not set, which differs from set to "".
    const char* old = std::getenv("XDG_DATA_HOME");
    if (old) old_xdg_ = old;
    ::setenv("XDG_DATA_HOME", (root_ / "xdg").c_str(), 1);
  }
  void TearDown() override {
    if (old_xdg_) {
      ::setenv("XDG_DATA_HOME", old_xdg_->c_str(), 1);
    } else {
      ::unsetenv("XDG_DATA_HOME");
    }
    fs::remove_all(root_);
  }

  OptionsOutcome Parse(std::vector<std::string> args) {
    // Takes argv[0]'s place as the program name, so Parse({}) passes an argc of 1. It must come
    // before the c_str() pointers are collected, because inserting moves the strings.
    args.insert(args.begin(), "pc");
    std::vector<const char*> argv;
    // Taken by reference: c_str() of a loop copy would dangle. The pointers last no longer than
    // args, so an outcome must not keep them.
    for (auto& a : args) argv.push_back(a.c_str());
    return ParseOptions(static_cast<int>(argv.size()), argv.data());
  }
  std::string Dir() const { return (root_ / "d").string(); }

  fs::path root_;
  std::optional<std::string> old_xdg_;
};

TEST_F(Options, DefaultsAreAVgaPcWithDos622AndCOnTheDataFolder) {
  const auto o = Parse({});
  ASSERT_TRUE(o.options) << o.message;
  EXPECT_EQ(o.options->adapter, AdapterType::kVga);
  EXPECT_EQ(o.options->dos, dos::DosVersion::k6_22);
  EXPECT_EQ(o.options->rom, RomType::kPlain);
  EXPECT_FALSE(o.options->headless);
  // An ASSERT, because the lines below index the first drive.
  ASSERT_EQ(o.options->drives.size(), 1u);
  EXPECT_EQ(o.options->drives[0].letter, 'C');
  EXPECT_EQ(o.options->drives[0].folder, root_ / "xdg" / "quill-pc" / "c");
  EXPECT_TRUE(fs::is_directory(root_ / "xdg" / "quill-pc" / "c"));  // created
}

TEST_F(Options, ChoosesTheMachine) {
  // D is given before C, and in lower case, to show that letters are made upper case and the
  // drives sorted.
  const auto o = Parse({"--adapter", "ega-mono", "--dos", "3.30", "--rom", "zenith", "--drive",
                        "d=" + Dir() + ":ro", "--drive", "C=" + Dir() + ":quota=4096", "--run",
                        "dir /w", "--headless", "--script", "-"});
  ASSERT_TRUE(o.options) << o.message;
  EXPECT_EQ(o.options->adapter, AdapterType::kEgaMono);
  EXPECT_EQ(o.options->dos, dos::DosVersion::k3_30);
  EXPECT_EQ(o.options->rom, RomType::kZenith);
  EXPECT_EQ(o.options->boot_command, "dir /w");
  EXPECT_TRUE(o.options->headless);
  EXPECT_EQ(o.options->script, "-");
  // Drives in letter order; the given C: replaces the default one.
  ASSERT_EQ(o.options->drives.size(), 2u);
  EXPECT_EQ(o.options->drives[0].letter, 'C');
  EXPECT_EQ(o.options->drives[0].quota_bytes, 4096u);
  EXPECT_EQ(o.options->drives[1].letter, 'D');
  EXPECT_TRUE(o.options->drives[1].read_only);
  // With a C: given, the default folder must not even be created.
  EXPECT_FALSE(fs::exists(root_ / "xdg"));
}

TEST_F(Options, AdaptersAndVersionsByName) {
  const std::pair<const char*, AdapterType> adapters[] = {
      {"mda", AdapterType::kMda},      {"cga", AdapterType::kCga},
      {"ega", AdapterType::kEgaColor}, {"ega-mono", AdapterType::kEgaMono},
      {"vga", AdapterType::kVga},      {"mcga", AdapterType::kMcga}};
  for (const auto& [name, type] : adapters) {
    const auto o = Parse({"--adapter", name});
    ASSERT_TRUE(o.options) << name;
    EXPECT_EQ(o.options->adapter, type) << name;
    // The name must also survive the way back from type to option, so a new adapter needs both
    // directions.
    EXPECT_EQ(AdapterOptionName(type), name);
  }
  const std::pair<const char*, dos::DosVersion> versions[] = {
      {"2.11", dos::DosVersion::k2_11}, {"3.00", dos::DosVersion::k3_00},
      {"3.30", dos::DosVersion::k3_30}, {"4.01", dos::DosVersion::k4_01},
      {"5.00", dos::DosVersion::k5_00}, {"6.22", dos::DosVersion::k6_22}};
  for (const auto& [name, version] : versions) {
    const auto o = Parse({"--dos", name});
    ASSERT_TRUE(o.options) << name;
    EXPECT_EQ(o.options->dos, version) << name;
  }
}

// A command line that must be refused, and a piece of the message that must name the reason; the
// rest of the wording is free to change.
struct BadOptions {
  std::vector<std::string> args;
  const char* message_part;
};

TEST_F(Options, BadOptionsAreStatusTwoWithAReason) {
  const std::string dir = Dir();
  // Each line breaks one rule, using an existing folder where the folder is not the point.
  // --headless and --script are each refused without the other. The two D drives differ in case
  // and still count as the same letter. The last command is 5 + 123 = 128 characters, one more
  // than fits.
  const BadOptions cases[] = {
      {{"--adapter", "hercules"}, "--adapter"},
      {{"--dos", "7.10"}, "--dos"},
      {{"--rom", "ibm"}, "--rom"},
      {{"--frobnicate"}, "frobnicate"},
      {{"extra"}, "extra"},
      {{"--headless"}, "--headless needs --script"},
      {{"--script", "x.txt"}, "--headless"},
      {{"--drive", "C"}, "bad drive 'C'"},
      {{"--drive", "Z=" + dir}, "A to Y"},
      {{"--drive", "C=" + dir + "/missing"}, "is not a folder"},
      {{"--drive", "D=" + dir + ":quota=lots"}, "quota="},
      {{"--drive", "D=" + dir, "--drive", "d=" + dir}, "given twice"},
      {{"--run", "echo \xE2\x82\xAC"}, "outside code page 437"},
      {{"--run", "echo " + std::string(123, 'x')}, "longer than the 127 characters"},
  };
  for (const auto& c : cases) {
    const auto o = Parse(c.args);
    EXPECT_FALSE(o.options) << c.args[0];
    EXPECT_EQ(o.exit_status, exit_status::kUsage) << c.args[0];
    EXPECT_TRUE(o.message_is_error);
    EXPECT_NE(o.message.find(c.message_part), std::string::npos)
        << c.args[0] << " gave: " << o.message;
    // Whatever the reason, the message also points to the help.
    EXPECT_NE(o.message.find("--help"), std::string::npos) << o.message;
  }
}

// In bytes this command is 8 + 2 + 118 = 128, so a limit counted on the UTF-8 text would wrongly
// refuse it. boot_command keeps the UTF-8 form, not the code page 437 one.
TEST_F(Options, ARunCommandThatFitsTheDosLineIsKept) {
  // 127 characters, one of them a code page 437 letter written in UTF-8.
  const std::string command = "echo caf\xC3\xA9" + std::string(118, 'x');
  const auto o = Parse({"--run", command});
  ASSERT_TRUE(o.options) << o.message;
  EXPECT_EQ(o.options->boot_command, command);
}

// Help leaves options empty just as an error does; a caller tells them apart by exit_status and
// message_is_error.
TEST_F(Options, HelpExplainsTheScriptTheKeysAndTheExitStatuses) {
  const auto o = Parse({"--help"});
  EXPECT_FALSE(o.options);
  EXPECT_EQ(o.exit_status, exit_status::kOk);
  EXPECT_FALSE(o.message_is_error);
  for (const char* part : {"--adapter", "--dos", "--rom", "--drive", "--run", "--headless",
                           "wait-for \"TEXT\" [DURATION]", "peek SEG:OFF COUNT", "Ctrl-]",
                           "q        quit", "Exit status", "3 a machine fault",
                           "map ctrl+tab no_op", "extended-keys on", "quill-pc/c"}) {
    EXPECT_NE(o.message.find(part), std::string::npos) << part;
  }
}

struct DriveCase {
  const char* option;
  char letter;
  const char* folder;
  bool read_only, not_ready, write_protected;
  uint64_t quota;
};

// The folders need not exist: ParseDriveOption only takes the text apart, and a missing folder is
// refused through ParseOptions. Flags follow the folder, can be chained with colons, and a quota
// of 0 here means none was given.
const DriveCase kDrives[] = {
    {"C=/a/b", 'C', "/a/b", false, false, false, 0},
    {"d=/a/b:ro", 'D', "/a/b", true, false, false, 0},
    {"E=/x:notready:wp", 'E', "/x", false, true, true, 0},
    {"F=/y:quota=1000:ro", 'F', "/y", true, false, false, 1000},
    // What is not a flag stays part of the folder's name.
    {"G=/odd:name", 'G', "/odd:name", false, false, false, 0},
};

TEST(DriveSpec, LetterFolderAndFlags) {
  for (const auto& c : kDrives) {
    const auto parsed = ParseDriveOption(c.option);
    // The result is a drive or a string with the reason; std::get would throw on the wrong one, so
    // the test stops here first.
    ASSERT_TRUE(std::holds_alternative<dos::DriveConfig>(parsed)) << c.option;
    const auto& d = std::get<dos::DriveConfig>(parsed);
    EXPECT_EQ(d.letter, c.letter) << c.option;
    EXPECT_EQ(d.folder, fs::path(c.folder)) << c.option;
    EXPECT_EQ(d.read_only, c.read_only) << c.option;
    EXPECT_EQ(d.not_ready, c.not_ready) << c.option;
    EXPECT_EQ(d.write_protected, c.write_protected) << c.option;
    EXPECT_EQ(d.quota_bytes, c.quota) << c.option;
  }
  // Missing folder, two letters, a digit for a letter, and a flag with no folder before it are
  // refused. So is an explicit quota of 0, although 0 is what quota_bytes holds when no quota is
  // given.
  for (const char* bad : {"", "C", "C=", "CC=/x", "1=/x", "C=:ro", "C=/x:quota=0"}) {
    EXPECT_TRUE(std::holds_alternative<std::string>(ParseDriveOption(bad))) << bad;
  }
}

// The match is exact and minds case; nullptr stands for a variable that is not set.
TEST(TrueColour, OnlyWhenTheTerminalSaysItDrawsTwentyFourBits) {
  const struct {
    const char* colorterm;
    bool true_colour;
  } kCases[] = {
      {"truecolor", true}, {"24bit", true}, {nullptr, false},
      {"", false},         {"256", false},  {"TRUECOLOR", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(TerminalSaysTrueColour(c.colorterm), c.true_colour)
        << (c.colorterm ? c.colorterm : "(not set)");
  }
}

}  // namespace
}  // namespace pc::host

namespace pc::host {
namespace {

TEST_F(Options, CpuClockAndTraceTopics) {
  const auto plain = Parse({});
  ASSERT_TRUE(plain.options);
  EXPECT_EQ(plain.options->cpu_hz, kDefaultCpuHz);
  EXPECT_EQ(plain.options->trace_topics, 0u);

  // Megahertz become hertz, 8 to 8000000, and the comma-separated topics are or-ed into one bit
  // mask.
  const auto set = Parse({"--cpu-mhz", "8", "--trace", "interrupts,dos"});
  ASSERT_TRUE(set.options) << set.message;
  EXPECT_EQ(set.options->cpu_hz, 8000000u);
  EXPECT_EQ(set.options->trace_topics, trace_topic::kInterrupts | trace_topic::kDosCalls);

  // The first element spells out its type so that the list's element type can be deduced; bare
  // braces alone would not compile. One unknown topic refuses the whole list, even after a valid
  // one.
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"--cpu-mhz", "0"},
                                              {"--cpu-mhz", "fast"},
                                              {"--trace", "interrupts,everything"}}) {
    const auto o = Parse(bad);
    EXPECT_FALSE(o.options) << bad[0] << " " << bad[1];
    EXPECT_EQ(o.exit_status, exit_status::kUsage);
  }
}

}  // namespace
}  // namespace pc::host
