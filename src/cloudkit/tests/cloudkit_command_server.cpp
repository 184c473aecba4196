// Test helper: serves the `cloudkit_request` command body over standard input and output, one JSON
// line per call, so the web client's tests in Node reach the emulated CloudKit database through the
// real command, bridge and record coding. A line is one of
//   {"window": label, "request": any}   -> {"result": envelope} or {"error": text} (a rejected command)
//   {"environment": {name: text|null}}  -> sets or clears TAVRIN_CLOUDKIT_* and TAVRIN_CODESIGN settings
//   {"resetChangeHistory": container}  -> expires every change token handed out so far
// and each is answered by one line, in order.

#include <nlohmann/json.hpp>
#include <stdlib.h>

#include <exception>
#include <iostream>
#include <string>

#include "cloudkit/cloudkit_request.h"
#include "cloudkit/container.h"

namespace {

using nlohmann::json;

bool is_test_setting(const std::string& name) {
  return name.rfind("TAVRIN_CLOUDKIT_", 0) == 0 || name == "TAVRIN_CODESIGN";
}

json answer(const json& line) {
  if (line.contains("request")) {
    try {
      return {{"result", tavrin::cloudkit_command::cloudkit_request(line.value("window", ""), line["request"])}};
    } catch (const std::exception& error) {
      return {{"error", error.what()}};
    }
  }
  if (line.contains("environment")) {
    for (const auto& [name, value] : line["environment"].items()) {
      if (!is_test_setting(name)) return {{"error", "Not a CloudKit test setting: " + name}};
      if (value.is_string()) setenv(name.c_str(), value.get<std::string>().c_str(), 1);
      else unsetenv(name.c_str());
    }
    return {{"result", nullptr}};
  }
  if (line.contains("resetChangeHistory")) {
    tavrin::platform::cloudkit::Container(line["resetChangeHistory"].get<std::string>()).private_database().reset_change_history();
    return {{"result", nullptr}};
  }
  return {{"error", "Unknown line"}};
}

}  // namespace

int main() {
  std::ios::sync_with_stdio(false);
  std::string text;
  while (std::getline(std::cin, text)) {
    json reply;
    try {
      reply = answer(json::parse(text));
    } catch (const std::exception& error) {
      reply = {{"error", error.what()}};
    }
    std::cout << reply.dump() << '\n' << std::flush;
  }
  return 0;
}
