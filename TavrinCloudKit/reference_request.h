#pragma once
// The reference-file bridge: bookmarks of files the shell hands it, and reads through them.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace tavrin::bridge {

/// The largest reference file that is read: 25 MiB.
inline constexpr std::uint64_t kReferenceFileLimit = 26'214'400;

/// The profile's bookmark secret; asked only by requests that make or resolve a bookmark.
using BookmarkSecret = std::function<std::string()>;

/// Performs one request, {"operation": "bookmark", "path"} or {"operation": "read", "bookmark":
/// Base64 without the "bookmark:" prefix}, on the calling thread, and answers the reply text:
/// {"ok": true, "data"} or {"ok": false, "error": message}.
std::string reference_request(std::string_view request, const BookmarkSecret& secret);

}  // namespace tavrin::bridge
