#include "keychain/keychain.h"

#include <stdexcept>

namespace tavrin::keychain {

Status store(Keychain& keychain, const GenericPassword& item, std::string_view data) {
  Status status = keychain.add(item, data);
  if (status == Status::duplicate_item) status = keychain.update(item, data);
  return status;
}

std::optional<std::string> read_text(Keychain& keychain, const GenericPassword& item) {
  std::string data;
  const Status status = keychain.copy(item, data);
  if (status == Status::item_not_found) return std::nullopt;
  if (status != Status::success) throw std::runtime_error("Secure storage unavailable");
  if (!is_valid_utf8(data)) throw std::runtime_error("Invalid secure data");
  return data;
}

void remove_if_present(Keychain& keychain, const GenericPassword& item) {
  const Status status = keychain.remove(item);
  if (status != Status::success && status != Status::item_not_found)
    throw std::runtime_error("Secure storage unavailable");
}

bool is_valid_utf8(std::string_view data) {
  std::size_t i = 0;
  while (i < data.size()) {
    const auto lead = static_cast<unsigned char>(data[i]);
    std::size_t length;
    char32_t min;
    char32_t cp;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      length = 2, min = 0x80, cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
      length = 3, min = 0x800, cp = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
      length = 4, min = 0x10000, cp = lead & 0x07;
    } else {
      return false;
    }
    if (data.size() - i < length) return false;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(data[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (next & 0x3F);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
    i += length;
  }
  return true;
}

}  // namespace tavrin::keychain
