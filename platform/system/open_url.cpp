#include "system/open_url.h"

#include <glib.h>

#include <cstdlib>
#include <fstream>
#include <memory>

namespace tavrin::system {

std::optional<std::string> open_url(const std::string& url) {
#if TAVRIN_TEST_BUILD
  // Test seam: with TAVRIN_TEST_OPEN_URL_LOG set, URLs are appended to that file instead of opened.
  if (const char* log = std::getenv("TAVRIN_TEST_OPEN_URL_LOG"); log && *log) {
    std::ofstream(log, std::ios::app) << url << '\n';
    return std::nullopt;
  }
#endif
  const char* opener = "xdg-open";
#if TAVRIN_TEST_BUILD
  if (const char* other = std::getenv("TAVRIN_TEST_URL_OPENER"); other && *other) opener = other;
#endif
  gchar* argv[] = {const_cast<gchar*>(opener), const_cast<gchar*>(url.c_str()), nullptr};
  GError* error = nullptr;
  // Without G_SPAWN_DO_NOT_REAP_CHILD GLib reaps the child itself; nobody waits for it.
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &error)) {
    std::unique_ptr<GError, decltype(&g_error_free)> owned(error, g_error_free);
    return std::string(owned->message);
  }
  return std::nullopt;
}

}  // namespace tavrin::system
