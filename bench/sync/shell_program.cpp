// The shell as the program assembles it, with the sync benchmark page as its asset table: it tells the
// page the step of $TAVRIN_ICLOUD_SYNC_STEP as device $TAVRIN_ICLOUD_SYNC_DEVICE, prints what the page
// reports as one JSON line and ends.

#include "frame/startup.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

}  // namespace

int main() {
  using namespace tavrin::frame;
  using nlohmann::json;
  LaunchOptions options;
  options.extra_commands.push_back({"test_icloud_sync_step", Runs::main_thread, [](const CommandCall&) {
                                      return json{{"step", setting("TAVRIN_ICLOUD_SYNC_STEP")},
                                                  {"device", setting("TAVRIN_ICLOUD_SYNC_DEVICE")}};
                                    }});
  options.extra_commands.push_back({"test_icloud_sync_done", Runs::main_thread, [](const CommandCall& c) {
                                      std::printf("%s\n", c.any("results").dump().c_str());
                                      std::fflush(stdout);
                                      c.app().exit(0);
                                      return json(nullptr);
                                    }});
  return tavrin::frame::run(tavrin::context::embeddedAssetTable(), options);
}
