/*
 * Builds the status text from one StatusInfo in three shapes: a single line, a list of short
 * lines, and a note. The small helpers above them supply the shared wording, and ListsKeys decides
 * for all three whether the full key list shows. No state is kept between calls. The text is
 * UTF-8, so its size in bytes is not its width; TextColumns measures it and FitToColumns cuts or
 * pads it.
 */
#include "host/pc/status_line.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "host/pc/hotkey.h"
#include "host/render/utf8.h"

namespace pc::host {

namespace {

constexpr std::string_view kSeparator = " \xE2\x94\x82 ";  // " │ "
constexpr std::string_view kSpeakerMark = "\xE2\x99\xAA";  // ♪
constexpr std::string_view kArmedHelp =
    " \xE2\x80\xA6 Tab: Ctrl-Tab  b: Ctrl-Break  q: quit  Del: Ctrl-Alt-Del  Ctrl-]: itself";

// Mode 3 on a "VGA" adapter reads "VGA mode 03h".
std::string MachineText(const StatusInfo& info) {
  char mode[16];
  std::snprintf(mode, sizeof mode, " mode %02Xh", static_cast<unsigned>(info.bios_mode));
  return info.adapter + mode + (info.halted ? " HALTED" : "");
}

std::string ScreenText(const StatusInfo& info) {
  return std::to_string(info.rows) + " rows, page " + std::to_string(info.page);
}

bool ListsKeys(const StatusInfo& info) {
  return info.prefix_armed || info.keys_asked;
}

std::string KeysText(const StatusInfo& info) {
  const std::string prefix(HotkeyFilter::kPrefixName);
  if (ListsKeys(info)) return prefix + std::string(kArmedHelp);
  // Any key the prefix does not know lists them: '?' is the one to remember.
  return prefix + " q: quit, " + prefix + " ?: keys";
}

}  // namespace

std::string StatusLine(const StatusInfo& info) {
  // Most needed first, for a narrow terminal cuts the end off.
  std::string out = MachineText(info);
  out.append(", ");
  out.append(ScreenText(info));
  out.push_back(' ');
  // The mark and the blank each take one column, so the text after them stays put when the sound
  // starts or stops.
  out.append(info.sounding ? kSpeakerMark : std::string_view(" "));
  out.append(kSeparator);
  out.append(KeysText(info));
  if (!info.note.empty()) {
    out.append(kSeparator);
    out.append(info.note);
  }
  for (const auto& d : info.drives) {
    out.append(kSeparator);
    out.append(d);
  }
  if (!info.keyboard.empty()) {
    out.append(kSeparator);
    out.append(info.keyboard);
  }
  return out;
}

std::vector<std::string> StatusColumn(const StatusInfo& info) {
  std::vector<std::string> lines;
  lines.push_back(MachineText(info) + " " +
                  std::string(info.sounding ? kSpeakerMark : std::string_view(" ")));
  lines.push_back(ScreenText(info));
  if (!info.note.empty()) lines.push_back(info.note);
  for (const auto& d : info.drives) lines.push_back(d);
  if (!info.keyboard.empty()) lines.push_back(info.keyboard);
  const std::string prefix(HotkeyFilter::kPrefixName);
  if (ListsKeys(info)) {
    lines.push_back(prefix + " \xE2\x80\xA6");
    lines.push_back(" Tab: Ctrl-Tab");
    lines.push_back(" b: Ctrl-Break");
    lines.push_back(" Del: Ctrl-Alt-Del");
    lines.push_back(" q: quit");
  } else {
    lines.push_back(prefix + " Tab: Ctrl-Tab");
    lines.push_back(prefix + " q: quit");
    lines.push_back(prefix + " ?: keys");
  }
  return lines;
}

std::string StatusNote(const StatusInfo& info) {
  // Tested before the start note, so the keys can be listed after that note has gone. kFull and
  // kDim give the same text.
  if (ListsKeys(info)) return KeysText(info);
  if (info.start_note == Fade::kGone) return {};
  return KeysText(info);
}

// Moves by whole code points, a first byte with its continuation bytes, so a cut does not split a
// character: "a♪b" at width 2 gives "a♪" (four bytes), at width 5 all three and two spaces. A
// width of zero or less gives an empty string.
std::string FitToColumns(const std::string& text, int width) {
  std::string out;
  int columns = 0;
  for (size_t i = 0; i < text.size() && columns < width;) {
    size_t end = i + 1;
    while (end < text.size() &&
           render::utf8::IsContinuation(static_cast<unsigned char>(text[end]))) {
      ++end;
    }
    out.append(text, i, end - i);
    ++columns;
    i = end;
  }
  if (columns < width) out.append(static_cast<size_t>(width - columns), ' ');
  return out;
}

int TextColumns(const std::string& text) {
  int columns = 0;
  for (const char c : text) {
    if (!render::utf8::IsContinuation(static_cast<unsigned char>(c))) ++columns;
  }
  return columns;
}

std::string ShortPath(const std::string& path) {
  const char* home = std::getenv("HOME");
  // An empty HOME would match every absolute path below and put a ~ before it.
  if (!home || !*home) return path;
  const std::string h(home);
  if (path == h) return "~";
  // The slash test keeps out siblings that share the prefix: with a home of /home/u, /home/u/c
  // becomes ~/c but /home/u2 stays as it is.
  if (path.size() > h.size() && path.compare(0, h.size(), h) == 0 && path[h.size()] == '/') {
    return "~" + path.substr(h.size());
  }
  return path;
}

}  // namespace pc::host
