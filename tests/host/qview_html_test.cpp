/*
 * Checks the HTML page that RenderHtml makes of a text screen. The tests fill a screen with one
 * cell value, overwrite a few cells and render it. They then either search the markup for exact
 * fragments or strip it back to plain rows through TextRows and compare those with the glyphs of
 * the cells.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/qview/html_renderer.h"
#include "host/render/cp437.h"
#include "snapshot/snapshot_image.h"

namespace pc::qview {
namespace {

// The empty image supplies only the geometry; its cells are all overwritten. A cell is attribute
// high, character low: 0x0720 is a space in attribute 07h.
DisplayedScreen ScreenWith(uint16_t fill) {
  DisplayedScreen s = snapshot::ScreenOfImage(snapshot::SnapshotImage{});
  s.cells.assign(s.cells.size(), fill);
  return s;
}

// The column is not wrapped or checked, so bytes past the last column run on into the next row.
void PutBytes(DisplayedScreen& s, int row, int col, std::string_view bytes, uint8_t attr) {
  for (const char c : bytes) {
    s.cells[static_cast<size_t>(row * s.cols + col++)] =
        static_cast<uint16_t>(attr << 8 | static_cast<uint8_t>(c));
  }
}

// The rows of the <pre> with the tags removed and the references read back.
std::vector<std::string> TextRows(const std::string& html) {
  // Skips the five characters of the tag itself.
  const size_t begin = html.find("<pre>") + 5;
  const size_t end = html.find("</pre>");
  std::string text;
  for (size_t i = begin; i < end; ++i) {
    if (html[i] == '<') {
      // Stops on the '>', which the loop's increment then steps over.
      i = html.find('>', i);
      continue;
    }
    if (html[i] == '&') {
      const size_t semi = html.find(';', i);
      const std::string ref = html.substr(i, semi - i + 1);
      text += ref == "&amp;" ? "&" : ref == "&lt;" ? "<" : ref == "&gt;" ? ">" : "\"";
      i = semi;
      continue;
    }
    text.push_back(html[i]);
  }
  std::vector<std::string> rows;
  size_t at = 0;
  // Only text ended by a newline counts as a row, so the last row needs one too.
  for (size_t nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1) {
    rows.push_back(text.substr(at, nl - at));
  }
  return rows;
}

TEST(QviewHtml, TheTextOfThePageIsEveryCellAsItsGlyph) {
  DisplayedScreen s = ScreenWith(0x0720);
  PutBytes(s, 0, 0, "a<b>&\"c\"", 0x1E);
  // The length is given because the third byte is NUL, which would otherwise end the string.
  PutBytes(s, 1, 0, std::string("\x1b\x07\x00\x0d\x0a\xff\x01", 7), 0x07);
  PutBytes(s, 24, 79, "Z", 0x4F);
  const std::string html = RenderHtml(s, "SHOT.KVR");
  const std::vector<std::string> rows = TextRows(html);
  ASSERT_EQ(rows.size(), 25u);
  for (int row = 0; row < 25; ++row) {
    std::string want;
    for (int col = 0; col < 80; ++col) want += render::Cp437Glyph(s.Char(row, col));
    EXPECT_EQ(rows[static_cast<size_t>(row)], want) << "row " << row;
  }
  // No byte of the screen reaches the page as a control character.
  for (const char c : html) {
    EXPECT_FALSE(static_cast<uint8_t>(c) < 0x20 && c != '\n') << int{c};
  }
}

TEST(QviewHtml, RunsOfOneStyleShareASpanAndTheColoursAreTheVgas) {
  DisplayedScreen s = ScreenWith(0x0720);
  PutBytes(s, 3, 10, "HELLO", 0x1E);
  // 9Eh is 1Eh with bit 7 set: the same two colours, so only the class k differs.
  PutBytes(s, 3, 15, "!", 0x9E);  // yellow on blue, blinking
  const std::string html = RenderHtml(s, "T");
  EXPECT_NE(html.find("<span class=\"fe b1\">HELLO</span><span class=\"fe b1 k\">!</span>"),
            std::string::npos);
  EXPECT_NE(html.find(".fe{color:#ffff55}"), std::string::npos);
  EXPECT_NE(html.find(".b1{background:#0000aa}"), std::string::npos);
  EXPECT_NE(html.find(".f6{color:#aa5500}"), std::string::npos);  // brown
  EXPECT_NE(html.find("@keyframes blink"), std::string::npos);
  // A row of one style is one span.
  const size_t row0 = html.find("<pre>") + 5;
  // The tag is 20 characters long, and six spaces make up the 26.
  EXPECT_EQ(html.substr(row0, 26), "<span class=\"f7 b0\">" + std::string(6, ' '));
  // The closing and opening tags before HELLO take 7 + 20 = 27 characters, so this is the first
  // place where two spans touch.
  EXPECT_EQ(html.find("</span><span", row0), html.find("HELLO") - 27);
  // With blinking off bit 7 is a bright background instead.
  s.blink_enabled = false;
  // Attribute 9Eh now reads as foreground Eh on background 9.
  const std::string ice = RenderHtml(s, "T");
  EXPECT_NE(ice.find("<span class=\"fe b9\">!</span>"), std::string::npos);
  EXPECT_EQ(ice.find(" k\""), std::string::npos);
}

TEST(QviewHtml, ThePageIsSelfContainedWithItsTitleEscaped) {
  const std::string html = RenderHtml(ScreenWith(0x0720), "<A&B>.KVR");
  // Searching backwards from position 0 can match only at the very start.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(html.find("<title>&lt;A&amp;B&gt;.KVR</title>"), std::string::npos);
  EXPECT_EQ(html.find("<link"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.find("src="), std::string::npos);
}

}  // namespace
}  // namespace pc::qview
