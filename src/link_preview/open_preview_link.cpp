#include "link_preview/link_preview.h"
#include "link_preview/url_rule.h"
#include "shell/invocation.h"

namespace tavrin::link_preview {

nlohmann::json open_preview_link(const std::string& url, const LinkOpener& open) {
  const auto parsed = parse_allowed(url);
  if (!parsed) throw shell::CommandError("invalid_url");
  if (open(parsed->href())) throw shell::CommandError("open_failed");
  return nullptr;
}

}  // namespace tavrin::link_preview
