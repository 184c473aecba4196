// The shell as the program assembles it, with the sync benchmark page as its asset table: it tells the
// page the step of $TAVRIN_ICLOUD_SYNC_STEP as device $TAVRIN_ICLOUD_SYNC_DEVICE, prints what the page
// reports as one JSON line and ends.

#include "frame/startup.h"

#include <cstdio>

#include "icloud_sync_shell/step_command.h"

int main() {
  using namespace tavrin::frame;
  using nlohmann::json;
  LaunchOptions options;
  tavrin::icloud_sync::add_step_command(options);
  options.extra_commands.push_back({"test_icloud_sync_done", Runs::main_thread, [](const CommandCall& c) {
                                      std::printf("%s\n", c.any("results").dump().c_str());
                                      std::fflush(stdout);
                                      c.app().exit(0);
                                      return json(nullptr);
                                    }});
  return tavrin::frame::run(tavrin::context::embeddedAssetTable(), options);
}
