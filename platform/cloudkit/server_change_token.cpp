/*
 * Turns a change-feed token into bytes and back. archive() writes the fields in the order in which
 * unarchive() consumes them, and put_text and take_text must stay mirror images, since the latter
 * cuts each field off the front of the view. A leftover or absent byte makes unarchive() return
 * nothing instead of a partial token.
 */
#include "cloudkit/server_change_token.h"

namespace tavrin::platform::cloudkit {
namespace {

// Archive layout: magic "TVCKTOK1", then epoch and zone name each as a 2-byte big-endian length
// and bytes, then the position as 8 bytes big-endian. Nothing may follow.
constexpr std::string_view kMagic = "TVCKTOK1";

void put_text(std::string& out, const std::string& text) {
  out.push_back(static_cast<char>((text.size() >> 8) & 0xFF));
  out.push_back(static_cast<char>(text.size() & 0xFF));
  out += text;
}

bool take_text(std::string_view& in, std::string& text) {
  if (in.size() < 2) return false;
  // Goes through unsigned char so that bytes from 0x80 up are not sign-extended; 0x01 0x02 gives
  // 258.
  const std::size_t length = (static_cast<unsigned char>(in[0]) << 8) | static_cast<unsigned char>(in[1]);
  if (in.size() < 2 + length) return false;
  text.assign(in.substr(2, length));
  in.remove_prefix(2 + length);
  return true;
}

}  // namespace

ServerChangeToken::ServerChangeToken(std::string epoch, std::string zone_name, std::int64_t position)
    : epoch_(std::move(epoch)), zone_name_(std::move(zone_name)), position_(position) {}

std::string ServerChangeToken::archive() const {
  std::string out(kMagic);
  // The length prefix has 16 bits, so text beyond 65535 bytes is cut to keep prefix and bytes in
  // step.
  put_text(out, epoch_.substr(0, 0xFFFF));
  put_text(out, zone_name_.substr(0, 0xFFFF));
  const auto position = static_cast<std::uint64_t>(position_);
  for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<char>((position >> shift) & 0xFF));
  return out;
}

std::optional<ServerChangeToken> ServerChangeToken::unarchive(std::string_view bytes) {
  if (!bytes.starts_with(kMagic)) return std::nullopt;
  bytes.remove_prefix(kMagic.size());
  std::string epoch;
  std::string zone;
  if (!take_text(bytes, epoch) || !take_text(bytes, zone) || bytes.size() != 8) return std::nullopt;
  std::uint64_t position = 0;
  for (char byte : bytes) position = (position << 8) | static_cast<unsigned char>(byte);
  // A set top bit would turn negative in the signed field, so it is refused.
  if (position > static_cast<std::uint64_t>(INT64_MAX)) return std::nullopt;
  return ServerChangeToken(std::move(epoch), std::move(zone), static_cast<std::int64_t>(position));
}

}  // namespace tavrin::platform::cloudkit
