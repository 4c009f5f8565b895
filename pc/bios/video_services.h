// The video BIOS, INT 10h, for the configured adapter: mode sets (which program the
// adapter and fill the BIOS data area), cursor, pages, scrolling, character output, fonts,
// display combination, EGA information, the VGA's and MCGA's colour table and state. Each adapter
// answers as its own BIOS does; a function that BIOS lacks returns with the registers unchanged.
#pragma once

#include <array>
#include <cstdint>

#include "pc/bios/video_fonts.h"
#include "pc/bios/video_screen_memory.h"
#include "pc/bios/video_state.h"
#include "pc/cpu/native.h"

namespace pc {

class Machine;

namespace video_function {
inline constexpr uint8_t kSetMode = 0x00;
inline constexpr uint8_t kSetCursorShape = 0x01;
inline constexpr uint8_t kSetCursorPosition = 0x02;
inline constexpr uint8_t kGetCursor = 0x03;
inline constexpr uint8_t kLightPen = 0x04;
inline constexpr uint8_t kSelectPage = 0x05;
inline constexpr uint8_t kScrollUp = 0x06;
inline constexpr uint8_t kScrollDown = 0x07;
inline constexpr uint8_t kReadCharAttr = 0x08;
inline constexpr uint8_t kWriteCharAttr = 0x09;
inline constexpr uint8_t kWriteChar = 0x0A;
inline constexpr uint8_t kSetColorPalette = 0x0B;
inline constexpr uint8_t kWriteDot = 0x0C;
inline constexpr uint8_t kReadDot = 0x0D;
inline constexpr uint8_t kTeletype = 0x0E;
inline constexpr uint8_t kGetMode = 0x0F;
inline constexpr uint8_t kPalette = 0x10;
inline constexpr uint8_t kCharacterGenerator = 0x11;
inline constexpr uint8_t kAlternateSelect = 0x12;
inline constexpr uint8_t kWriteString = 0x13;
inline constexpr uint8_t kDisplayCombination = 0x1A;
inline constexpr uint8_t kStateInformation = 0x1B;
inline constexpr uint8_t kSaveRestoreState = 0x1C;
inline constexpr uint8_t kShadowBuffer = 0xFE;  // answered by a multitasker
}  // namespace video_function

class VideoServices {
 public:
  explicit VideoServices(Machine& machine) : m_(machine) {}

  // Binds INT 10h and points the vector at it; writes the adapter's font ROM and points
  // INT 1Fh and 43h at its 8x8 font where the adapter has one.
  void Install(CodeArea& code);
  // The power-on mode: 7 on a monochrome display, 3 otherwise.
  void InitialModeSet();

  // Function 00h, callable by the BIOS itself: AL's mode, bit 7 set keeps video memory.
  void SetMode(uint8_t mode);

 private:
  void VideoCall();  // INT 10h

  // Mode set steps.
  void ProgramAdapter(const video::ModeInfo& info, uint16_t crtc_base);
  void ProgramPlanes(const video::ModeInfo& info);
  void FillDataArea(const video::ModeInfo& info, uint16_t crtc_base, bool keep_memory);
  void ClearMemory(const video::ModeInfo& info);
  uint8_t ReadyVgaFlags();

  // Cursor.
  void SetCursorShape(uint16_t shape);
  void ProgramCursorShape(const video::VideoState& s, uint16_t shape);
  void SetCursorPosition(uint8_t page, uint16_t position);
  void ProgramCursorLocation(const video::VideoState& s, uint16_t position);
  bool EmulatesCursor(const video::VideoState& s);

  void SelectPage(uint8_t page);
  // The page a character call with BH = `page` works on: the graphics modes of one page
  // ignore BH.
  uint8_t GraphicsPage(const video::VideoState& s, uint8_t page) const;
  void Scroll(video::ScrollDirection direction);
  // Writes a character as the teletype does on the page: controls act, others are stored
  // (with `attr` when given) and advance the cursor, wrapping and scrolling.
  void PutChar(const video::VideoState& s, uint8_t page, uint8_t ch, std::optional<uint8_t> attr);
  void Teletype();
  void WriteString();
  void GetMode();

  void SetColorPalette();
  void PaletteFunction();
  void SetBlink(bool on);
  void WriteAttributeRegister(uint8_t index, uint8_t value);
  void CharacterGenerator();
  void SetCharacterHeight(int char_height);
  void FontInformation();
  void AlternateSelect();
  void SelectScanLines();
  void DisplayCombination();

  // The VGA's and MCGA's additions (video_vga_services.cpp).
  void PlaceFunctionalityTables(CodeArea& code);
  uint8_t ReadAttributeRegister(uint8_t index);
  void WriteColor(uint8_t index, uint8_t red, uint8_t green, uint8_t blue);
  std::array<uint8_t, 3> ReadColor(uint8_t index);
  // The colour table a mode set loads (unless 12h BL = 31h turned that off), summed to
  // grays while summing is on.
  void LoadDefaultColors(const video::ModeInfo& info);
  bool SumsToGray();
  // Function 10h's colour table and read-back subfunctions; false for one it lacks.
  bool VgaPaletteFunction();
  void StateInformation();
  // 12h BL = 31h..36h; false for a BL this BIOS leaves to others.
  bool VgaAlternateSelect();

  // Function 1Ch and the parts of its buffer (video_save_state.cpp).
  void SaveRestoreState();
  void SaveHardwareState(FarPtr at);
  void RestoreHardwareState(FarPtr at);
  void SaveBiosDataState(FarPtr at);
  void RestoreBiosDataState(FarPtr at);
  void SaveColorState(FarPtr at);
  void RestoreColorState(FarPtr at);

  Machine& m_;
  video::FontRom fonts_;
  uint8_t active_display_ = video::kDisplayCodeNone;
  uint8_t alternate_display_ = video::kDisplayCodeNone;
  FarPtr vga_functionality_;
  FarPtr mcga_functionality_;
};

}  // namespace pc
