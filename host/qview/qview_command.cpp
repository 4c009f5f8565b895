#include "host/qview/qview_command.h"

#include <sys/stat.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "host/fonts/psf_font.h"
#include "host/qview/atomic_file.h"
#include "host/qview/file_plan.h"
#include "host/qview/html_renderer.h"
#include "host/qview/png_writer.h"
#include "host/qview/qview_session.h"
#include "host/qview/rom_cell_font.h"
#include "host/qview/safe_text.h"
#include "host/qview/screen_raster.h"
#include "host/render/ansi_renderer.h"
#include "host/render/cell_style.h"
#include "host/render/cp437.h"
#include "host/render/text_renderer.h"
#include "snapshot/snapshot_image.h"

namespace pc::qview {

namespace fs = std::filesystem;
using fonts::FontError;
using fonts::LoadPsfFile;

namespace {

constexpr uint8_t kColourTextMode = 3;
constexpr uint8_t kMonochromeTextMode = 7;
constexpr uint8_t kHighestMode = 0x13;

enum class Output : uint8_t { kAuto, kAnsi, kText, kPng, kHtml };

struct Options {
  Output output = Output::kAuto;
  fs::path path;  // for --png and --html
  bool ice = false;
  std::optional<fs::path> font;
  std::optional<CellDots> cells;  // --cell; else the adapter's own
  std::optional<uint8_t> mode;
  AdapterType adapter = AdapterType::kVga;
  std::vector<fs::path> files;
  // PATH is a folder of NAME.png or NAME.html: for several files, and for one when PATH
  // is a folder already or ends in a separator ("--png shots/ *.KVR" matching one file).
  bool to_folder = false;
};

const std::map<std::string, AdapterType> kAdapters = {
    {"vga", AdapterType::kVga},          {"ega", AdapterType::kEgaColor},
    {"ega-mono", AdapterType::kEgaMono}, {"cga", AdapterType::kCga},
    {"mcga", AdapterType::kMcga},        {"mda", AdapterType::kMda},
};

bool IsMonochrome(AdapterType a) {
  return a == AdapterType::kMda || a == AdapterType::kEgaMono;
}

// Every message goes out through here, so that no name or system text in it can reach
// the terminal as a control sequence.
void Complain(CommandEnvironment& env, std::string_view text) {
  env.err << "qview: " << SafeText(text) << "\n";
}

std::optional<uint8_t> ParseMode(const std::string& text) {
  try {
    size_t used = 0;
    const unsigned long value = std::stoul(text, &used, 0);
    if (used != text.size() || value > kHighestMode) return std::nullopt;
    return static_cast<uint8_t>(value);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// Returns the exit status when parsing ends the command (help, or bad usage).
std::optional<int> ParseOptions(std::span<const std::string> args, CommandEnvironment& env,
                                Options& o) {
  CLI::App app(
      "Shows snapshot files (.KVR): QVIEW runs on a headless PC and the screen it "
      "leaves is printed or exported.",
      "qview");
  bool ansi = false;
  bool text = false;
  std::string png;
  std::string html;
  std::string font;
  std::string mode;
  std::string adapter;
  int cell = 0;
  std::vector<std::string> files;
  auto* ansi_flag = app.add_flag("--ansi", ansi, "ANSI colours, also when not on a terminal");
  auto* text_flag = app.add_flag("--text", text, "plain UTF-8 text, trailing blanks removed");
  auto* png_option =
      app.add_option("--png", png, "PNG image; a folder of NAME.png when several files are given")
          ->type_name("PATH");
  auto* html_option =
      app.add_option("--html", html,
                     "HTML page; a folder of NAME.html when several files are given")
          ->type_name("PATH");
  ansi_flag->excludes(text_flag, png_option, html_option);
  text_flag->excludes(png_option, html_option);
  png_option->excludes(html_option);
  app.add_flag("--ice", o.ice, "attribute bit 7 as a bright background instead of blinking");
  app.add_option("--font", font, "PSF1 or PSF2 font for --png (default: the adapter's ROM font)")
      ->type_name("FILE");
  auto* cell_option =
      app.add_option("--cell", cell,
                     "dots per character cell for --png, 8 or 9 (default: the adapter's, 9 on "
                     "a VGA or a monochrome display)")
          ->type_name("DOTS");
  app.add_option("--mode", mode, "video mode before QVIEW runs (default 3, 7 on an MDA)")
      ->type_name("N");
  app.add_option("--adapter", adapter, "vga, ega, ega-mono, cga, mcga or mda (default vga)")
      ->type_name("KIND");
  app.add_option("FILE", files, "snapshot files")->required()->type_name("");
  app.footer(
      "Exit status: 0 when every file was shown, 1 when a snapshot was refused or an "
      "output could not be written, 2 for bad usage.");

  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::CallForHelp&) {
    env.out << app.help();
    return exit_status::kShown;
  } catch (const CLI::ParseError& e) {
    Complain(env, e.what());
    env.err << "Run 'qview --help' for the options.\n";
    return exit_status::kUsage;
  }
  if (!adapter.empty()) {
    const auto it = kAdapters.find(adapter);
    if (it == kAdapters.end()) {
      Complain(env, "unknown adapter '" + adapter + "'");
      return exit_status::kUsage;
    }
    o.adapter = it->second;
  }
  if (!mode.empty()) {
    o.mode = ParseMode(mode);
    if (!o.mode) {
      Complain(env, "--mode takes a video mode number from 0 to 19 (13h)");
      return exit_status::kUsage;
    }
  }
  if (!cell_option->empty()) {
    if (cell != kEightDotCells.dots && cell != kNineDotCells.dots) {
      Complain(env, "--cell takes 8 or 9 dots");
      return exit_status::kUsage;
    }
    o.cells = cell == kNineDotCells.dots ? kNineDotCells : kEightDotCells;
  }
  if (ansi) o.output = Output::kAnsi;
  if (text) o.output = Output::kText;
  if (!png_option->empty()) {
    o.output = Output::kPng;
    o.path = png;
  }
  if (!html_option->empty()) {
    o.output = Output::kHtml;
    o.path = html;
  }
  if ((o.output == Output::kPng || o.output == Output::kHtml) && o.path.empty()) {
    Complain(env, "the output path is empty");
    return exit_status::kUsage;
  }
  if (!font.empty()) o.font = font;
  for (const std::string& f : files) o.files.emplace_back(f);
  if (o.output == Output::kPng || o.output == Output::kHtml) {
    std::error_code error;
    o.to_folder = o.files.size() > 1 || !o.path.has_filename() || fs::is_directory(o.path, error);
  }
  return std::nullopt;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += "; ";
    text += render::Cp437ToUtf8(line);
  }
  return text.empty() ? "QVIEW ended with an error and printed nothing" : text;
}

// The output path of file `index`: PATH itself, or PATH/NAME.ext in a folder.
fs::path OutputTarget(const Options& o, const std::vector<std::string>& stems, size_t index,
                      const char* extension) {
  if (!o.to_folder) return o.path;
  return o.path / (stems[index] + extension);
}

class Renderer {
 public:
  // `fonts` holds the --font font at height 0, or the ROM fonts made so far by height.
  Renderer(const Options& o, CommandEnvironment& env, std::map<int, PsfFont> fonts)
      : o_(o),
        env_(env),
        fonts_(std::move(fonts)),
        cells_(o.cells.value_or(NativeCellDots(o.adapter))),
        stems_(OutputStems(o.files)) {}

