/*
 * Turns the registers DOS hands to a critical-error handler into the text shown and the answer
 * sent back. ChoicesFor settles which answers are open, CriticalQuestion lists them, and
 * CriticalAnswerForKey checks a key against them, so the same CriticalChoices value should go to
 * both. Nothing is kept between calls.
 */
#include "pc/shell/critical_error_text.h"

#include <array>
#include <cctype>
#include <string_view>

namespace pc::shell {

namespace {
// By INT 24h error code (the low byte of DI).
constexpr std::array<std::string_view, 13> kMessages{
    "Write protect error", "Invalid unit",
    "Not ready",           "Invalid device request",
    "Data error",          "Invalid device request parameters",
    "Seek error",          "Invalid media type",
    "Sector not found",    "Printer out of paper error",
    "Write fault error",   "Read fault error",
    "General failure",
};
constexpr std::string_view kUnknownError = "General failure";
constexpr uint16_t kCodeMask = 0x00FF;
}  // namespace

CriticalChoices ChoicesFor(uint8_t ah, bool dos3) {
  // The fields are retry, ignore, fail in that order; for DOS 2.x the permission bits in AH are
  // not looked at.
  if (!dos3) return {true, true, false};
  return {(ah & critical_ah::kRetryAllowed) != 0, (ah & critical_ah::kIgnoreAllowed) != 0,
          (ah & critical_ah::kFailAllowed) != 0};
}

std::string CriticalErrorMessage(uint8_t ah, uint8_t drive, uint16_t di, std::string_view device) {
  // Only the low byte counts: DI = 1302h gives code 2, "Not ready", and a code of 13 or more falls
  // back to kUnknownError.
  const size_t code = di & kCodeMask;
  std::string text(code < kMessages.size() ? kMessages[code] : kUnknownError);
  text += (ah & critical_ah::kWriting) ? " writing " : " reading ";
  if (ah & critical_ah::kCharacterDevice) {
    return text + "device" + (device.empty() ? "" : " " + std::string(device));
  }
  return text + "drive " + static_cast<char>('A' + drive);
}

std::string CriticalQuestion(const CriticalChoices& choices, bool character_device) {
  std::string text = "Abort";
  if (choices.retry) text += ", Retry";
  // Ignore gives way to Fail in a drive's question, while a character device's question can list
  // both.
  if (choices.ignore && (character_device || !choices.fail)) text += ", Ignore";
  if (choices.fail) text += ", Fail";
  return text + "?";
}

std::optional<uint8_t> CriticalAnswerForKey(uint8_t key, const CriticalChoices& choices) {
  switch (std::toupper(key)) {
    case 'A':
      return critical_answer::kAbort;
    case 'R':
      if (choices.retry) return critical_answer::kRetry;
      break;
    case 'I':
      if (choices.ignore) return critical_answer::kIgnore;
      break;
    case 'F':
      if (choices.fail) return critical_answer::kFail;
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace pc::shell
