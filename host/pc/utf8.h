// UTF-8, as the host terminal sends it and as scripts are written: one character decoded
// at a time (so a character split across two reads can wait for its end), and encoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::host::utf8 {

enum class Status : uint8_t {
  kOk,
  kIncomplete,  // a valid start whose continuation bytes have not all arrived
  kInvalid,     // not UTF-8: skip `length` bytes
};

struct Decoded {
  Status status = Status::kInvalid;
  char32_t code_point = 0;
  size_t length = 1;
};

// The character at the start of `bytes` (which must not be empty). Overlong forms,
// surrogates and code points above U+10FFFF are invalid.
Decoded DecodeFirst(std::string_view bytes);

bool IsContinuation(unsigned char byte);

void Append(char32_t code_point, std::string& out);

}  // namespace pc::host::utf8
