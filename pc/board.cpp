/*
 * Connects the emulated chips to each other and to the I/O bus by registering callbacks. A port
 * access reaches a lambda that picks the chip register from the port number; a chip's own output
 * travels the other way, through a listener, to the interrupt controller, the CPU or the speaker.
 * The callbacks hold references into the Machine, so it must outlive them. The CMOS index and the
 * port 61h latch are shared by a read and a write callback and live as long as those do.
 */
#include "pc/board.h"

#include <memory>

#include "pc/machine.h"

namespace pc {

namespace {

constexpr uint8_t kCmosIndexMask = 0x7F;  // without the NMI mask bit

// Port 61h: the speaker and timer-2 gate bits the PC writes, plus what it reads back.
class SystemControlPort {
 public:
  explicit SystemControlPort(Machine& m) : m_(m) {}

  uint8_t Read() const {
    uint8_t value = latch_;
    // The refresh request toggles every 15 us; programs time short delays on it.
    constexpr PitTicks kRefreshPeriod = 18;
    // The phase comes from the clock, not from stored state: ticks 0 to 17 give 0 and a clear bit,
    // ticks 18 to 35 give 1 and a set bit.
    if ((m_.now() / kRefreshPeriod) & 1) value |= system_control::kRefreshToggle;
    if (m_.pit().Channel2Output()) value |= system_control::kTimer2Output;
    return value;
  }

  void Write(uint8_t value) {
    // Compares with the old latch, so it has to run before the latch is replaced. Writing 80h
    // twice in a row acknowledges once.
    const bool ack_edge =
        (value & system_control::kKeyboardAck) && !(latch_ & system_control::kKeyboardAck);
    // The two read-back bits are not stored, because Read ORs in their live values and a latched 1
    // would never read as 0. Writing 33h keeps 03h.
    latch_ = value & static_cast<uint8_t>(
                         ~(system_control::kRefreshToggle | system_control::kTimer2Output));
    if (ack_edge) m_.keyboard().Acknowledge();
    m_.pit().SetGate2(value & system_control::kTimer2Gate);
    UpdateSpeaker(m_);
  }

  // Static, so the timer's listener can call it without the port object; the latch is then read
  // through the bus. Write stores the latch and sets the gate first, so the new values are seen
  // here.
  static void UpdateSpeaker(Machine& m) {
    const uint8_t v = m.io().In(port::kSystemControl);
    const bool on = (v & system_control::kTimer2Gate) && (v & system_control::kSpeakerData) &&
                    m.pit().mode(2) == Pit8253::kModeSquareWave && m.pit().counting(2);
    // A frequency of 0.0 stands for no tone. A divisor of 1193 gives about 1000 Hz.
    m.speaker().Update(on ? static_cast<double>(kPitHz) / m.pit().Divisor(2) : 0.0);
  }

 private:
  Machine& m_;
  uint8_t latch_ = 0;
};

}  // namespace

void WireBoard(Machine& m) {
  Pic8259& pic = m.pic();
  pic.SetNotes(&m.notes());
  Pit8253& pit = m.pit();
  pit.SetNotes(&m.notes());
  KeyboardController& kbd = m.keyboard();
  VideoAdapter& video = m.video();
  IoBus& io = m.io();
  io.SetNotes(&m.notes());

  pic.SetOutputListener([&m](bool raised) { m.cpu().SetInterruptLine(raised); });
  m.cpu().SetInterruptAcknowledge([&pic] { return pic.Acknowledge(); });
  io.Map(
      port::kPicCommand, port::kPicData,
      [&pic](uint16_t p) { return p == port::kPicCommand ? pic.ReadCommand() : pic.ReadData(); },
      [&pic](uint16_t p, uint8_t v) {
        if (p == port::kPicCommand) {
          pic.WriteCommand(v);
        } else {
          pic.WriteData(v);
        }
      });

  pit.SetChannel0Listener([&pic] { pic.Raise(pic::kTimerIrq); });
  pit.SetChannel2Listener([&m] { SystemControlPort::UpdateSpeaker(m); });
  io.Map(
      port::kPitCounter0, port::kPitControl,
      [&pit](uint16_t p) {
        return p == port::kPitControl ? uint8_t{0xFF} : pit.ReadCounter(p - port::kPitCounter0);
      },
      [&pit](uint16_t p, uint8_t v) {
        if (p == port::kPitControl) {
          pit.WriteControl(v);
        } else {
          pit.WriteCounter(p - port::kPitCounter0, v);
        }
      });

  kbd.SetIrqListener([&pic] { pic.Raise(pic::kKeyboardIrq); });
  io.Map(
      port::kKeyboardData, port::kKeyboardData, [&kbd](uint16_t) { return kbd.ReadData(); },
      nullptr);
  io.Map(
      port::kKeyboardStatus, port::kKeyboardStatus, [&kbd](uint16_t) { return kbd.ReadStatus(); },
      nullptr);

  // The clock's index port is write-only; the data port reaches the register it names.
  RealTimeClock& rtc = m.rtc();
  rtc.SetNotes(&m.notes());
  auto cmos_index = std::make_shared<uint8_t>(0);
  io.Map(
      port::kCmosIndex, port::kCmosData,
      [&rtc, cmos_index](uint16_t p) {
        return p == port::kCmosData ? rtc.Read(*cmos_index) : uint8_t{0xFF};
      },
      [&rtc, cmos_index](uint16_t p, uint8_t v) {
        // Selecting a register and accessing it are separate port writes, so the index must
        // persist between them. Writing 8Ah selects register 0Ah.
        if (p == port::kCmosIndex) {
          *cmos_index = v & kCmosIndexMask;
        } else {
          rtc.Write(*cmos_index, v);
        }
      });

  auto control = std::make_shared<SystemControlPort>(m);
  io.Map(
      port::kSystemControl, port::kSystemControl, [control](uint16_t) { return control->Read(); },
      [control](uint16_t, uint8_t v) { control->Write(v); });

  io.Map(
      video_port::kFirst, video_port::kLast, [&video](uint16_t p) { return video.In(p); },
      [&video](uint16_t p, uint8_t v) { video.Out(p, v); });
  video.SetUnmodelledPortListener([&io](uint16_t p) { io.NoteUnmodelled(p); });
  m.memory().SetVideoObserver(&video);
  m.memory().SetPageDevice(&video);
}

}  // namespace pc
