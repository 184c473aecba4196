#pragma once
// A recording of spoken English shipped with pocketsphinx ("go forward ten meters"), 16 kHz mono, and a
// way to hand it to the recogniser as a recorder would have saved it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tavrin::platform::speech::testing {

inline constexpr const char* kSpokenEnglish = "/usr/share/pocketsphinx/test/data/goforward.raw";

/// Wraps raw 16-bit mono samples at `rate` into a WAV file.
inline void write_wav(const std::filesystem::path& raw, const std::filesystem::path& wav, std::uint32_t rate = 16000) {
  std::ifstream in(raw, std::ios::binary);
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream out(wav, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(static_cast<std::uint32_t>(36 + data.size()));
  out << "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(rate);
  u32(rate * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(static_cast<std::uint32_t>(data.size()));
  out << data;
}

}  // namespace tavrin::platform::speech::testing
