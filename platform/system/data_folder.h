#pragma once
// Where a profile keeps its data.

#include <filesystem>
#include <string>

namespace tavrin::system {

/// The profile's data folder: $TAVRIN_DATA_DIR when set, else $XDG_DATA_HOME/<identifier>
/// (XDG_DATA_HOME defaulting to ~/.local/share).
std::filesystem::path data_folder(const std::string& identifier);

}  // namespace tavrin::system
