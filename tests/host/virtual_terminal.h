// A small model of a VT-style terminal for the renderer tests: it interprets exactly the
// sequences the renderers may send (cursor moves, SGR, erase, cursor visibility and
// shape) and records anything else as an error: an unknown sequence, a raw control byte,
// bytes that are no UTF-8, a scroll. Tests feed it renderer output and compare its grid
// with the screen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/render/utf8.h"

namespace pc::render::testing {

// Colours as the terminal holds them: -1 the default, 0..15 an indexed colour in the
// terminal's own order, or kRgbFlag | 0xRRGGBB.
inline constexpr int kDefaultColour = -1;
// Bit 24 lies just above the 24 colour bits, so RGB black is 1000000h and cannot be taken for
// indexed colour 0.
inline constexpr int kRgbFlag = 1 << 24;

struct TermStyle {
  int fg = kDefaultColour;
  int bg = kDefaultColour;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool operator==(const TermStyle&) const = default;
};

struct TermCell {
  std::string glyph = " ";
  TermStyle style;
};

// The cursor is zero-based although the sequences count from 1. Print and the cursor moves keep
// row_ in 0..rows_-1 and col_ in 0..cols_-1, which the unchecked index into cells_ relies on, so a
// terminal needs at least one row and one column.
class VirtualTerminal {
 public:
  VirtualTerminal(int rows, int cols, bool auto_wrap = false)
      : rows_(rows), cols_(cols), auto_wrap_(auto_wrap), cells_(static_cast<size_t>(rows * cols)) {}

  // Cursor and style carry over from call to call, but a partial sequence does not: a CSI or a
  // UTF-8 glyph split over two calls is recorded as an error in the first, so each call has to end
  // on a sequence boundary.
  void Feed(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
      const auto b = static_cast<uint8_t>(bytes[i]);
      if (b == 0x1B) {
        i = Escape(bytes, i);
      } else if (b == '\r') {
        col_ = 0;
        pending_wrap_ = false;
        ++i;
      } else if (b < 0x20 || b == 0x7F) {
        // CR and ESC are the accepted control bytes; a line feed lands here, is recorded and moves
        // nothing.
        Error("raw control byte " + std::to_string(b));
        ++i;
      } else {
        // Malformed bytes are recorded as an error and still printed as one cell. The loop needs a
        // length of at least 1 to make progress.
        const render::utf8::Decoded d = render::utf8::DecodeFirst(bytes.substr(i));
        if (d.status == render::utf8::Status::kIncomplete) Error("truncated UTF-8");
        if (d.status == render::utf8::Status::kInvalid) Error("invalid UTF-8");
        Print(std::string(bytes.substr(i, d.length)));
        i += d.length;
      }
    }
  }

  // Both indexes are zero-based and unchecked. The reference points into a grid that is not
  // resized, so a later Feed can change what it shows.
  const TermCell& At(int row, int col) const {
    return cells_[static_cast<size_t>(row * cols_ + col)];
  }
  int row() const { return row_; }
  int col() const { return col_; }
  bool cursor_visible() const { return cursor_visible_; }
  int cursor_shape() const { return cursor_shape_; }  // DECSCUSR parameter, -1 never set
  int clears() const { return clears_; }
  const std::vector<std::string>& errors() const { return errors_; }

 private:
  void Error(std::string what) { errors_.push_back(std::move(what)); }

  // A glyph takes one cell whatever its display width. With auto-wrap, the last column holds the
  // wrap back until another glyph comes, so filling the bottom-right cell is no error in itself.
  // Without it, further glyphs overwrite the last column.
  void Print(std::string glyph) {
    if (pending_wrap_) {
      pending_wrap_ = false;
      col_ = 0;
      if (row_ + 1 >= rows_) {
        // The grid is not scrolled: the glyph goes to column 0 of the same last row.
        Error("printing past the bottom-right cell scrolls");
      } else {
        ++row_;
      }
    }
    cells_[static_cast<size_t>(row_ * cols_ + col_)] = TermCell{std::move(glyph), style_};
    if (col_ + 1 < cols_) {
      ++col_;
    } else if (auto_wrap_) {
      pending_wrap_ = true;
    }
  }

  // ESC [ parameters intermediates final.
  size_t Escape(std::string_view s, size_t i) {
    // Consumes the ESC alone, so Feed handles the byte after it as ordinary input.
    if (i + 1 >= s.size() || s[i + 1] != '[') {
      Error("ESC not followed by [");
      return i + 1;
    }
    size_t j = i + 2;
    std::string params;
    while (j < s.size() && ((s[j] >= '0' && s[j] <= '9') || s[j] == ';' || s[j] == '?')) {
      params.push_back(s[j++]);
    }
    std::string intermediates;
    while (j < s.size() && s[j] >= 0x20 && s[j] <= 0x2F) intermediates.push_back(s[j++]);
    // The byte that breaks the sequence is not consumed. In ESC [ 3 ESC the second ESC goes back
    // to Feed and can start a sequence of its own.
    if (j >= s.size() || s[j] < 0x40 || s[j] > 0x7E) {
      Error("unterminated CSI");
      return j;
    }
    Csi(params, intermediates, s[j]);
    return j + 1;
  }

