#pragma once
// The `share_public_url` command: the shell's front of the share picker for a public link.

#include <functional>
#include <string>

namespace tavrin::public_sharing {

/// Runs `step` on the main thread, or answers false when it cannot be scheduled.
using MainThreadScheduler = std::function<bool(std::function<void()> step)>;
/// The bridge's share function (main thread only).
using ShareFunction = std::function<bool(const char* url)>;

/// The main thread of the shell, and the bridge module's share function.
MainThreadScheduler shell_main_thread();
ShareFunction share_bridge();

/// Body of `share_public_url`: refuses other windows than `main`, links over 4,096 bytes and links
/// that are not https with a host and without user information ("invalid_share_url"); then hands
/// the link as received to the bridge on the main thread and waits for its answer ("share_unavailable"
/// when the main thread cannot be reached or gives none). Blocks: run it on the blocking pool.
bool share_public_url(const std::string& window_label, const std::string& url,
                      const MainThreadScheduler& schedule = shell_main_thread(),
                      const ShareFunction& share = share_bridge());

}  // namespace tavrin::public_sharing
