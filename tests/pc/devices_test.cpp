/*
 * Drives the emulated support chips with the command and data writes a program would make, and
 * checks what comes out: vectors, counts, timer edges, key bytes, notes and logged sounds. The
 * interrupt controller is tested by itself, while the timer and keyboard get a VirtualClock that
 * the test moves by hand, with a Service call where the device has to act on the new time. The
 * speaker and the system control port are reached through CPU port access on a whole BiosMachine.
 * Initialisation words must reach the interrupt controller in sequence before a data write means
 * the mask.
 */
#include <gtest/gtest.h>

#include "pc/board.h"
#include "pc/devices/keyboard_controller.h"
#include "pc/devices/pic8259.h"
#include "pc/devices/pit8253.h"
#include "pc/notes.h"
#include "tests/support/bios_machine.h"

namespace pc {
namespace {

// Single mode leaves out ICW3, so the data writes are ICW2, ICW4 and then the mask. ICW2 sets the
// vector base to 08h, so IRQ1 is acknowledged as 09h; ICW4 selects 8086 mode without automatic
// EOI, so the tests have to end each interrupt themselves.
Pic8259 ProgrammedPic() {
  Pic8259 pic;
  pic.WriteCommand(pic::kIcw1 | pic::kIcw1Single | pic::kIcw1NeedsIcw4);
  pic.WriteData(0x08);
  pic.WriteData(0x01);
  pic.WriteData(0x00);  // nothing masked
  return pic;
}

TEST(Pic8259, EndOfInterruptHoldsOffEqualAndLowerPriorities) {
  Pic8259 pic = ProgrammedPic();
  pic.Raise(pic::kKeyboardIrq);
  ASSERT_TRUE(pic.output());
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  // IRQ1 in service: another IRQ1 and a lower IRQ3 wait, a higher IRQ0 gets through.
  pic.Raise(pic::kKeyboardIrq);
  pic.Raise(3);
  EXPECT_FALSE(pic.output());
  pic.Raise(pic::kTimerIrq);
  EXPECT_TRUE(pic.output());
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  EXPECT_FALSE(pic.output());
  // The first EOI ends IRQ0 (the highest in service); IRQ1 is still in service.
  pic.WriteCommand(pic::kEoi);
  EXPECT_FALSE(pic.output());
  pic.WriteCommand(pic::kEoi);
  ASSERT_TRUE(pic.output());
  // This is the second IRQ1, raised while the first was in service and held until that one ended.
  // After its own EOI, IRQ3 follows as 08h + 3 = 0Bh.
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  pic.WriteCommand(pic::kEoi);
  EXPECT_EQ(pic.Acknowledge(), 0x0B);
  pic.WriteCommand(pic::kSpecificEoi | 3);
  EXPECT_EQ(pic.isr(), 0);
  // Four interrupts were acknowledged and four EOIs sent, so none of them found nothing to end.
  EXPECT_EQ(pic.spurious_eois(), 0u);
}

TEST(Pic8259, MaskedRequestsWaitForTheMaskToOpen) {
  Pic8259 pic = ProgrammedPic();
  // Bit n masks IRQ n, so 02h closes IRQ1. The request is kept, and opening the mask brings it out
  // without a second Raise.
  pic.WriteData(0x02);
  pic.Raise(pic::kKeyboardIrq);
  EXPECT_FALSE(pic.output());
  pic.WriteData(0x00);
  EXPECT_TRUE(pic.output());
  pic.WriteCommand(pic::kReadIrr);
  // The request has not been acknowledged, so its IRR bit is still set.
  EXPECT_EQ(pic.ReadCommand(), 0x02);
}

TEST(Pic8259, AutomaticEndOfInterruptLeavesNothingInService) {
  Pic8259 pic;
  pic.WriteCommand(pic::kIcw1 | pic::kIcw1Single | pic::kIcw1NeedsIcw4);
  pic.WriteData(0x08);
  pic.WriteData(pic::kIcw4Mode8086 | pic::kIcw4AutoEoi);
  pic.WriteData(0x00);
  EXPECT_EQ(pic.init(), Pic8259::Init::kReady);
  EXPECT_TRUE(pic.auto_eoi());
  pic.Raise(pic::kKeyboardIrq);
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  EXPECT_EQ(pic.isr(), 0);
  // No EOI is needed before the same level comes again.
  pic.Raise(pic::kKeyboardIrq);
  EXPECT_TRUE(pic.output());
}

TEST(Pic8259, RotationMakesTheLevelJustServedTheLowest) {
  Pic8259 pic = ProgrammedPic();
  pic.Raise(0);
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  // Ends IRQ0 and puts it last, which makes the order 1, 2, ... 7, 0.
  pic.WriteCommand(pic::kRotateOnEoi);
  EXPECT_EQ(pic.lowest_priority(), 0);
  // IRQ0 is now the lowest: IRQ3 wins over it, and IRQ0 in service no longer blocks IRQ3.
  pic.Raise(0);
  pic.Raise(3);
  EXPECT_EQ(pic.Acknowledge(), 0x0B);
  pic.WriteCommand(pic::kRotateOnSpecificEoi | 3);
  EXPECT_EQ(pic.lowest_priority(), 3);
  // With 7 lowest, the order starts at IRQ0 again. Its request has been waiting since before IRQ3
  // was served, and isr() 01h then shows that IRQ3 was ended.
  pic.WriteCommand(pic::kSetPriority | 7);
  EXPECT_EQ(pic.Acknowledge(), 0x08);
  EXPECT_EQ(pic.isr(), 0x01);
}

TEST(Pic8259, RotationInAutoEoiModeFollowsEachAcknowledge) {
  Pic8259 pic;
  pic.WriteCommand(pic::kIcw1 | pic::kIcw1Single | pic::kIcw1NeedsIcw4);
  pic.WriteData(0x08);
  pic.WriteData(pic::kIcw4Mode8086 | pic::kIcw4AutoEoi);
  // No mask is written here; the requests get through because initialisation clears it.
  pic.WriteCommand(pic::kSetRotateInAutoEoi);
  pic.Raise(2);
  EXPECT_EQ(pic.Acknowledge(), 0x0A);
  EXPECT_EQ(pic.lowest_priority(), 2);
  // Stops further rotation but keeps the order reached, so serving IRQ5 leaves 2 as the lowest.
  pic.WriteCommand(pic::kClearRotateInAutoEoi);
  pic.Raise(5);
  EXPECT_EQ(pic.Acknowledge(), 0x0D);
  EXPECT_EQ(pic.lowest_priority(), 2);
}

TEST(Pic8259, PollAcknowledgesWithoutInterruptingTheCpu) {
  Pic8259 pic = ProgrammedPic();
  pic.Raise(3);
  pic.Raise(5);
  ASSERT_TRUE(pic.output());
  // The next read of the command port becomes the acknowledge: it returns the request flag with
  // level 3 and puts IRQ3 in service, isr() 08h.
  pic.WriteCommand(pic::kPoll);
  EXPECT_FALSE(pic.output());
  EXPECT_EQ(pic.ReadCommand(), pic::kPollRequest | 3);
  EXPECT_EQ(pic.isr(), 0x08);
  // IRQ5 waits behind IRQ3 in service; a poll now finds nothing.
  pic.WriteCommand(pic::kPoll);
  EXPECT_EQ(pic.ReadCommand(), 0);
  pic.WriteCommand(pic::kEoi);
  EXPECT_TRUE(pic.output());
  // Without a poll command the port reads the selected register again.
  pic.WriteCommand(pic::kReadIsr);
  EXPECT_EQ(pic.ReadCommand(), 0);
}

TEST(Pic8259, SpecialMaskModeLetsLowerLevelsInWhileOneIsInService) {
  Pic8259 pic = ProgrammedPic();
  pic.Raise(1);
  EXPECT_EQ(pic.Acknowledge(), 0x09);
  pic.Raise(4);
  EXPECT_FALSE(pic.output());
  // A handler masks its own level and opens the others.
  pic.WriteData(0x02);
  // In this mode a level that is both in service and masked no longer blocks lower ones. IRQ4 gets
  // in while IRQ1 is unfinished, so isr() has bits 1 and 4: 02h + 10h = 12h.
  pic.WriteCommand(pic::kSetSpecialMask);
  EXPECT_TRUE(pic.special_mask());
  EXPECT_EQ(pic.Acknowledge(), 0x0C);
  EXPECT_EQ(pic.isr(), 0x12);
  pic.WriteCommand(pic::kSpecificEoi | 4);
  pic.WriteCommand(pic::kResetSpecialMask);
  // IRQ1 has had no EOI, so with the special mode off it holds back IRQ6, although IRQ6 is not
  // masked.
  pic.Raise(6);
  EXPECT_FALSE(pic.output());
}

TEST(Pic8259, ProgrammingItDoesNotModelIsNotedOnceEach) {
  // Declared before the chip that is given its address, so it is destroyed after it.
  Notes notes;
  std::vector<std::string> sunk;
  notes.SetSink([&](const std::string& text) { sunk.push_back(text); });
  Pic8259 pic;
  pic.SetNotes(&notes);
  // The second round repeats the same programming and must add nothing: four notes, not eight.
  for (int round = 0; round < 2; ++round) {
    pic.WriteCommand(pic::kIcw1 | pic::kIcw1LevelTriggered | pic::kIcw1NeedsIcw4);  // cascaded
    EXPECT_EQ(pic.init(), Pic8259::Init::kAwaitIcw2);
    pic.WriteData(0x08);
    EXPECT_EQ(pic.init(), Pic8259::Init::kAwaitIcw3);
    pic.WriteData(0x00);
    EXPECT_EQ(pic.init(), Pic8259::Init::kAwaitIcw4);
    pic.WriteData(pic::kIcw4SpecialFullyNested);  // and 8080 mode
    EXPECT_EQ(pic.init(), Pic8259::Init::kReady);
  }
  EXPECT_EQ(sunk.size(), 4u);
  EXPECT_EQ(notes.all(), sunk);
  for (const std::string& text : sunk) EXPECT_TRUE(text.starts_with("interrupt controller: "));
}

TEST(Pit8253, ProgrammingItDoesNotModelIsNoted) {
  VirtualClock clock;
  Notes notes;
  Pit8253 pit(clock);
  pit.SetNotes(&notes);
  pit.WriteControl(0x35);  // channel 0, low/high, mode 2, BCD
  pit.WriteControl(0x32);  // mode 1
  pit.WriteControl(0xC2);  // read-back
  // Repeats the first write, so the count stays at three; its mode bits select mode 2 again.
  pit.WriteControl(0x35);
  EXPECT_EQ(notes.all().size(), 3u);
  EXPECT_EQ(pit.mode(0), Pit8253::kModeRateGenerator);
}

TEST(Notes, TheMachineSaysEachOnceAndTheSinkGetsEarlierOnes) {
  Notes notes;
  notes.Note("a");
  notes.Note("a");
  std::vector<std::string> sunk;
  // Setting the sink hands over the "a" noted before; the later "a" is a repeat and is dropped.
  notes.SetSink([&](const std::string& text) { sunk.push_back(text); });
  notes.Note("b");
  notes.Note("a");
  EXPECT_EQ(sunk, (std::vector<std::string>{"a", "b"}));
}

TEST(Pit8253, ChannelZeroRunsAtTheBiosRate) {
  VirtualClock clock;
  Pit8253 pit(clock);
  int edges = 0;
  pit.SetChannel0Listener([&] { ++edges; });
  pit.WriteControl(0x36);
  // A count of 0 stands for 65536, the longest period.
  pit.WriteCounter(0, 0);
  pit.WriteCounter(0, 0);
  clock.Advance(TicksFromSeconds(10));
  // A single call has to deliver all edges of the ten seconds: 11931820 / 65536 = 182.06.
  pit.Service(clock.now());
  EXPECT_EQ(edges, 182);  // 1193182 / 65536 = 18.2 Hz
  EXPECT_EQ(pit.Divisor(0), 0x10000u);
}

TEST(Pit8253, LatchedCountDecreasesWithTime) {
  VirtualClock clock;
  Pit8253 pit(clock);
  pit.WriteControl(0x34);  // channel 0, low/high, mode 2
  pit.WriteCounter(0, 0x00);
  pit.WriteCounter(0, 0x10);  // 1000h
  clock.Advance(0x100);
  // Latching freezes 1000h - 100h = F00h, so the two reads, low byte first, belong to one moment.
  pit.WriteControl(0x00);  // latch channel 0
  const uint8_t low = pit.ReadCounter(0);
  const uint8_t high = pit.ReadCounter(0);
  EXPECT_EQ((high << 8) | low, 0x0F00);
}

TEST(KeyboardController, BytesArriveOneAtATimeAfterEachIsTaken) {
  VirtualClock clock;
  KeyboardController kbc(clock);
  int irqs = 0;
  kbc.SetIrqListener([&] { ++irqs; });
  kbc.Enqueue(0x1E);
  // 9Eh is 1Eh with bit 7 set, the release of the same key.
  kbc.Enqueue(0x9E);
  kbc.Service(clock.now());
  EXPECT_EQ(irqs, 0);  // a byte takes time to arrive
  // NextEvent names the time at which the byte arrives; Service must follow, since moving the
  // clock does not raise the interrupt.
  clock.AdvanceTo(kbc.NextEvent());
  kbc.Service(clock.now());
  EXPECT_EQ(irqs, 1);
  EXPECT_EQ(kbc.ReadStatus() & KeyboardController::kStatusOutputFull, 1);
  // Until it is read, the next byte waits however long.
  clock.Advance(TicksFromSeconds(1));
  kbc.Service(clock.now());
  EXPECT_EQ(irqs, 1);
  EXPECT_EQ(kbc.ReadData(), 0x1E);
  EXPECT_EQ(kbc.ReadData(), 0x1E);  // the byte stays readable
  clock.AdvanceTo(kbc.NextEvent());
  kbc.Service(clock.now());
  EXPECT_EQ(irqs, 2);
  kbc.Acknowledge();
  EXPECT_EQ(kbc.ReadData(), 0x9E);
  EXPECT_TRUE(kbc.idle());
}

TEST(Speaker, TimerTwoToneIsLoggedWithFrequencyAndTimes) {
  testing::BiosMachine pc;
  Cpu& cpu = pc.m.cpu();
  // 1193182 / 2711 = 440.13 Hz, within the 0.2 allowed below. The value is A97h, sent as 97h and
  // then 0Ah.
  const uint16_t divisor = 2711;  // 440 Hz
  cpu.Out(port::kPitControl, 0xB6);
  cpu.Out(port::kPitCounter2, divisor & 0xFF);
  cpu.Out(port::kPitCounter2, divisor >> 8);
  const PitTicks start = pc.m.now();
  // Bit 0 opens the gate of timer 2 and bit 1 passes its output to the speaker. Reading the port
  // first keeps its other bits.
  cpu.Out(port::kSystemControl, cpu.In(port::kSystemControl) | 0x03);
  pc.RunFor(TicksFromMilliseconds(100));
  const PitTicks stop = pc.m.now();
  cpu.Out(port::kSystemControl, cpu.In(port::kSystemControl) & 0xFC);
  // Data bit without the gate sounds nothing.
  cpu.Out(port::kSystemControl, 0x02);

  const auto& log = pc.m.speaker().log();
  // Switching off closes the entry, and the last write must not open a second one.
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].kind, SoundKind::kTone);
  EXPECT_NEAR(log[0].hz, 440.0, 0.2);
  EXPECT_NEAR(static_cast<double>(log[0].start), static_cast<double>(start), 5);
  ASSERT_TRUE(log[0].stop.has_value());
  EXPECT_NEAR(static_cast<double>(*log[0].stop), static_cast<double>(stop), 5);
}

TEST(SystemControlPort, RefreshBitToggles) {
  testing::BiosMachine pc;
  Cpu& cpu = pc.m.cpu();
  bool seen[2] = {false, false};
  // Nothing but the port reads themselves happens between samples, yet bit 4 must show both values
  // within 50 of them.
  for (int i = 0; i < 50; ++i) seen[(cpu.In(port::kSystemControl) >> 4) & 1] = true;
  EXPECT_TRUE(seen[0] && seen[1]);
}

}  // namespace
}  // namespace pc
