// The shell as the program assembles it, with the store benchmark page as its asset table and one
// command through which the page reports; prints the page's timings as one JSON line and ends.

#include "frame/startup.h"

#include <cstdio>

int main() {
  tavrin::frame::LaunchOptions options;
  options.extra_commands.push_back({"bench_store_report", tavrin::frame::Runs::main_thread, [](const tavrin::frame::CommandCall& c) {
                                      std::printf("%s\n", c.any("timings").dump().c_str());
                                      std::fflush(stdout);
                                      c.app().exit(0);
                                      return nlohmann::json(nullptr);
                                    }});
  return tavrin::frame::run(tavrin::context::embeddedAssetTable(), options);
}
