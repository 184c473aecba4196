#pragma once
// A reply that remembers its one answer, for calling the dispatcher without a page.

#include "shell/invocation.h"

#include <optional>

namespace tavrin::frame::testing {

struct RecordingReply : shell::Responder {
  std::optional<nlohmann::json> result;
  std::optional<std::string> error;
  int answers = 0;
  void resolve(const nlohmann::ordered_json& value) override { ++answers, result = value; }
  void reject(const std::string& text) override { ++answers, error = text; }
};

}  // namespace tavrin::frame::testing
