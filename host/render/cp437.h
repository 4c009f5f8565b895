// Code page 437, the PC's character set, as Unicode. A byte is read in one of two ways:
// as a screen code (what the adapter's character generator draws: 01h..1Fh and 7Fh are
// the smileys, card suits, arrows and the house) or as text, where 00h..1Fh and 7Fh are
// the ASCII control codes a DOS text file carries.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::render {

enum class Cp437Mode : uint8_t {
  kScreenCodes,  // every byte is a glyph; 00h shows as a space, FFh as a no-break space
  kText,         // 00h..1Fh and 7Fh stay control codes
};

// The Unicode code point a byte stands for.
char32_t Cp437CodePoint(uint8_t byte, Cp437Mode mode = Cp437Mode::kScreenCodes);

// The byte's glyph as UTF-8, one to three bytes. In screen-code form the result never
// contains a byte below 20h, so it is safe to send to a terminal as it is.
std::string_view Cp437Glyph(uint8_t byte);

// The byte for a code point, for text typed or pasted on the host. Accepts the glyphs of
// both forms (U+263A and U+0001 both give 01h), the no-break space for FFh, and a few
// look-alikes that other tables use for the same glyph (U+03B2 for E1h, U+2126 for EAh).
std::optional<uint8_t> Cp437FromCodePoint(char32_t code_point);

// Whole strings. Decoding replaces what has no byte (and malformed UTF-8) by `missing`.
std::string Cp437ToUtf8(std::string_view bytes, Cp437Mode mode = Cp437Mode::kScreenCodes);
std::string Utf8ToCp437(std::string_view utf8, char missing = '?');

}  // namespace pc::render
