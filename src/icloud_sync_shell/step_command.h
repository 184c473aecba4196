#pragma once
// What both iCloud sync programs (the two-program test's device and the sync benchmark's shell) tell
// the device page: the step of $TAVRIN_ICLOUD_SYNC_STEP, as device $TAVRIN_ICLOUD_SYNC_DEVICE.

#include <cstdlib>
#include <string>

#include "frame/startup.h"

namespace tavrin::icloud_sync {

/// The environment variable `name`, or "" when unset.
inline std::string setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string() : std::string(value);
}

inline void add_step_command(frame::LaunchOptions& options) {
  options.extra_commands.push_back({"test_icloud_sync_step", frame::Runs::main_thread, [](const frame::CommandCall&) {
                                      return nlohmann::json{{"step", setting("TAVRIN_ICLOUD_SYNC_STEP")},
                                                            {"device", setting("TAVRIN_ICLOUD_SYNC_DEVICE")}};
                                    }});
}

}  // namespace tavrin::icloud_sync
