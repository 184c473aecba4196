#include "frame/frame_commands.h"

#include "shell/invocation.h"
#include "system/open_url.h"
#include "text/base64.h"
#include "url/url.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tavrin::frame {
namespace {

using shell::CommandError;
using url::parse_url;
using url::Url;
using url::UrlParseError;

[[noreturn]] void system_failure() { throw CommandError(std::strerror(errno)); }

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string read_plain_reference(const std::string& path) {
  static const std::string refused = "Reference must be a file smaller than 25 MB";
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) system_failure();  // follows symbolic links
  if (!S_ISREG(info.st_mode) || std::uintmax_t(info.st_size) > reference_file_limit) throw CommandError(refused);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) system_failure();
  // Read at most one byte past the limit, so a file that grew after the check is still refused.
  // The buffer grows with what was read: a small file costs a small buffer.
  std::string bytes;
  bytes.reserve(std::size_t(info.st_size) + 1);
  char chunk[65536];
  while (bytes.size() <= reference_file_limit) {
    const auto wanted = std::min(sizeof chunk, std::size_t(reference_file_limit) + 1 - bytes.size());
    const auto n = std::fread(chunk, 1, wanted, file.get());
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  if (std::ferror(file.get())) system_failure();
  if (bytes.size() > reference_file_limit) throw CommandError(refused);
  return bytes;
}

}  // namespace

nlohmann::json toggle_fullscreen(shell::Window& window) {
  window.set_fullscreen(!window.is_fullscreen());
  return nullptr;
}

nlohmann::json focus_writing_webview(shell::Window& window) {
  if (!window.is_focused()) return false;
  window.focus_webview();
  return true;
}

nlohmann::json startup_diagnostic(const std::string&) { return nullptr; }

void check_authorization_url(const SignInProvider& provider, const std::string& url) {
  Url parsed;
  try {
    parsed = parse_url(url);
  } catch (const UrlParseError& error) {
    throw CommandError(error.what());
  }
  const bool accepted = parsed.scheme == "https" && parsed.host == provider.host && parsed.path == provider.path &&
                        !parsed.port && parsed.username.empty() && parsed.password.empty();
  if (!accepted) throw CommandError(std::string(provider.error));
}

nlohmann::json open_authorization_url(const SignInProvider& provider, const std::string& url,
                                      const BrowserOpener& open) {
  check_authorization_url(provider, url);
  open(url);  // the text as the page sent it, not the parsed form
  return nullptr;
}

nlohmann::json open_external_link(const std::string& url, const BrowserOpener& open) {
  static constexpr std::string_view refused = "invalid external link";
  Url parsed;
  try {
    parsed = parse_url(url);
  } catch (const UrlParseError&) {
    throw CommandError(std::string(refused));
  }
  const bool web = parsed.scheme == "http" || parsed.scheme == "https";
  if (!web || parsed.host.empty() || !parsed.username.empty() || !parsed.password.empty())
    throw CommandError(std::string(refused));
  // The parsed form, so the opener never sees white space or a second argument's worth of text.
  open(parsed.href());
  return nullptr;
}

nlohmann::json read_reference_file(const std::string& path, const ReferenceBridge& bridge) {
  static constexpr std::string_view bookmark = "bookmark:";
  if (path.size() >= bookmark.size() && path.starts_with(bookmark)) {
    const auto data = bridge({{"bookmark", path.substr(bookmark.size())}, {"operation", "read"}});
    if (!data.is_string()) throw CommandError("Missing reference file");
    return data;
  }
  return text::base64_encode(read_plain_reference(path));
}

void open_system_browser(const std::string& url) {
  if (auto error = system::open_url(url)) throw CommandError("could not open browser: " + *error);
}

}  // namespace tavrin::frame
