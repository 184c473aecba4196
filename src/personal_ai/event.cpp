/*
 * Turns one Event into the JSON object sent on the channel, writing null for an absent status or
 * bytes so that the key is still there.
 */
#include "personal_ai/event.h"

namespace tavrin::personal_ai {

nlohmann::ordered_json Event::to_json() const {
  nlohmann::ordered_json message;
  message["ready"] = ready;
  message["status"] = status ? nlohmann::ordered_json(*status) : nlohmann::ordered_json(nullptr);
  if (bytes) {
    auto& array = message["bytes"] = nlohmann::ordered_json::array();
    // Reserving needs the underlying vector, which get_ref exposes; the JSON type has no reserve
    // of its own.
    array.get_ref<nlohmann::ordered_json::array_t&>().reserve(bytes->size());
    for (std::uint8_t byte : *bytes) array.push_back(byte);
  } else {
    message["bytes"] = nullptr;
  }
  message["done"] = done;
  return message;
}

}  // namespace tavrin::personal_ai
