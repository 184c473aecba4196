// One start of a program in the two-program sync test: the shell with the device page as its asset
// table, on the profile of $TAVRIN_DATA_DIR. It tells the page the step of $TAVRIN_ICLOUD_SYNC_STEP
// as device $TAVRIN_ICLOUD_SYNC_DEVICE, writes what the page reports to $TAVRIN_ICLOUD_SYNC_RESULT
// and ends; status 3 when the page does not finish in time.

#include "frame/tests/run_with_watchdog.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "frame/startup.h"
#include "icloud_sync_shell/step_command.h"
#include "shell/main_thread.h"

int main() {
  using namespace tavrin::frame;
  using nlohmann::json;
  using tavrin::icloud_sync::setting;
  const std::string result_file = setting("TAVRIN_ICLOUD_SYNC_RESULT");
  if (result_file.empty()) {
    std::fprintf(stderr, "TAVRIN_ICLOUD_SYNC_RESULT names no file\n");
    return 2;
  }
  tavrin::shell::App* app = nullptr;
  LaunchOptions options;
  options.on_main_window = [&](tavrin::shell::App& a) { app = &a; };
  tavrin::icloud_sync::add_step_command(options);
  options.extra_commands.push_back({"test_icloud_sync_done", Runs::main_thread, [&](const CommandCall& c) {
                                      std::ofstream(result_file) << c.any("results").dump();
                                      tavrin::shell::post_to_main([&] { app->exit(0); });
                                      return json(nullptr);
                                    }});
  const int limit = std::atoi(setting("TAVRIN_ICLOUD_SYNC_SECONDS").c_str());
  return testing::run_with_watchdog(tavrin::context::embeddedAssetTable(), options,
                                    std::chrono::seconds(limit > 0 ? limit : 120));
}
