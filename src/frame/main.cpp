// The program: runs the frame with the web build compiled into this executable.

#include "frame/startup.h"

#if TAVRIN_TEST_BUILD
#include <algorithm>
#include <string_view>

// A test build takes one argument: `--automation` lets a WebDriver session drive the main window.
// Every other argument is ignored, as the product ignores them all.
int main(int argc, char** argv) {
  tavrin::frame::LaunchOptions options;
  options.automation = std::any_of(argv + 1, argv + argc, [](const char* arg) { return std::string_view(arg) == "--automation"; });
  return tavrin::frame::run(tavrin::context::embeddedAssetTable(), std::move(options));
}
#else
// The product reads no command-line arguments, so nothing can make it allow automation.
int main() { return tavrin::frame::run(tavrin::context::embeddedAssetTable()); }
#endif
