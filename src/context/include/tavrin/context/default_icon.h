#pragma once
// The default window icon compiled into the executable.

#include <array>
#include <cstdint>

namespace tavrin::context {

/// A 32 x 32 image, 8-bit RGBA, rows top to bottom: 4,096 bytes.
struct DefaultIcon {
  static constexpr int width = 32;
  static constexpr int height = 32;
  std::array<std::uint8_t, 4096> rgba;
};

/// The default window icon handed to the shell.
const DefaultIcon& defaultIcon();

}  // namespace tavrin::context
