/*
 * Turns the command line into PcOptions, or into a text to print with its exit status. CLI11
 * checks names and number ranges first; ParseOptions then checks what needs more than that: the
 * script for a headless run, the trace topics, the command to type and the drives. The name tables
 * feed the help text, the check and the final lookup alike, so a new row reaches all three. On
 * success the drives are in letter order, with no letter twice and with a C: among them.
 */
#include "host/pc/options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <sstream>
#include <system_error>
#include <utility>

#include "host/pc/exit_status.h"
#include "host/render/cp437.h"
#include "pc/cpu/trace.h"

namespace pc::host {

namespace {

// Function 0Ah's line of 128 bytes keeps 127 characters and the Enter.
constexpr size_t kLongestRunCommand = 127;
// Stands in for a character that has no place in code page 437. A command line argument cannot
// contain it, so finding it after the conversion means a character was not convertible.
constexpr char kNoCp437Character = '\0';

// The size has to match the rows: one row too many does not compile, while one too few leaves an
// entry with an empty name in the help and among the accepted names.
constexpr std::array<std::pair<std::string_view, AdapterType>, 6> kAdapters = {{
    {"mda", AdapterType::kMda},
    {"cga", AdapterType::kCga},
    {"ega", AdapterType::kEgaColor},
    {"ega-mono", AdapterType::kEgaMono},
    {"vga", AdapterType::kVga},
    {"mcga", AdapterType::kMcga},
}};

constexpr std::array<std::pair<std::string_view, dos::DosVersion>, 6> kDosVersions = {{
    {"2.11", dos::DosVersion::k2_11},
    {"3.00", dos::DosVersion::k3_00},
    {"3.30", dos::DosVersion::k3_30},
    {"4.01", dos::DosVersion::k4_01},
    {"5.00", dos::DosVersion::k5_00},
    {"6.22", dos::DosVersion::k6_22},
}};

constexpr std::array<std::pair<std::string_view, RomType>, 3> kRoms = {{
    {"plain", RomType::kPlain},
    {"compaq", RomType::kCompaq},
    {"zenith", RomType::kZenith},
}};

constexpr char kFirstDrive = 'A';
constexpr char kLastHostDrive = 'Y';  // Z: is the built-in drive

// Keeps the order of the table, which is therefore the order shown in the help.
template <class T, size_t N>
std::vector<std::string> NamesOf(const std::array<std::pair<std::string_view, T>, N>& table) {
  std::vector<std::string> names;
  for (const auto& [name, value] : table) names.emplace_back(name);
  return names;
}

template <class T, size_t N>
T ValueOf(const std::array<std::pair<std::string_view, T>, N>& table, const std::string& name) {
  for (const auto& [n, value] : table) {
    if (n == name) return value;
  }
  return table.front().second;  // unreachable: CLI11 checked the name
}

// The reverse of ValueOf; a value without a row gives "?".
template <class T, size_t N>
std::string NameOf(const std::array<std::pair<std::string_view, T>, N>& table, T value) {
  for (const auto& [n, v] : table) {
    if (v == value) return std::string(n);
  }
  return "?";
}

// The separator goes in front of each name once there is text before it, so {"mda", "cga"} with ",
// " gives "mda, cga" and an empty list gives an empty string.
std::string Joined(const std::vector<std::string>& names, std::string_view separator) {
  std::string out;
  for (const auto& n : names) {
    if (!out.empty()) out.append(separator);
    out.append(n);
  }
  return out;
}

constexpr std::string_view kDescription =
    "An IBM PC with its BIOS, DOS and a command shell, shown in this terminal.\n"
    "Drives are folders on this machine; C: is ~/.local/share/quill-pc/c\n"
    "($XDG_DATA_HOME/quill-pc/c when that is set), created if missing.";

constexpr std::string_view kFooter = R"(
Keys in the terminal:
  Every key goes to the PC. Ctrl-] is the front end's prefix; after it:
    Tab      Ctrl-Tab (for terminals that send a bare Tab for Ctrl-Tab)
    b        Ctrl-Break
    Del      Ctrl-Alt-Del: restarts the PC (drives and their folders stay)
    q        quit the PC
    Ctrl-]   Ctrl-] itself
    ?        (or any other key) lists these keys
  The status line under the screen (or to its right) shows the adapter, mode, rows,
  displayed page, drives, a note while the speaker sounds, and these keys; where there
  is no room for it, a note on the screen's last row shows them for a few seconds. kitty: add `map ctrl+tab no_op` to
  kitty.conf so that Ctrl-Tab reaches the PC; tmux: `set -s extended-keys on`.

