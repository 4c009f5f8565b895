// qview's PNG beside that of Debian's ansilove (-i: bit 7 as a bright background) for
// screens of characters that every font draws alike: blank (00h, 20h, FFh) and the full
// block (DBh). Colours and layout must agree pixel for pixel; the glyph shapes of other
// characters are checked against the font file elsewhere.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "host/fonts/psf_font.h"
#include "host/qview/qview_command.h"
#include "snapshot/snapshot_image.h"

namespace pc::qview {
namespace {

namespace fs = std::filesystem;
using fonts::kDefaultFontPath;

constexpr const char* kAnsilove = "/usr/bin/ansilove";

struct Rgb {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> pixels;  // three bytes each
};

Rgb ReadRgb(const fs::path& path) {
  Rgb out;
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return out;
  image.format = PNG_FORMAT_RGB;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    out.pixels.clear();
    return out;
  }
  out.width = image.width;
  out.height = image.height;
  return out;
}

TEST(QviewAnsilove, ColoursAndLayoutAgreeOnFontNeutralScreens) {
  if (!fs::exists(kAnsilove)) GTEST_SKIP() << "ansilove is not installed";
  if (!fs::exists(kDefaultFontPath)) GTEST_SKIP() << "the console-data package is not installed";
  const fs::path dir = fs::temp_directory_path() / ("qview_ansilove_" + std::to_string(getpid()));
  fs::create_directories(dir);
  constexpr uint8_t kNeutral[] = {0x00, 0x20, 0xDB, 0xFF};
  std::mt19937 random(20240101);
  for (int screen = 0; screen < 3; ++screen) {
    SCOPED_TRACE(screen);
    snapshot::SnapshotImage image{};
    for (size_t cell = 0; cell < image.size() / 2; ++cell) {
      image[cell * 2] = kNeutral[random() % 4];
      // Every attribute appears on the first screen, in order.
      image[cell * 2 + 1] = static_cast<uint8_t>(screen == 0 ? cell : random());
    }
    const fs::path file = dir / "N.KVR";
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()),
               static_cast<std::streamsize>(image.size()));
    const fs::path ours = dir / "ours.png";
    const fs::path theirs = dir / "theirs.png";
    std::ostringstream out, err;
    ASSERT_EQ(RunQviewCommand(std::vector<std::string>{"--ice", "--cell", "8", "--png",
                                                       ours.string(), file.string()},
                              {out, err, false}),
              exit_status::kShown)
        << err.str();
    const std::string command = std::string(kAnsilove) + " -q -t bin -c 80 -i -o '" +
                                theirs.string() + "' '" + file.string() + "' > /dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const Rgb a = ReadRgb(ours);
    const Rgb b = ReadRgb(theirs);
    ASSERT_EQ(a.width, 640u);
    ASSERT_EQ(a.height, 400u);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    int wrong = 0;
    for (uint32_t y = 0; y < a.height && wrong < 5; ++y) {
      for (uint32_t x = 0; x < a.width && wrong < 5; ++x) {
        const size_t at = (size_t{y} * a.width + x) * 3;
        if (!std::equal(a.pixels.begin() + at, a.pixels.begin() + at + 3, b.pixels.begin() + at)) {
          ADD_FAILURE() << "pixel " << x << "," << y << " (cell " << y / 16 << "," << x / 8 << ")";
          ++wrong;
        }
      }
    }
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace pc::qview
