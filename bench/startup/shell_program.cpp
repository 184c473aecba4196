// The shell exactly as the program assembles it, plus one command through which the benchmark page
// reports its times; prints "<first script ms> <first paint ms>" and ends.

#include "frame/startup.h"

#include <cstdio>

int main() {
  tavrin::frame::LaunchOptions options;
  options.extra_commands.push_back({"bench_report", tavrin::frame::Runs::main_thread, [](const tavrin::frame::CommandCall& c) {
                                      std::printf("%s %s\n", c.text("script").c_str(), c.text("paint").c_str());
                                      std::fflush(stdout);
                                      c.app().exit(0);
                                      return nlohmann::json(nullptr);
                                    }});
  return tavrin::frame::run(tavrin::context::embeddedAssetTable(), options);
}
