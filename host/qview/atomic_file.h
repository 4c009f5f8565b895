// Output files appear whole or not at all: the bytes go to a temporary name beside the
// target, which is renamed over it only once everything is written.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string_view>

namespace pc::qview {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Throws OutputError (with the path and the system's reason); the temporary file is gone
// again whatever happened.
void WriteFileAtomically(const std::filesystem::path& target, std::span<const uint8_t> bytes);
void WriteFileAtomically(const std::filesystem::path& target, std::string_view text);

}  // namespace pc::qview