  // Throws OutputError, PngError.
  void Show(size_t index, DisplayedScreen screen) {
    if (o_.ice) screen.blink_enabled = false;
    switch (Resolved()) {
      case Output::kAnsi:
        env_.out << render::RenderStandalone(screen);
        return;
      case Output::kText:
        env_.out << render::RenderText(screen);
        return;
      case Output::kPng: {
        // Drawn a scan line at a time as the encoder takes them: no whole picture held.
        ScreenRaster raster(screen, FontFor(screen), cells_);
        WriteFileAtomically(Target(index, ".png"), png_.Encode(raster, render::palette::kCga));
        return;
      }
      case Output::kHtml:
        WriteFileAtomically(Target(index, ".html"),
                            RenderHtml(screen, SafeName(o_.files[index].filename())));
        return;
      case Output::kAuto:
        return;
    }
  }

 private:
  Output Resolved() const {
    if (o_.output != Output::kAuto) return o_.output;
    return env_.out_is_terminal ? Output::kAnsi : Output::kText;
  }
  fs::path Target(size_t index, const char* extension) const {
    return OutputTarget(o_, stems_, index, extension);
  }
  const PsfFont& FontFor(const DisplayedScreen& screen) {
    if (o_.font) return fonts_.at(0);
    auto it = fonts_.find(screen.char_height);
    if (it == fonts_.end()) {
      it = fonts_.emplace(screen.char_height, RomCellFont(screen.char_height)).first;
    }
    return it->second;
  }