Headless scripts (--headless --script FILE, FILE "-" reads standard input), one command
a line, '#' starting a comment:
  type "TEXT"                 types the text; C escapes: \r Enter, \t, \\, \", \xNN a byte
                              in code page 437; any other backslash is itself ("C:\>")
  key NAME                    presses and releases a key: enter, esc, tab, backspace,
                              f1..f12, up, home, ins, del, a letter or digit, with ctrl+,
                              alt+, shift+ before it (ctrl+tab, ctrl+break,
                              ctrl+alt+del restarts the PC)
  wait DURATION               lets virtual time pass: 500ms, 3s, 36ticks (BIOS timer
                              ticks of 65536 timer input ticks)
  wait-for "TEXT" [DURATION]  runs until the text is on the displayed screen (10 s of
                              virtual time by default); a miss fails the run
  screen                      prints the displayed screen as UTF-8, no trailing blanks
  screen ansi                 the same with colours, as the terminal front end draws it
  peek SEG:OFF COUNT          prints PC memory, 16 bytes a line: 0040:0049 03
  speaker                     prints the sounds since the last `speaker`, a line each:
                              beep|tone FREQ Hz at START ms for DURATION ms
  echo "TEXT"                 prints the text on a line of its own
  poweroff                    ends the run (so does the end of the script)

Exit status: 0 every step held; 1 a wait-for missed (the screen goes to standard error);
2 bad options or a bad script line; 3 a machine fault (its report on standard error).
Interactive: 0 after the quit key, 128 + the signal after SIGINT, SIGTERM or SIGHUP.

Examples:
  pc --adapter cga --dos 3.30 --drive D=$HOME/dos:ro
  printf 'wait-for "C:\\>"\ntype "dir\\r"\nwait 1s\nscreen\n' | pc --headless --script -)";

// The whole text must be a decimal number that fits 64 bits. "512" is good; "100k" stops at the k,
// an empty text has no digits, and "-1" has a sign, so these fail. Callers must look at `ok` and
// not at the value alone, since "100k" still returns 100.
uint64_t ParseBytes(std::string_view text, bool& ok) {
  uint64_t v = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  ok = ec == std::errc() && end == text.data() + text.size() && !text.empty();
  return v;
}

}  // namespace

std::string AdapterOptionName(AdapterType type) {
  return NameOf(kAdapters, type);
}

// A variable that is set but empty counts as unset. With neither variable usable, the folder is
// drive_c in the current directory.
std::filesystem::path DefaultDriveCFolder() {
  if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data) {
    return std::filesystem::path(data) / "quill-pc" / "c";
  }
  if (const char* home = std::getenv("HOME"); home && *home) {
    return std::filesystem::path(home) / ".local" / "share" / "quill-pc" / "c";
  }
  return std::filesystem::path("drive_c");
}

// Gives a drive, or a message saying why there is none. "d=/a:b:ro:quota=512" becomes letter D:
// quota=512 comes off, then ro, and "b" is no flag, so the folder is "/a:b". Whether the folder
// exists is left to ParseOptions.
std::variant<dos::DriveConfig, std::string> ParseDriveOption(const std::string& option) {
  const std::string usage = "use LETTER=FOLDER[:ro][:notready][:wp][:quota=BYTES]";
  // Three characters are the least that can work: a letter, '=' and one character of folder.
  if (option.size() < 3 || option[1] != '=') return "bad drive '" + option + "': " + usage;
  dos::DriveConfig drive;
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // byte above 127 can be as a plain char.
  drive.letter = static_cast<char>(std::toupper(static_cast<unsigned char>(option[0])));
  if (drive.letter < kFirstDrive || drive.letter > kLastHostDrive) {
    return "bad drive '" + option + "': the letter must be A to Y (Z: is built in)";
  }
  std::string folder = option.substr(2);
  // Flags come off the end, so a folder may itself contain ':'.
  while (true) {
    const size_t colon = folder.rfind(':');
    if (colon == std::string::npos) break;
    const std::string flag = folder.substr(colon + 1);
    if (flag == "ro") {
      drive.read_only = true;
    } else if (flag == "notready") {
      drive.not_ready = true;
    } else if (flag == "wp") {
      drive.write_protected = true;
    } else if (flag.rfind("quota=", 0) == 0) {
      bool ok = false;
      // 6 is the length of "quota=". As flags are read from the end, the leftmost of two quotas
      // wins: ":quota=1:quota=2" leaves 1.
      drive.quota_bytes = ParseBytes(std::string_view(flag).substr(6), ok);
      // Zero is refused because DriveDescriptions takes a zero quota as no quota.
      if (!ok || drive.quota_bytes == 0) {
        return "bad drive '" + option + "': quota= needs a number of bytes above 0";
      }
    } else {
      // A misspelt flag stays in the folder's name and shows up later as "is not a folder".
      break;
    }
    folder.erase(colon);
  }
  // Reached by "D=:ro", where taking off the flag leaves nothing.
  if (folder.empty()) return "bad drive '" + option + "': no folder; " + usage;
  drive.folder = folder;
  return drive;
}

