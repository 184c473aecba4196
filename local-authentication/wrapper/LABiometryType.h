#pragma once
// The kind of biometry a computer has.

#include <cstdint>

namespace tavrin::local_authentication {

/// The biometry kind; `Unknown` keeps the raw bridge value it was made from.
struct LABiometryType {
  enum class Kind { None, TouchID, FaceID, OpticID, Unknown };
  Kind kind = Kind::None;
  std::int32_t raw = 0;

  /// 0 None, 1 TouchID, 2 FaceID, 4 OpticID; 3 and anything outside 0 to 4 is Unknown.
  static constexpr LABiometryType from_bridge(std::int32_t value) {
    switch (value) {
      case 0: return {Kind::None, value};
      case 1: return {Kind::TouchID, value};
      case 2: return {Kind::FaceID, value};
      case 4: return {Kind::OpticID, value};
      default: return {Kind::Unknown, value};
    }
  }
  friend constexpr bool operator==(const LABiometryType&, const LABiometryType&) = default;
};

}  // namespace tavrin::local_authentication