  const Options& o_;
  CommandEnvironment& env_;
  std::map<int, PsfFont> fonts_;
  CellDots cells_;
  std::vector<std::string> stems_;
  PngEncoder png_;  // its buffer kept from one file to the next
};

bool HasSnapshotExtension(const fs::path& p) {
  std::string ext = p.extension().string();
  for (char& c : ext) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return ext == "." + std::string(snapshot::kExtension);
}

// An output that would replace a snapshot: one of the files shown, or a .KVR file. A
// forgotten PATH makes the first FILE the output, and `qview --png *.KVR` would otherwise
// turn the first snapshot into the picture of the second.
std::optional<fs::path> OutputReplacingASnapshot(const Options& o, const char* extension) {
  // Files compared by device and inode: one lookup each, however many files there are.
  using FileId = std::pair<dev_t, ino_t>;
  const auto id_of = [](const fs::path& p) -> std::optional<FileId> {
    struct stat st {};
    if (::stat(p.c_str(), &st) != 0) return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
  };
  std::set<FileId> snapshots;
  for (const fs::path& file : o.files) {
    if (const std::optional<FileId> id = id_of(file)) snapshots.insert(*id);
  }
  const std::vector<std::string> stems = OutputStems(o.files);
  for (size_t i = 0; i < o.files.size(); ++i) {
    const fs::path target = OutputTarget(o, stems, i, extension);
    if (HasSnapshotExtension(target)) return target;
    const std::optional<FileId> id = id_of(target);
    if (id && snapshots.count(*id)) return target;
  }
  return std::nullopt;
}

}  // namespace

int RunQviewCommand(std::span<const std::string> args, CommandEnvironment env) {
  Options o;
  if (const std::optional<int> done = ParseOptions(args, env, o)) return *done;

  if (o.output == Output::kPng || o.output == Output::kHtml) {
    const char* extension = o.output == Output::kPng ? ".png" : ".html";
    if (const std::optional<fs::path> target = OutputReplacingASnapshot(o, extension)) {
      Complain(env, "the output " + target->string() +
                        " would replace a snapshot; give the output PATH first");
      return exit_status::kUsage;
    }
  }

  // A --font font is read before any run, so that a missing or broken one is bad usage;
  // without one, each screen is drawn in the ROM font of its cells' height.
  std::map<int, PsfFont> fonts;
  if (o.output == Output::kPng && o.font) {
    try {
      fonts.emplace(0, LoadPsfFile(*o.font));
    } catch (const FontError& e) {
      Complain(env, e.what());
      return exit_status::kUsage;
    }
  }
  if (o.to_folder) {
    std::error_code error;
    fs::create_directories(o.path, error);
    if (error || !fs::is_directory(o.path)) {
      Complain(env, "cannot make the folder " + o.path.string() + ": " +
                        (error ? error.message() : "a file is in the way"));
      return exit_status::kRefused;
    }
  }

  int status = exit_status::kShown;
  try {
    StagingFolder staging;
    const FilePlan plan = PlanFiles(o.files, staging);
    Renderer renderer(o, env, std::move(fonts));
    const uint8_t mode =
        o.mode.value_or(IsMonochrome(o.adapter) ? kMonochromeTextMode : kColourTextMode);
    // The files of one batch in order on one PC; after a PC that failed, a new one goes on
    // with the next file.
    size_t next = 0;
    while (next < plan.files.size()) {
      const size_t batch = plan.files[next].batch;
      std::vector<size_t> indices;
      std::vector<std::string> tails;
      for (size_t i = next; i < plan.files.size() && plan.files[i].batch == batch; ++i) {
        indices.push_back(i);
        tails.push_back(" " + plan.files[i].dos_argument);
      }
      size_t seen = 0;
      const auto observe = [&](size_t k, const QviewRun& run) {
        seen = k + 1;
        const size_t i = indices[k];
        const PlannedFile& file = plan.files[i];
        const std::string name = file.host.string();
        if (!file.problem.empty()) {
          Complain(env, name + ": " + file.problem);
          status = exit_status::kRefused;
          return;
        }
        if (run.exit_code != 0) {
          Complain(env, name + ": " + Joined(run.Lines()));
          status = exit_status::kRefused;
          return;
        }
        try {
          renderer.Show(i, run.screen);
        } catch (const std::exception& e) {
          Complain(env, name + ": " + e.what());
          status = exit_status::kRefused;
        }
      };
      try {
        RunQviewSession(SessionConfig{o.adapter, mode, plan.batches[batch]}, tails, observe);
      } catch (const SessionError& e) {
        // The run after the last one seen is the one that failed.
        const size_t failed = indices[std::min(seen, indices.size() - 1)];
        Complain(env, plan.files[failed].host.string() + ": " + e.what());
        status = exit_status::kRefused;
        ++seen;
      }
      next += seen;
    }
  } catch (const std::exception& e) {
    Complain(env, e.what());
    return exit_status::kRefused;
  }
  env.out.flush();
  return status;
}

}  // namespace pc::qview
