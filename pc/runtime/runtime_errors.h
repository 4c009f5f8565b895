// The run time's error numbers. Below 100 they are the DOS error codes of the failing call;
// from 100 on they are the run time's own: I/O misuse, critical errors (150 + the INT 24h
// code) and the fatal errors of running code.
#pragma once

#include <cstdint>

namespace pc::runtime::rterr {

inline constexpr uint8_t kNone = 0;
inline constexpr uint8_t kDiskRead = 100;   // a read delivered fewer bytes than asked
inline constexpr uint8_t kDiskWrite = 101;  // a write took fewer bytes than given
inline constexpr uint8_t kFileNotAssigned = 102;
inline constexpr uint8_t kFileNotOpen = 103;
inline constexpr uint8_t kNotOpenForInput = 104;
inline constexpr uint8_t kNotOpenForOutput = 105;
// A critical error answered by the run time's own INT 24h handler: this plus the code
// DOS passed in the low byte of DI (0 write-protected ... 0Ch general failure).
inline constexpr uint8_t kCriticalErrorBase = 150;
inline constexpr uint8_t kDivisionByZero = 200;
inline constexpr uint8_t kHeapOverflow = 203;
inline constexpr uint8_t kInvalidPointer = 204;

// The exit code of a program stopped by Ctrl-C or Ctrl-Break through the run time.
inline constexpr uint8_t kCtrlCExitCode = 255;

}  // namespace pc::runtime::rterr
