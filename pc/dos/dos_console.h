// The console part of the kernel: functions 01h-0Ch, reads and writes of CON through
// handles, the line editor, Ctrl-C and Ctrl-Break. Keys come from the keyboard BIOS and
// characters go out through INT 29h to the video BIOS; standard input and output that a program
// redirected to a file or device are read and written through the handle table.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "pc/address.h"
#include "pc/cpu/registers.h"

namespace pc {
class Machine;
}

namespace pc::dos {

class Dos;
struct DosCall;

// Ctrl-C seen during a call: unwinds to the INT 21h entry, which runs INT 23h.
struct CtrlCSignal {};

class DosConsole {
 public:
  DosConsole(Dos& dos, Machine& machine) : dos_(dos), m_(machine) {}
  DosConsole(const DosConsole&) = delete;
  DosConsole& operator=(const DosConsole&) = delete;

  // Functions 01h-09h, 0Bh and 0Ch, and 0Ah.
  void Serve(DosCall& c);
  void ServeBufferedInput(DosCall& c);
  // CON through a handle.
  uint16_t ReadCon(FarPtr buffer, uint16_t count, bool raw);
  uint16_t WriteCon(FarPtr buffer, uint16_t count, bool raw);
  // Whether CON has input waiting (IOCTL 4406h).
  bool InputReady();
  // INT 29h, CON's fast output: the character in AL through the video BIOS's teletype
  // output, every register kept. DOS writes the console through it, so a program that
  // hooks it sees all console output.
  void FastOutput();

  // The check DOS makes on console output and input (and with BREAK ON at every call),
  // on the first key waiting: Ctrl-C or Ctrl-Break throws CtrlCSignal; Ctrl-S is taken
  // and output stands still until the next key, which is swallowed (a Ctrl-C then
  // breaks); Ctrl-P (or Ctrl-PrtSc) is taken and switches the printer echo on or off.
  // Any other key stays for whoever reads it. Then the INT 23h call after a Ctrl-C,
  // which tells whether the program goes on.
  void CheckCtrlC();
  bool RunCtrlCHandler(const Registers& entry);
  void AfterCtrlCHandler();
  void OnCtrlBreak() { break_pending_ = true; }
  void set_ctrl_c_pad(FarPtr at) { ctrl_c_pad_ = at; }

  bool break_checking() const { return break_checking_; }
  void set_break_checking(bool on) { break_checking_ = on; }
  // Console output copied to PRN, as Ctrl-P switches it.
  bool printer_echo() const { return printer_echo_; }

 private:
  std::optional<uint16_t> PollKey();
  uint16_t ReadKey();
  void IdleOnce();
  uint8_t WaitChar(bool check_ctrl_c);
  bool CharReady();
  [[noreturn]] void SignalCtrlC();
  // The keys DOS takes for itself while it reads or writes the console: Ctrl-S (pause)
  // and Ctrl-P (printer echo). False for any other key word.
  bool TakeControlKey(uint16_t key);
  void PauseOutput();
  void EchoToPrinter(uint8_t ch);
  void Teletype(uint8_t ch);
  void ConsoleOut(uint8_t ch, bool cooked);
  void WriteStdout(uint8_t ch, bool cooked);
  uint8_t ReadStdin(bool check_ctrl_c, bool echo);
  std::optional<uint16_t> StdSft(uint8_t handle);
  std::string ReadLine(uint8_t capacity, std::string_view previous, bool on_device);
  uint8_t LineIn();
  void LineOut(uint8_t ch, bool cooked);
  bool LineInputEnded();
  void EchoControl(uint8_t ch);

  Dos& dos_;
  Machine& m_;
  bool break_checking_ = false;
  bool break_pending_ = false;
  bool printer_echo_ = false;
  bool echoing_ = false;        // a byte is on its way to the printer
  bool direct_output_ = false;  // function 06h or a raw CON write: no printer echo
  uint8_t console_column_ = 0;
  std::optional<uint8_t> pending_scan_;
  std::string con_input_;
  bool line_on_device_ = false;  // the line editor reads the keyboard, echoes to the screen
  FarPtr ctrl_c_pad_;
  uint16_t ctrl_c_expected_sp_ = 0;
  bool ctrl_c_abort_ = false;
};

}  // namespace pc::dos
