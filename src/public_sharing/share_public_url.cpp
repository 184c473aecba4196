#include "public_sharing/share_public_url.h"

#include <future>
#include <memory>

#include "TavrinCloudKit/tavrin_cloudkit.h"
#include "native_bridge/string_function.h"
#include "shell/main_thread.h"
#include "url/url.h"

namespace tavrin::public_sharing {
namespace {

constexpr std::size_t kMaxUrlBytes = 4096;

bool acceptable(const std::string& text) {
  try {
    const url::Url parsed = url::parse_url(text);
    return parsed.scheme == "https" && !parsed.host.empty() && parsed.username.empty() && parsed.password.empty();
  } catch (const url::UrlParseError&) {
    return false;
  }
}

}  // namespace

MainThreadScheduler shell_main_thread() {
  return [](std::function<void()> step) {
    shell::post_to_main(std::move(step));
    return true;
  };
}

ShareFunction share_bridge() { return tavrin_share_public_url; }

bool share_public_url(const std::string& window_label, const std::string& url, const MainThreadScheduler& schedule,
                      const ShareFunction& share) {
  if (window_label != "main" || url.size() > kMaxUrlBytes || !acceptable(url))
    throw native_bridge::BridgeCallError("invalid_share_url");
  // Only the step holds the promise: a step dropped unrun breaks it, and the wait below ends.
  auto answer = std::make_shared<std::promise<bool>>();
  std::future<bool> shown = answer->get_future();
  const bool scheduled = schedule([answer = std::move(answer), url, share] {
    // A C string ends at the first NUL: such a link is not the one the page asked for.
    answer->set_value(url.find('\0') == std::string::npos && share(url.c_str()));
  });
  if (!scheduled) throw native_bridge::BridgeCallError("share_unavailable");
  try {
    return shown.get();
  } catch (const std::future_error&) {
    throw native_bridge::BridgeCallError("share_unavailable");
  }
}

}  // namespace tavrin::public_sharing