  // An omitted parameter is stored as -1, to be told from an explicit 0: "5;" gives {5, -1} and an
  // empty string gives {-1}, so the result has at least one element.
  static std::vector<int> Numbers(const std::string& params) {
    std::vector<int> out;
    int value = -1;
    for (const char c : params) {
      if (c == ';') {
        out.push_back(value);
        value = -1;
      } else {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      }
    }
    out.push_back(value);
    return out;
  }
  static int Arg(const std::vector<int>& n, size_t k, int fallback) {
    return k < n.size() && n[k] >= 0 ? n[k] : fallback;
  }
  int Clamp(int v, int hi) const { return v < 0 ? 0 : (v > hi ? hi : v); }

  void Csi(const std::string& params, const std::string& intermediates, char final) {
    // Any CSI, a style change included, cancels a held wrap, so the next glyph goes where the
    // cursor stands.
    pending_wrap_ = false;
    if (!params.empty() && params[0] == '?') {
      if (params == "?25" && (final == 'h' || final == 'l')) {
        cursor_visible_ = final == 'h';
      } else {
        Error("unknown private mode " + params + final);
      }
      return;
    }
    const std::vector<int> n = Numbers(params);
    // The cursor shape sequence carries a space as its intermediate, so it must be matched before
    // the other intermediates are rejected.
    if (intermediates == " " && final == 'q') {
      cursor_shape_ = Arg(n, 0, 0);
      return;
    }
    if (!intermediates.empty()) {
      Error("unknown CSI " + params + intermediates + final);
      return;
    }
    switch (final) {
      case 'H':
        // ESC [ 5;10H gives row_ 4 and col_ 9; with no parameters both become 0. Positions outside
        // the screen end at its edge.
        row_ = Clamp(Arg(n, 0, 1) - 1, rows_ - 1);
        col_ = Clamp(Arg(n, 1, 1) - 1, cols_ - 1);
        break;
      case 'A':
        row_ = Clamp(row_ - Arg(n, 0, 1), rows_ - 1);
        break;
      case 'B':
        row_ = Clamp(row_ + Arg(n, 0, 1), rows_ - 1);
        break;
      case 'C':
        col_ = Clamp(col_ + Arg(n, 0, 1), cols_ - 1);
        break;
      case 'D':
        col_ = Clamp(col_ - Arg(n, 0, 1), cols_ - 1);
        break;
      case 'G':
        col_ = Clamp(Arg(n, 0, 1) - 1, cols_ - 1);
        break;
      case 'J':
        if (Arg(n, 0, 0) != 2) Error("only a whole-screen erase is expected");
        // Erased cells get the default style, not the current one; the cursor and style_ stay as
        // they are.
        for (TermCell& c : cells_) c = TermCell{" ", TermStyle{}};
        ++clears_;
        break;
      case 'm':
        Sgr(n);
        break;
      default:
        Error(std::string("unknown CSI final ") + final);
    }
  }

  void Sgr(const std::vector<int>& n) {
    for (size_t k = 0; k < n.size(); ++k) {
      // An omitted parameter counts as 0, so a bare ESC [ m resets the style.
      const int p = n[k] < 0 ? 0 : n[k];
      if (p == 0) {
        style_ = TermStyle{};
      } else if (p == 1) {
        style_.bold = true;
      } else if (p == 4) {
        style_.underline = true;
      } else if (p == 5) {
        style_.blink = true;
      } else if (p == 22) {
        style_.bold = false;
      } else if (p == 24) {
        style_.underline = false;
      } else if (p == 25) {
        style_.blink = false;
      } else if (p >= 30 && p <= 37) {
        style_.fg = p - 30;
      } else if (p >= 90 && p <= 97) {
        // The bright colours follow the eight normal ones: 93 gives 93 - 90 + 8 = 11.
        style_.fg = p - 90 + 8;
      } else if (p >= 40 && p <= 47) {
        style_.bg = p - 40;
      } else if (p >= 100 && p <= 107) {
        style_.bg = p - 100 + 8;
      } else if ((p == 38 || p == 48) && k + 4 < n.size() && n[k + 1] == 2) {
        // 38;2;255;128;0 gives 1FF8000h.
        const int rgb = kRgbFlag | (n[k + 2] << 16) | (n[k + 3] << 8) | n[k + 4];
        (p == 38 ? style_.fg : style_.bg) = rgb;
        // Skips the mode and the three components; the loop's own increment then passes the 38 or
        // 48.
        k += 4;
      } else {
        Error("unknown SGR " + std::to_string(p));
      }
    }
  }

  int rows_;
  int cols_;
  bool auto_wrap_;
  std::vector<TermCell> cells_;
  int row_ = 0;
  int col_ = 0;
  // While this is set, col_ is still the last column.
  bool pending_wrap_ = false;
  TermStyle style_;
  bool cursor_visible_ = true;
  int cursor_shape_ = -1;
  int clears_ = 0;
  std::vector<std::string> errors_;
};

}  // namespace pc::render::testing
