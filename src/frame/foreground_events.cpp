/*
 * Turns each foreground change that the shell reports for a window into a DOM CustomEvent, raised
 * by a script evaluated in that window's page.
 */
#include "frame/foreground_events.h"

#include "shell/foreground.h"

#include <nlohmann/json.hpp>

namespace tavrin::frame {

std::string foreground_event_script(const std::string& state) {
  const nlohmann::json detail = {{"state", state}};
  // dump() quotes and escapes both values, so they stay string literals inside the script.
  return std::string("window.dispatchEvent(new CustomEvent(") + nlohmann::json(foreground_event).dump() +
         ", {detail: " + detail.dump() + "}));";
}

void announce_foreground_changes(shell::Window& window) {
  shell::watch_foreground(window, [](shell::Window& changed, shell::Foreground state) {
    changed.evaluate_script(foreground_event_script(std::string(shell::foreground_name(state))));
  });
}

}  // namespace tavrin::frame
