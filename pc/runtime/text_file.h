// Text files: a stream bound to a device through four handlers (open, transfer, flush and
// close) with a 128-character buffer in PC memory, its position and its end. The run time
// fills an output buffer and calls the transfer handler when it is full, and the flush
// handler at the end of every write operation (one call that writes one or more items, or
// a line); when a read finds the buffer used up it calls the transfer handler to refill
// it. A handler returns 0 or an error code, which becomes the I/O result.
//
// Assign binds a file to DOS: a named file, or with an empty name the standard input
// (handle 0) when opened for reading and the standard output (handle 1) for writing.
// Devices of the programs (the console, a window) replace the handlers and open the file
// through the run time again.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "pc/address.h"
#include "pc/runtime/pstring.h"

namespace pc::runtime {

class Runtime;
class TextFile;

// Closed, or open in one direction. kAppend is what the open handler is called with for
// Append; a handler that accepts it leaves the file open for output.
enum class TextMode : uint8_t { kClosed, kInput, kOutput, kAppend };

using TextHandler = std::function<uint16_t(TextFile&)>;

class TextFile {
 public:
  static constexpr uint16_t kBufferSize = 128;

  // Takes the file's own 128-character buffer from the run time's data area.
  explicit TextFile(Runtime& runtime);
  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  TextMode mode = TextMode::kClosed;
  FarPtr buffer;  // where the characters are; normally own_buffer()
  uint16_t buffer_size = kBufferSize;
  uint16_t buffer_pos = 0;
  uint16_t buffer_end = 0;
  PString name;
  uint16_t handle = 0;  // the DOS handle, for files bound by Assign
  TextHandler open_handler;
  TextHandler transfer_handler;
  TextHandler flush_handler;
  TextHandler close_handler;

  FarPtr own_buffer() const { return own_buffer_; }
  Runtime& runtime() const { return rt_; }

  // Binds the file to DOS (closed, the DOS handlers, its own buffer).
  void Assign(std::string_view file_name);
  // Opening closes the file first if it is open, sets the mode and calls the open handler.
  void Reset();
  void Rewrite();
  void Append();
  // Writes out what is buffered for output, then calls the close handler.
  void Close();
  // Passes buffered output to the device now.
  void Flush();

  // One write operation: the items in order, then the flush handler. Items are characters,
  // strings (std::string_view, std::string, const char*, PString) and integers (decimal).
  template <typename... Items>
  void Write(const Items&... items) {
    if (!BeginWrite()) return;
    (Put(items), ...);
    EndWrite();
  }
  template <typename... Items>
  void WriteLn(const Items&... items) {
    if (!BeginWrite()) return;
    (Put(items), ...);
    Put(std::string_view("\r\n"));
    EndWrite();
  }

  // Reading. At the end of the input ReadChar gives 1Ah (Ctrl-Z).
  char ReadChar();
  // The characters up to the line end (at most 255 kept), then past the CR LF.
  PString ReadLn();
  bool Eof();
  bool Eoln();

 private:
  bool BeginWrite();
  void EndWrite();
  void Put(char c);
  void Put(std::string_view text);
  void Put(const std::string& text) { Put(std::string_view(text)); }
  void Put(const char* text) { Put(std::string_view(text)); }
  void Put(const PString& text) { Put(text.view()); }
  template <std::integral T>
  requires(!std::same_as<T, char> && !std::same_as<T, bool>) void Put(T value) {
    Put(std::string_view(std::to_string(value)));
  }
  void PutByte(uint8_t c);
  bool CheckInput();
  bool FillBuffer();
  uint8_t PeekByte();
  void Open(TextMode mode);
  bool Handle(const TextHandler& handler);

  Runtime& rt_;
  FarPtr own_buffer_;
  bool write_failed_ = false;
};

// The handlers that bind a text file to a DOS handle (what Assign installs as the open
// handler; it installs the others).
uint16_t DosTextOpen(TextFile& f);

}  // namespace pc::runtime
