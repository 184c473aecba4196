#pragma once
// The opaque position in a zone's change feed that the service hands out.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tavrin::platform::cloudkit {

/// A position in one zone's change feed within one history epoch. Callers keep it only in
/// its archived form; a token from an earlier epoch is refused as expired.
class ServerChangeToken {
 public:
  ServerChangeToken(std::string epoch, std::string zone_name, std::int64_t position);

  /// Bytes that stand for the token outside the process.
  std::string archive() const;
  /// The token read back from `archive()` output; absent for any other bytes.
  static std::optional<ServerChangeToken> unarchive(std::string_view bytes);

  const std::string& epoch() const { return epoch_; }
  const std::string& zone_name() const { return zone_name_; }
  std::int64_t position() const { return position_; }

 private:
  std::string epoch_;
  std::string zone_name_;
  std::int64_t position_;
};

}  // namespace tavrin::platform::cloudkit
