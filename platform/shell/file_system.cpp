// The file-system extension's commands. Bytes travel as standard Base64 text:
//   "plugin:fs|read_file"  {"path"}          -> the file's bytes
//   "plugin:fs|write_file" {"path", "data"}  -> null
// Both refuse paths the user did not pick with "forbidden path: <path>". The work runs on the
// blocking-task pool, so large files never stall the event loop.

#include "app_impl.h"
#include "arguments.h"
#include "text/base64.h"

namespace tavrin::shell {
namespace {

void on_pool(App& app, Invocation&& call, std::function<nlohmann::json(const Invocation&)> body) {
  app.runtime().spawn_blocking([call = std::move(call), body = std::move(body)] {
    try {
      call.reply->resolve(body(call));
    } catch (const std::exception& error) {
      call.reply->reject(error.what());
    }
  });
}

}  // namespace

Builder& Builder::file_system_extension() {
  extensions_["plugin:fs|read_file"] = [](App& app, Invocation&& call) {
    on_pool(app, std::move(call), [&app](const Invocation& call) -> nlohmann::json {
      return text::base64_encode(app.file_scope().read_file(text_arg(call, "path")));
    });
  };
  extensions_["plugin:fs|write_file"] = [](App& app, Invocation&& call) {
    on_pool(app, std::move(call), [&app](const Invocation& call) -> nlohmann::json {
      const auto path = text_arg(call, "path");
      auto bytes = text::base64_decode(text_arg(call, "data"));
      if (!bytes) throw CommandError("invalid args `data` for command `" + call.command + "`: invalid value: expected Base64 text");
      app.file_scope().write_file(path, *bytes);
      return nullptr;
    });
  };
  return *this;
}

}  // namespace tavrin::shell
