// The host's keys end to end: names and characters become scan codes at the keyboard
// controller, the BIOS turns them into key words, and a program reads them with INT 16h.
#include <gtest/gtest.h>

#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/bios/keyboard_flags.h"
#include "pc/driver.h"
#include "pc/keys.h"
#include "tests/bios/keyboard_test_machine.h"

namespace pc {
namespace {

// A machine whose boot program reads keys with one INT 16h function for ever.
class KeyReader {
 public:
  explicit KeyReader(uint8_t function) : driver_(Config(function)) { driver_.PowerOn(); }

  Driver& driver() { return driver_; }
  // Runs until `count` keys have been read in all.
  std::vector<uint16_t> RunUntilRead(size_t count) {
    driver_.RunUntil([&](Machine&) { return words_.size() >= count; }, TicksFromSeconds(5));
    return words_;
  }

 private:
  MachineConfig Config(uint8_t function) {
    MachineConfig config;
    config.boot = [this, function](Machine& m) {
      for (;;) {
        m.regs().ax = static_cast<uint16_t>(function << 8);
        m.cpu().Interrupt(vec::kKeyboard);
        words_.push_back(m.regs().ax);
      }
    };
    return config;
  }

  std::vector<uint16_t> words_;
  Driver driver_;
};

TEST(KeyboardEndToEnd, TypedTextAndChordsReachTheProgram) {
  {
    KeyReader reader(keyboard_fn::kReadEnhancedKey);
    reader.driver().Type("Hi!\r");
    ASSERT_TRUE(reader.driver().Tap("ctrl+tab"));
    ASSERT_TRUE(reader.driver().Tap("up"));
    EXPECT_EQ(reader.RunUntilRead(6),
              (std::vector<uint16_t>{0x2348, 0x1769, 0x0221, 0x1C0D, 0x9400, 0x48E0}));
  }
  {
    // The original read function never sees Ctrl-Tab.
    KeyReader reader(keyboard_fn::kReadKey);
    reader.driver().Type("Hi!\r");
    ASSERT_TRUE(reader.driver().Tap("ctrl+tab"));
    ASSERT_TRUE(reader.driver().Tap("up"));
    EXPECT_EQ(reader.RunUntilRead(5),
              (std::vector<uint16_t>{0x2348, 0x1769, 0x0221, 0x1C0D, 0x4800}));
  }
}

TEST(KeyboardEndToEnd, LineEditorKeysArriveAsItExpectsThem) {
  KeyReader reader(keyboard_fn::kReadKey);
  for (const char* chord : {"home", "end", "left", "right", "ins", "del", "ctrl+left", "ctrl+right",
                            "ctrl+home", "ctrl+end", "backspace", "esc", "enter", "ctrl+break"}) {
    ASSERT_TRUE(reader.driver().Tap(chord)) << chord;
  }
  EXPECT_EQ(reader.RunUntilRead(14),
            (std::vector<uint16_t>{0x4700, 0x4F00, 0x4B00, 0x4D00, 0x5200, 0x5300, 0x7300, 0x7400,
                                   0x7700, 0x7500, 0x0E08, 0x011B, 0x1C0D, 0x0000}));
  EXPECT_FALSE(reader.driver().Tap("nokey"));
}

TEST(KeyboardEndToEnd, EveryCharacterTypedComesBackAsItself) {
  testing::KeyboardMachine pc;
  for (int ch = 0; ch < 256; ++ch) {
    SCOPED_TRACE(HexByte(static_cast<uint8_t>(ch)));
    pc.Send(CodesForCharacter(static_cast<uint8_t>(ch)));
    const auto key = pc.Check(keyboard_fn::kCheckKey);
    ASSERT_TRUE(key) << "no key stored";
    EXPECT_EQ(pc.Read(keyboard_fn::kReadKey) & 0xFF, ch);
    EXPECT_FALSE(pc.Check(keyboard_fn::kCheckEnhancedKey)) << "more than one key";
    EXPECT_EQ(pc.Bda(bda::kShiftFlags), 0) << "a shift key stays down";
  }
}

}  // namespace
}  // namespace pc
