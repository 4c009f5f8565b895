/*
 * Builds the page in one string, front to back: the shape and mode checks come first, then the
 * head with its style sheet, then the rows of spans. Colours reach the cells only through class
 * names, so the rules AppendStyleSheet writes and the names ClassesOf gives have to agree. Both
 * the title and the glyphs pass through AppendHtmlEscaped.
 */
#include "host/qview/html_renderer.h"

#include <cstdio>
#include <stdexcept>

#include "host/render/cell_style.h"
#include "host/render/cp437.h"
#include "host/render/screen_shape.h"

namespace pc::qview {

namespace {

constexpr size_t kPaletteSize = render::palette::kCga.size();
// A glyph is at most three bytes of UTF-8; spans add some more.
constexpr size_t kBytesPerCellEstimate = 4;

std::string ColourHex(const render::palette::Rgb& c) {
  // Room for exactly "#rrggbb" and the terminator.
  char hex[8];
  std::snprintf(hex, sizeof hex, "#%02x%02x%02x", c.r, c.g, c.b);
  return hex;
}

// The blink period is both phases together, 32 frames / 70 Hz = 0.457 s; step-end makes the colour
// jump at 50% instead of fading.
void AppendStyleSheet(std::string& out) {
  out +=
      "body{margin:0;padding:16px;background:#202020}\n"
      "pre{display:inline-block;margin:0;padding:0;font-family:monospace;font-size:16px;"
      "line-height:1;background:#000000}\n"
      "pre span{white-space:pre}\n"
      ".u{text-decoration:underline}\n"
      // A VGA shows blinking text for 16 frames of 70 Hz, then hides it for 16.
      ".k{animation:blink 0.457s step-end infinite}\n"
      "@keyframes blink{50%{color:transparent}}\n";
  // The index is one hex digit, as in ClassesOf: colour 10 gets .fa and .ba.
  for (size_t i = 0; i < kPaletteSize; ++i) {
    const std::string hex = ColourHex(render::palette::kCga[i]);
    char rule[64];
    std::snprintf(rule, sizeof rule, ".f%zx{color:%s}.b%zx{background:%s}\n", i, hex.c_str(), i,
                  hex.c_str());
    out += rule;
  }
}

std::string ClassesOf(const render::CellStyle& style) {
  char classes[32];
  std::snprintf(classes, sizeof classes, "f%x b%x", static_cast<unsigned>(style.fg),
                static_cast<unsigned>(style.bg));
  std::string result = classes;
  if (style.underline) result += " u";
  if (style.blink) result += " k";
  return result;
}

}  // namespace

// Going byte by byte is right for UTF-8 too, as the bytes of a multi-byte character are all 0x80
// or above and match no case here.
void AppendHtmlEscaped(std::string_view text, std::string& out) {
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      default:
        out.push_back(c);
    }
  }
}

std::string RenderHtml(const DisplayedScreen& screen, std::string_view title) {
  render::CheckScreenShape(screen);
  if (!screen.text_mode) throw std::invalid_argument("the screen is in a graphics mode");
  std::string out;
  out.reserve(static_cast<size_t>(screen.rows * screen.cols) * kBytesPerCellEstimate);
  out += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n<title>";
  AppendHtmlEscaped(title, out);
  out += "</title>\n<style>\n";
  AppendStyleSheet(out);
  out += "</style>\n</head>\n<body>\n<pre>";
  for (int row = 0; row < screen.rows; ++row) {
    int col = 0;
    while (col < screen.cols) {
      const render::CellLook first =
          render::LookOf(screen.Attr(row, col), screen.monochrome, screen.blink_enabled);
      out += "<span class=\"" + ClassesOf(first.style) + "\">";
      // Starts again at the run's first cell, which equals itself, so each span takes at least one
      // cell and the outer loop moves on.
      for (; col < screen.cols; ++col) {
        const render::CellLook look =
            render::LookOf(screen.Attr(row, col), screen.monochrome, screen.blink_enabled);
        if (!(look.style == first.style)) break;
        // A hidden glyph becomes a space, which keeps the columns aligned and the run unbroken.
        const uint8_t byte = look.glyph_visible ? screen.Char(row, col) : ' ';
        AppendHtmlEscaped(render::Cp437Glyph(byte), out);
      }
      out += "</span>";
    }
    out.push_back('\n');
  }
  out += "</pre>\n</body>\n</html>\n";
  return out;
}

}  // namespace pc::qview
