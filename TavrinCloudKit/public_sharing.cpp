#include "TavrinCloudKit/public_sharing.h"

#include "shell/share_picker.h"
#include "url/url.h"

namespace tavrin::bridge {

bool sharePublicUrl(const std::string& text, const std::function<bool(const std::string&)>& show) {
  try {
    (void)url::parse_url(text);
  } catch (const url::UrlParseError&) {
    return false;
  }
  // The scheme as the caller wrote it: a link in capitals passes the parser but not this check.
  if (!text.starts_with("https:")) return false;
  return show(text);
}

bool tavrinSharePublicUrl(const char* text) {
  if (text == nullptr) return false;
  return sharePublicUrl(text, [](const std::string& url) { return shell::show_share_picker(url); });
}

}  // namespace tavrin::bridge
