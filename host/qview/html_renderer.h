// A text screen as one self-contained HTML page: a <pre> of the screen's rows in code page
// 437 glyphs, runs of cells in the same colours gathered into one <span>, the colours
// those of a VGA in text mode, written into the page's own style sheet. Blinking cells
// blink (a CSS animation hides their foreground every other phase); with blinking off,
// attribute bit 7 is a bright background, as on the PC.
#pragma once

#include <string>
#include <string_view>

#include "pc/displayed_screen.h"

namespace pc::qview {

// Throws std::invalid_argument for a screen in a graphics mode or of the wrong shape.
// `title` is UTF-8 and is escaped.
std::string RenderHtml(const DisplayedScreen& screen, std::string_view title);

// Text with &, <, > and " written as character references.
void AppendHtmlEscaped(std::string_view text, std::string& out);

}  // namespace pc::qview
