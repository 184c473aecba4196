#pragma once
// The `reference_file_bookmark` and `read_reference_file` commands: the shell's front of the
// reference-file bridge. Only the main window asks, and only for files the writer chose in the
// shell's open dialog: a path is bookmarked or read when the dialog gave it in this run, and a
// bookmark, which only the shell can make, keeps the file reachable across runs.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <functional>
#include <string>

#include "native_bridge/string_function.h"

namespace tavrin::reference_files {

/// The largest reference file that is read: 25 MiB.
inline constexpr std::uintmax_t kReferenceFileLimit = 26'214'400;

/// The bridge module's reference function with its free function and no-reply text.
native_bridge::StringFunction reference_bridge();

/// Sends `request` to the bridge on the calling thread; answers the reply's "data" (null when
/// absent) when its "ok" is true, else fails with its string "error" or "Reference unavailable".
nlohmann::json request_native(const nlohmann::json& request, const native_bridge::StringFunction& bridge = reference_bridge());

/// One bridge request as the commands make it: request_native, or a recorder in tests.
using ReferenceBridge = std::function<nlohmann::json(const nlohmann::json& request)>;

/// True when the writer chose the file at this path in the shell's open dialog.
using ChosenPath = std::function<bool(const std::string& path)>;

/// The callers the commands answer: the main window; the page is an application page already.
struct Caller {
  std::string window;
  ChosenPath chosen;
};

/// Body of `reference_file_bookmark`: the location "bookmark:" + Base64 of a bookmark of a chosen
/// file. Blocks on the bridge: run it off the main thread.
nlohmann::json reference_file_bookmark(const Caller& caller, const std::string& path, const ReferenceBridge& bridge);

/// Body of `read_reference_file`: the Base64 content of a "bookmark:" location, or of a chosen
/// file's plain path (a regular file of at most 25 MiB). Blocks on the read: run it off the main thread.
nlohmann::json read_reference_file(const Caller& caller, const std::string& location, const ReferenceBridge& bridge);

}  // namespace tavrin::reference_files
