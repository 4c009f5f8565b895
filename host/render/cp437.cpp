/*
 * Converts between code page 437 bytes and Unicode, one character or a whole string at a time. The
 * glyph tables feed ScreenCodePoint, from which a table of ready UTF-8 sequences is built at
 * compile time. The reverse table is sorted from the same glyphs plus some look-alikes, so a
 * changed glyph reaches both directions. The string functions loop over the single-character
 * lookups, and nothing here changes at run time.
 */
#include "host/render/cp437.h"

#include <algorithm>
#include <array>
#include <utility>

#include "host/render/utf8.h"

namespace pc::render {

namespace {

constexpr char32_t kSpace = U' ';
constexpr char32_t kNoBreakSpace = U'\u00A0';
constexpr uint8_t kFirstPrintable = 0x20;
constexpr uint8_t kDelete = 0x7F;
constexpr uint8_t kFirstHigh = 0x80;
constexpr int kByteValues = 0x100;
constexpr char32_t kFirstNonAscii = 0x80;
constexpr char32_t kHouse = U'\u2302';  // the glyph at 7Fh

// 00h..1Fh as the character generator draws them. 00h is blank.
constexpr std::array<char32_t, kFirstPrintable> kControlGlyphs = {
    kSpace,    U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
};

// 80h..FFh: accented letters, currency, box drawing, Greek and mathematics.
// clang-format off
constexpr std::array<char32_t, kByteValues - kFirstHigh> kHighGlyphs = {
    // 80h
    U'\u00C7', U'\u00FC', U'\u00E9', U'\u00E2', U'\u00E4', U'\u00E0', U'\u00E5', U'\u00E7',
    U'\u00EA', U'\u00EB', U'\u00E8', U'\u00EF', U'\u00EE', U'\u00EC', U'\u00C4', U'\u00C5',
    // 90h
    U'\u00C9', U'\u00E6', U'\u00C6', U'\u00F4', U'\u00F6', U'\u00F2', U'\u00FB', U'\u00F9',
    U'\u00FF', U'\u00D6', U'\u00DC', U'\u00A2', U'\u00A3', U'\u00A5', U'\u20A7', U'\u0192',
    // A0h
    U'\u00E1', U'\u00ED', U'\u00F3', U'\u00FA', U'\u00F1', U'\u00D1', U'\u00AA', U'\u00BA',
    U'\u00BF', U'\u2310', U'\u00AC', U'\u00BD', U'\u00BC', U'\u00A1', U'\u00AB', U'\u00BB',
    // B0h
    U'\u2591', U'\u2592', U'\u2593', U'\u2502', U'\u2524', U'\u2561', U'\u2562', U'\u2556',
    U'\u2555', U'\u2563', U'\u2551', U'\u2557', U'\u255D', U'\u255C', U'\u255B', U'\u2510',
    // C0h
    U'\u2514', U'\u2534', U'\u252C', U'\u251C', U'\u2500', U'\u253C', U'\u255E', U'\u255F',
    U'\u255A', U'\u2554', U'\u2569', U'\u2566', U'\u2560', U'\u2550', U'\u256C', U'\u2567',
    // D0h
    U'\u2568', U'\u2564', U'\u2565', U'\u2559', U'\u2558', U'\u2552', U'\u2553', U'\u256B',
    U'\u256A', U'\u2518', U'\u250C', U'\u2588', U'\u2584', U'\u258C', U'\u2590', U'\u2580',
    // E0h
    U'\u03B1', U'\u00DF', U'\u0393', U'\u03C0', U'\u03A3', U'\u03C3', U'\u00B5', U'\u03C4',
    U'\u03A6', U'\u0398', U'\u03A9', U'\u03B4', U'\u221E', U'\u03C6', U'\u03B5', U'\u2229',
    // F0h
    U'\u2261', U'\u00B1', U'\u2265', U'\u2264', U'\u2320', U'\u2321', U'\u00F7', U'\u2248',
    U'\u00B0', U'\u2219', U'\u00B7', U'\u221A', U'\u207F', U'\u00B2', U'\u25A0', kNoBreakSpace,
};
// clang-format on

constexpr char32_t ScreenCodePoint(uint8_t byte) {
  // 20h..7Eh matches none of the three cases and is its own code point, since the code page agrees
  // with ASCII there.
  if (byte < kFirstPrintable) return kControlGlyphs[byte];
  if (byte == kDelete) return kHouse;
  if (byte >= kFirstHigh) return kHighGlyphs[byte - kFirstHigh];
  return byte;
}

// Encoded once, so that a glyph lookup is a plain index, and kept for the whole run, so that a
// view into an entry stays valid.
constexpr std::array<utf8::Sequence, kByteValues> kUtf8Glyphs = [] {
  std::array<utf8::Sequence, kByteValues> table{};
  for (int b = 0; b < kByteValues; ++b)
    table[b] = utf8::Encode(ScreenCodePoint(static_cast<uint8_t>(b)));
  return table;
}();

// Other code points that tables in use give for the same glyphs.
constexpr std::array<std::pair<char32_t, uint8_t>, 7> kLookAlikes = {{
    {U'\u03B2', 0xE1},  // beta for the sharp s
    {U'\u2126', 0xEA},  // ohm sign for omega
    {U'\u03BC', 0xE6},  // Greek mu for the micro sign
    {U'\u2208', 0xEE},  // element-of for epsilon
    {U'\u2205', 0xED},  // empty set for phi
    {U'\u03D5', 0xED},  // phi symbol
    {U'\u2211', 0xE4},  // n-ary summation for capital sigma
}};

struct ReverseEntry {
  char32_t code_point;
  uint8_t byte;
};

// 31 control glyphs, the house, 128 high glyphs and 7 look-alikes make 167. This must equal the
// number of entries the builder writes: with fewer slots it would write past the end, with more it
// would leave zero entries at the front after sorting.
constexpr size_t kReverseSize =
    (kFirstPrintable - 1) + 1 + (kByteValues - kFirstHigh) + kLookAlikes.size();

// Non-ASCII code points sorted, for a binary search.
constexpr std::array<ReverseEntry, kReverseSize> kReverse = [] {
  std::array<ReverseEntry, kReverseSize> table{};
  size_t n = 0;
  // Starts at 1 because 00h is drawn as a space, and U+0020 has to give 20h, which the ASCII
  // shortcut of the lookup sees to.
  for (int b = 1; b < kFirstPrintable; ++b) {
    table[n++] = {kControlGlyphs[b], static_cast<uint8_t>(b)};
  }
  table[n++] = {kHouse, kDelete};
  for (int b = kFirstHigh; b < kByteValues; ++b) {
    table[n++] = {kHighGlyphs[b - kFirstHigh], static_cast<uint8_t>(b)};
  }
  // These work in one direction only: U+03B2 becomes E1h, but E1h turns back into U+00DF.
  for (const auto& [cp, b] : kLookAlikes) table[n++] = {cp, b};
  std::sort(table.begin(), table.end(), [](const ReverseEntry& a, const ReverseEntry& b) {
    return a.code_point < b.code_point;
  });
  return table;
}();

// After sorting, duplicates are neighbours. With two entries for one code point, the byte found
// would depend on how the sort happened to order them, so a clashing look-alike stops the build.
static_assert(std::adjacent_find(kReverse.begin(), kReverse.end(),
                                 [](const ReverseEntry& a, const ReverseEntry& b) {
                                   return a.code_point == b.code_point;
                                 }) == kReverse.end(),
              "every code point names one byte");

}  // namespace

char32_t Cp437CodePoint(uint8_t byte, Cp437Mode mode) {
  // Cp437ToUtf8 repeats this test; the two must agree on which bytes stay control codes.
  if (mode == Cp437Mode::kText && (byte < kFirstPrintable || byte == kDelete)) return byte;
  return ScreenCodePoint(byte);
}

std::string_view Cp437Glyph(uint8_t byte) {
  return kUtf8Glyphs[byte].view();
}

std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point) {
  // ASCII, control codes included, maps to itself and never reaches the table, which holds only
  // code points from U+0080 up.
  if (code_point < kFirstNonAscii) return static_cast<uint8_t>(code_point);
  const auto it =
      std::lower_bound(kReverse.begin(), kReverse.end(), code_point,
                       [](const ReverseEntry& e, char32_t cp) { return e.code_point < cp; });
  // The search stops at the first entry not below the code point, which may be a different one:
  // U+00A4 lands on U+00A5 and would come out as 9Dh without the comparison.
  if (it == kReverse.end() || it->code_point != code_point) return std::nullopt;
  return it->byte;
}

std::string Cp437ToUtf8(std::string_view bytes, Cp437Mode mode) {
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    // Where char is signed, E1h would be negative and pass for a control code in the test below.
    const auto b = static_cast<uint8_t>(c);
    if (mode == Cp437Mode::kText && (b < kFirstPrintable || b == kDelete)) {
      out.push_back(c);
    } else {
      out.append(Cp437Glyph(b));
    }
  }
  return out;
}

std::string Utf8ToCp437(std::string_view utf8, char missing) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) {
    // The loop has no step of its own: it relies on Decode to move pos forward, for malformed
    // input too. Each call yields one output byte.
    const std::optional<char32_t> cp = utf8::Decode(utf8, pos);
    const std::optional<uint8_t> b = cp ? Cp437FromCodePoint(*cp) : std::nullopt;
    out.push_back(b ? static_cast<char>(*b) : missing);
  }
  return out;
}

}  // namespace pc::render
