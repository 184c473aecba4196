#pragma once
// Process start-up: assembling the shell, building the start-up context on its own thread, and
// running the event loop.

#include "frame/dispatcher.h"
#include "tavrin/context/asset_table.h"
#include "tavrin/context/startup_context.h"

#include <functional>
#include <vector>

namespace tavrin::frame {

/// What a program adds to the frame when it runs it (test harnesses and benchmarks add commands
/// and watch the main window; the product adds nothing).
struct LaunchOptions {
  std::vector<CommandRow> extra_commands;
  FrameServices services;
  /// Called on the main thread right after the main window has been opened.
  std::function<void(shell::App&)> on_main_window;
  /// Lets a WebDriver session drive the main window (a test build started with `--automation`);
  /// a product build refuses to run with it.
  bool automation = false;
};

/// Builds the start-up context on a thread with an 8 MiB stack and waits for it. Ends the process
/// with status 101 when the thread cannot be created or building fails inside it.
context::StartupContext build_context_on_thread(context::AssetTable assets);

/// Runs the program with `assets` as its asset table and returns the event loop's exit status.
/// Failures to build or run the shell end the process with status 101.
int run(context::AssetTable assets, LaunchOptions options = {});

}  // namespace tavrin::frame