// The first problem found ends the parsing with its message. The folder for C: is created only
// after the other checks have passed, so a rejected command line leaves no new folder behind.
OptionsOutcome ParseOptions(int argc, const char* const* argv) {
  PcOptions opts;
  // These defaults are names and not enum values, so the help can show them and they take the same
  // way through ValueOf as a name the user gives.
  std::string adapter = "vga";
  std::string dos_version = "6.22";
  std::string rom = "plain";
  std::vector<std::string> drive_options;

  CLI::App app{std::string(kDescription), "pc"};
  app.footer(std::string(kFooter));
  app.add_option("--adapter", adapter, "Video adapter: " + Joined(NamesOf(kAdapters), ", "))
      ->check(CLI::IsMember(NamesOf(kAdapters)))
      ->capture_default_str();
  app.add_option("--dos", dos_version,
                 "DOS version it reports and behaves as: " + Joined(NamesOf(kDosVersions), ", "))
      ->check(CLI::IsMember(NamesOf(kDosVersions)))
      ->capture_default_str();
  app.add_option("--rom", rom, "Machine ROM: " + Joined(NamesOf(kRoms), ", "))
      ->check(CLI::IsMember(NamesOf(kRoms)))
      ->capture_default_str();
  // Without allow_extra_args(false) an option that fills a vector would also take the words after
  // its first value; this way each --drive takes one, and several drives need several --drive.
  app.add_option("--drive", drive_options,
                 "A drive on a host folder, repeatable: LETTER=FOLDER, optionally followed by "
                 ":ro (read only), :notready, :wp (write protected), :quota=BYTES")
      ->type_name("L=FOLDER[:FLAGS]")
      ->allow_extra_args(false);
  app.add_option("--run", opts.boot_command,
                 "A command typed at the first DOS prompt, as if at the keyboard")
      ->type_name("COMMAND");
  app.add_flag("--true-colour,--true-color", opts.true_colour,
               "Exact CGA colours (24-bit) instead of the terminal's 16-colour palette; "
               "the default when COLORTERM is truecolor or 24bit");
  // Zero means the option was not given. The accepted range starts at 0.01, so a user cannot enter
  // it.
  double cpu_mhz = 0;
  app.add_option("--cpu-mhz", cpu_mhz,
                 "The CPU clock in MHz (default 4.77, the PC's); the timer keeps real time")
      ->type_name("MHZ")
      ->check(CLI::Range(0.01, 10000.0));
  std::string trace;
  app.add_option("--trace", trace,
                 "Trace to standard error: instructions, interrupts, ports, dos (comma-"
                 "separated) or all; also from the " +
                     std::string(kTraceEnvironment) + " environment variable")
      ->type_name("TOPICS");
  auto* headless =
      app.add_flag("--headless", opts.headless, "Run without a terminal, following --script");
  // CLI11 refuses --script without --headless here; the opposite case, --headless without a
  // script, is checked after parsing.
  app.add_option("--script", opts.script, "The headless script; - for standard input")
      ->type_name("FILE")
      ->needs(headless);

  // Both help requests derive from ParseError in CLI11, so they must be caught before it, or
  // asking for help would end as a usage error.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    return {std::nullopt, app.help(), false, exit_status::kOk};
  } catch (const CLI::CallForAllHelp&) {
    return {std::nullopt, app.help("", CLI::AppFormatMode::All), false, exit_status::kOk};
  } catch (const CLI::ParseError& e) {
    return {std::nullopt, std::string("pc: ") + e.what() + "\nRun pc --help for the options.\n",
            true, exit_status::kUsage};
  }
  auto fail = [](const std::string& message) {
    return OptionsOutcome{std::nullopt, "pc: " + message + "\nRun pc --help for the options.\n",
                          true, exit_status::kUsage};
  };
  if (opts.headless && opts.script.empty()) return fail("--headless needs --script FILE");
  // 8 MHz becomes 8000000. The top of the range, 10000 MHz, is 10000000000 Hz and needs the 64-bit
  // type. Without the option cpu_hz keeps its own default.
  if (cpu_mhz > 0) opts.cpu_hz = static_cast<uint64_t>(cpu_mhz * 1e6);
  if (!trace.empty()) {
    const auto topics = Trace::ParseTopics(trace);
    if (!topics) return fail("--trace: unknown topic in \"" + trace + "\"");
    opts.trace_topics = *topics;
  }
  // The command is typed into the shell's DOS input line, so it must fit there and be
  // made of keys the PC has; a longer one would lose its Enter to the full line.
  const std::string run_keys = render::Utf8ToCp437(opts.boot_command, kNoCp437Character);
  if (run_keys.find(kNoCp437Character) != std::string::npos) {
    return fail("--run: '" + opts.boot_command + "' has a character outside code page 437");
  }
  // The length is counted after conversion, one byte a character: an é takes two bytes in UTF-8
  // but counts once. 127 characters pass and 128 fail.
  if (run_keys.size() > kLongestRunCommand) {
    return fail("--run: the command is longer than the " + std::to_string(kLongestRunCommand) +
                " characters a DOS command line holds");
  }

  // The lookups come after CLI11 has accepted the names, which ValueOf relies on.
  opts.adapter = ValueOf(kAdapters, adapter);
  opts.dos = ValueOf(kDosVersions, dos_version);
  opts.rom = ValueOf(kRoms, rom);

  for (const std::string& option : drive_options) {
    auto parsed = ParseDriveOption(option);
    if (auto* error = std::get_if<std::string>(&parsed)) return fail(*error);
    auto& drive = std::get<dos::DriveConfig>(parsed);
    // Compared with the drives accepted so far. ParseDriveOption has already made the letters
    // upper case, so "d=" and "D=" count as the same drive.
    for (const auto& other : opts.drives) {
      if (other.letter == drive.letter) {
        return fail(std::string("drive ") + drive.letter + ": is given twice");
      }
    }
    std::error_code ec;
    // With an error code passed in, a missing or unreachable path gives false and not an
    // exception, and ends in the message below.
    if (!std::filesystem::is_directory(drive.folder, ec)) {
      return fail(std::string("drive ") + drive.letter + ": " + drive.folder.string() +
                  " is not a folder");
    }
    opts.drives.push_back(std::move(drive));
  }
  const bool has_c = std::any_of(opts.drives.begin(), opts.drives.end(),
                                 [](const dos::DriveConfig& d) { return d.letter == 'C'; });
  // The default folder is used, and created if need be, only when no --drive names C:.
  if (!has_c) {
    dos::DriveConfig c;
    c.letter = 'C';
    c.folder = DefaultDriveCFolder();
    std::error_code ec;
    std::filesystem::create_directories(c.folder, ec);
    // This test decides, not the error from create_directories; a folder that was there before is
    // as good as a new one.
    if (!std::filesystem::is_directory(c.folder, ec)) {
      return fail("cannot create the folder for C: " + c.folder.string());
    }
    opts.drives.push_back(std::move(c));
  }
  // The default C: was appended last, so --drive D=... and then --drive B=... end up as B, C, D.
  std::sort(
      opts.drives.begin(), opts.drives.end(),
      [](const dos::DriveConfig& a, const dos::DriveConfig& b) { return a.letter < b.letter; });
  return {std::move(opts), "", false, exit_status::kOk};
}

// Takes null for an unset variable and compares exactly, upper and lower case included:
// "TrueColor" is not accepted.
bool TerminalSaysTrueColour(const char* colorterm) {
  if (colorterm == nullptr) return false;
  const std::string_view value(colorterm);
  return value == "truecolor" || value == "24bit";
}

}  // namespace pc::host
