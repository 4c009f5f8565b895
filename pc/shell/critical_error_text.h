// What the shell's critical-error handler (INT 24h) tells the user and what it accepts:
// the message for DOS's error code, the question with the answers DOS allows, and the
// answer a key gives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace pc::shell {

// INT 24h AH bits.
namespace critical_ah {
inline constexpr uint8_t kWriting = 0x01;
inline constexpr uint8_t kFailAllowed = 0x08;
inline constexpr uint8_t kRetryAllowed = 0x10;
inline constexpr uint8_t kIgnoreAllowed = 0x20;
inline constexpr uint8_t kCharacterDevice = 0x80;
}  // namespace critical_ah

// The answers as INT 24h returns them in AL.
namespace critical_answer {
inline constexpr uint8_t kIgnore = 0;
inline constexpr uint8_t kRetry = 1;
inline constexpr uint8_t kAbort = 2;
inline constexpr uint8_t kFail = 3;
}  // namespace critical_answer

struct CriticalChoices {
  bool retry = true;
  bool ignore = true;
  bool fail = false;
};

// DOS 2.x always allows Abort, Retry and Ignore; later versions say in AH what they allow.
CriticalChoices ChoicesFor(uint8_t ah, bool dos3);

// "Not ready reading drive D", "Write protect error writing drive A", and for a character
// device (AH bit 7) the name from its header: "Not ready writing device PRN".
std::string CriticalErrorMessage(uint8_t ah, uint8_t drive, uint16_t di,
                                 std::string_view device = {});

// "Abort, Retry, Fail?" (or "Abort, Retry, Ignore?" where Fail is not allowed); a
// character device's error offers every answer allowed: "Abort, Retry, Ignore, Fail?".
std::string CriticalQuestion(const CriticalChoices& choices, bool character_device = false);

// The answer a key gives, if it is one of the allowed answers (either case).
std::optional<uint8_t> CriticalAnswerForKey(uint8_t key, const CriticalChoices& choices);

}  // namespace pc::shell
