// GRAPH [mode]: a picture in a graphics mode. Without a mode it takes the adapter's best
// one (CGA 04h, MCGA 13h, EGA 10h, monochrome EGA 0Fh, VGA 12h); a mode in hexadecimal
// ("GRAPH 13") chooses another. It draws a frame, its diagonals and bands of colour
// straight into video memory, waits for a key with INT 16h 00h and sets the text mode
// that was there before. The monochrome adapter has no graphics mode: exit code 1.
#include <string>
#include <vector>

#include "pc/bios/bios_data_area.h"
#include "pc/memory.h"
#include "pc/shell/display.h"
#include "pc/shell/programs/program_support.h"
#include "pc/shell/programs/z_programs.h"

namespace pc::shell {

namespace {

constexpr uint8_t kReadKey = 0x00;
constexpr uint8_t kFailed = 1;
constexpr uint32_t kLargestMode = 0xFF;

enum class Layout : uint8_t { kCgaBanks, kPlanes, kLinear };

struct GraphicsMode {
  uint8_t mode;
  Layout layout;
  int width;
  int height;
  int bits_per_dot;  // of the bytes the program writes (the first plane of a planar mode)
  uint16_t segment;
};

constexpr GraphicsMode kGraphicsModes[] = {
    {0x04, Layout::kCgaBanks, 320, 200, 2, 0xB800}, {0x05, Layout::kCgaBanks, 320, 200, 2, 0xB800},
    {0x06, Layout::kCgaBanks, 640, 200, 1, 0xB800}, {0x0D, Layout::kPlanes, 320, 200, 1, 0xA000},
    {0x0E, Layout::kPlanes, 640, 200, 1, 0xA000},   {0x0F, Layout::kPlanes, 640, 350, 1, 0xA000},
    {0x10, Layout::kPlanes, 640, 350, 1, 0xA000},   {0x11, Layout::kPlanes, 640, 480, 1, 0xA000},
    {0x12, Layout::kPlanes, 640, 480, 1, 0xA000},   {0x13, Layout::kLinear, 320, 200, 8, 0xA000},
};

// The CGA keeps even scan lines in the first bank and odd ones 2000h further on.
constexpr uint16_t kCgaOddBank = 0x2000;

const GraphicsMode* FindGraphicsMode(uint8_t mode) {
  for (const GraphicsMode& g : kGraphicsModes) {
    if (g.mode == mode) return &g;
  }
  return nullptr;
}

// The graphics mode each adapter shows best; the monochrome adapter has none.
constexpr struct {
  DisplayKind kind;
  uint8_t mode;
} kBestModes[] = {
    {DisplayKind::kCga, 0x04},     {DisplayKind::kMcga, 0x13}, {DisplayKind::kEgaColor, 0x10},
    {DisplayKind::kEgaMono, 0x0F}, {DisplayKind::kVga, 0x12},
};
constexpr uint8_t kNoGraphicsMode = 0x00;

uint8_t BestMode(DisplayKind kind) {
  for (const auto& best : kBestModes) {
    if (best.kind == kind) return best.mode;
  }
  return kNoGraphicsMode;
}

// A picture built in host memory, then copied into video memory in one go.
class Picture {
 public:
  explicit Picture(const GraphicsMode& g) : g_(g), bytes_(BytesFor(g), 0) {}

  void Dot(int x, int y, uint8_t colour) {
    if (x < 0 || y < 0 || x >= g_.width || y >= g_.height) return;
    const int dots_per_byte = 8 / g_.bits_per_dot;
    const int line_bytes = g_.width / dots_per_byte;
    size_t at = 0;
    if (g_.layout == Layout::kCgaBanks) {
      at = (y & 1) * kCgaOddBank + static_cast<size_t>(y / 2) * line_bytes;
    } else {
      at = static_cast<size_t>(y) * line_bytes;
    }
    at += static_cast<size_t>(x / dots_per_byte);
    const int shift = (dots_per_byte - 1 - x % dots_per_byte) * g_.bits_per_dot;
    const uint8_t mask = static_cast<uint8_t>(((1u << g_.bits_per_dot) - 1u) << shift);
    bytes_[at] = static_cast<uint8_t>((bytes_[at] & ~mask) | ((colour << shift) & mask));
  }

  void Draw() {
    const int w = g_.width;
    const int h = g_.height;
    const uint8_t top = static_cast<uint8_t>((1u << g_.bits_per_dot) - 1u);
    for (int x = 0; x < w; ++x) {
      Dot(x, 0, top);
      Dot(x, h - 1, top);
    }
    for (int y = 0; y < h; ++y) {
      Dot(0, y, top);
      Dot(w - 1, y, top);
    }
    for (int i = 0; i < w; ++i) {
      const int y = i * h / w;
      Dot(i, y, top);
      Dot(w - 1 - i, y, top);
    }
    // Bands of every colour across the middle.
    const int colours = 1 << g_.bits_per_dot;
    for (int y = h * 2 / 5; y < h * 3 / 5; ++y) {
      for (int x = w / 8; x < w * 7 / 8; ++x) {
        Dot(x, y, static_cast<uint8_t>((x - w / 8) * colours / (w * 3 / 4)));
      }
    }
  }

  const std::vector<uint8_t>& bytes() const { return bytes_; }

 private:
  static size_t BytesFor(const GraphicsMode& g) {
    const size_t line_bytes = static_cast<size_t>(g.width) * g.bits_per_dot / 8;
    if (g.layout == Layout::kCgaBanks) return kCgaOddBank + line_bytes * g.height / 2;
    return line_bytes * g.height;
  }

  GraphicsMode g_;
  std::vector<uint8_t> bytes_;
};

void Graph(dos::Process& p) {
  DosClient dos = ClientFor(p);
  const auto args = UpperArguments(p);
  const DisplayKind kind = DetectDisplay(dos);
  uint8_t mode = BestMode(kind);
  if (!args.empty()) {
    const std::string hex = args[0].back() == 'H' ? args[0] : args[0] + "H";
    const auto asked = ParseNumber(hex, kLargestMode);
    if (!asked) {
      dos.PrintLine("Invalid parameter - " + args[0]);
      ExitProgram(dos, kFailed);
    }
    mode = static_cast<uint8_t>(*asked);
  }
  const GraphicsMode* g = FindGraphicsMode(mode);
  if (g == nullptr || !DisplayHasMode(kind, mode)) {
    dos.PrintLine("No such graphics mode on the " + std::string(DisplayName(kind)) + " display");
    ExitProgram(dos, kFailed);
  }
  const VideoState before = ReadVideoState(dos);
  SetVideoMode(dos, mode);
  Picture picture(*g);
  picture.Draw();
  dos.memory().WriteBlock(FarPtr(g->segment, 0), picture.bytes());
  dos.r().set_ah(kReadKey);
  dos.Int(vec::kKeyboard);
  const bool mono = kind == DisplayKind::kMonochrome || kind == DisplayKind::kEgaMono;
  SetVideoMode(dos,
               IsTextMode(before.mode) ? before.mode : (mono ? kMonoTextMode : kColorTextMode));
}

}  // namespace

dos::ProgramInfo GraphProgram() {
  return MakeZProgram("GRAPH.COM", Graph);
}

}  // namespace pc::shell
