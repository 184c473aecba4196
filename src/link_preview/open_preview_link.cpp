#include "link_preview/link_preview.h"
#include "link_preview/url_rule.h"
#include "net/test_route.h"
#include "shell/invocation.h"

namespace tavrin::link_preview {
namespace {

// seam (test builds only, off unless TAVRIN_TEST_ALLOW_LOOPBACK=1): a test's stand-in web site, whose pages
// (the legal pages say) the program opens, is on loopback; previews keep refusing it.
std::optional<url::Url> loopback_stand_in(const std::string& text) {
  if (!net::loopback_allowed_for_tests()) return std::nullopt;
  try {
    auto url = url::parse_url(text);
    if (url.scheme == "https" && url.host == "127.0.0.1" && url.username.empty() && url.password.empty()) return url;
  } catch (const url::UrlParseError&) {
  }
  return std::nullopt;
}

}  // namespace

nlohmann::json open_preview_link(const std::string& url, const LinkOpener& open) {
  auto parsed = parse_allowed(url);
  if (!parsed) parsed = loopback_stand_in(url);
  if (!parsed) throw shell::CommandError("invalid_url");
  if (open(parsed->href())) throw shell::CommandError("open_failed");
  return nullptr;
}

}  // namespace tavrin::link_preview
