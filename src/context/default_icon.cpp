#include "tavrin/context/default_icon.h"

namespace tavrin::context {
namespace {

// The icon is drawn at compile time: a rounded ink-blue tile with a pale "T" in its middle.
// Drawing it keeps a 4,096-byte literal out of the source while the pixels still live in the binary.
constexpr bool insideRoundedTile(int x, int y) {
  constexpr int kSize = DefaultIcon::width, kRadius = 7;
  int cx = x < kRadius ? kRadius : (x >= kSize - kRadius ? kSize - 1 - kRadius : x);
  int cy = y < kRadius ? kRadius : (y >= kSize - kRadius ? kSize - 1 - kRadius : y);
  int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= kRadius * kRadius;
}

constexpr bool onLetter(int x, int y) {
  bool bar = y >= 8 && y <= 11 && x >= 8 && x <= 23;
  bool stem = x >= 14 && x <= 17 && y >= 8 && y <= 24;
  return bar || stem;
}

constexpr DefaultIcon draw() {
  DefaultIcon icon{};
  for (int y = 0; y < DefaultIcon::height; ++y) {
    for (int x = 0; x < DefaultIcon::width; ++x) {
      auto* px = &icon.rgba[static_cast<std::size_t>((y * DefaultIcon::width + x) * 4)];
      if (!insideRoundedTile(x, y)) continue;  // transparent corner
      if (onLetter(x, y)) {
        px[0] = 0xF4, px[1] = 0xEF, px[2] = 0xE6;
      } else {
        px[0] = static_cast<std::uint8_t>(0x1E + y), px[1] = static_cast<std::uint8_t>(0x2A + y),
        px[2] = static_cast<std::uint8_t>(0x5C + 2 * y);
      }
      px[3] = 0xFF;
    }
  }
  return icon;
}

constexpr DefaultIcon kIcon = draw();
static_assert(sizeof(kIcon.rgba) == 4096);

}  // namespace

const DefaultIcon& defaultIcon() { return kIcon; }

}  // namespace tavrin::context
