#pragma once
// The shell side of calling a string function of the bridge module.

#include <nlohmann/json.hpp>

#include <stdexcept>
#include <string>

namespace tavrin::native_bridge {

/// A failure found on the shell side of a bridge call; its text reaches the page as the
/// command's rejection.
class BridgeCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// A string function of the bridge module, the module's free function, and the text a command
/// fails with when the function gives no reply.
struct StringFunction {
  char* (*call)(const char* request);
  void (*release)(char* reply);
  const char* null_reply_text;
};

/// Calls `function` with the request text and answers the parsed reply. Fails (BridgeCallError)
/// with the conversion's text when the request holds a NUL byte, with `null_reply_text` when
/// there is no reply, and with the JSON reader's description when the reply is not JSON. Every
/// reply received is released, also when it cannot be parsed. Blocks for as long as the
/// function does: run it on the blocking pool.
nlohmann::json call_string_function(const StringFunction& function, const std::string& request_text);

}  // namespace tavrin::native_bridge
