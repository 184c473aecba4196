/*
 * Resolves the data folder from the first environment variable that applies, without creating it.
 */
#include "system/data_folder.h"

#include <cstdlib>

namespace tavrin::system {

std::filesystem::path data_folder(const std::string& identifier) {
  // This path is used as it stands; the identifier is not appended.
  if (const char* dir = std::getenv("TAVRIN_DATA_DIR"); dir && *dir) return dir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::filesystem::path(xdg) / identifier;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home ? home : ".") / ".local" / "share" / identifier;
}

}  // namespace tavrin::system
