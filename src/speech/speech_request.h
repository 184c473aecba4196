#pragma once
// The `speech_request` command: the shell's front of the dictation bridge.

#include <nlohmann/json.hpp>

#include <string>

#include "native_bridge/string_function.h"

namespace tavrin::speech_command {

/// The bridge module's dictation function with its free function and no-reply text.
native_bridge::StringFunction speech_bridge();

/// The command's arguments, all four required.
struct SpeechRequest {
  std::string operation;
  std::string session_id;
  std::string locale;
  bool on_device = false;
};

/// Body of `speech_request`: refuses every window but `main`, an unknown operation, an id or
/// locale over 64 bytes or with a character other than an ASCII letter, digit or "-", an empty
/// id (but for "inspect" and "settings") and an empty locale for "start", all with
/// "invalid_speech_request"; then answers the bridge's reply unchanged ("speech_request_failed"
/// when there is none). Blocks until the bridge answers: run it on the blocking pool.
nlohmann::json speech_request(const std::string& window_label, const SpeechRequest& request,
                              const native_bridge::StringFunction& bridge = speech_bridge());

}  // namespace tavrin::speech_command
