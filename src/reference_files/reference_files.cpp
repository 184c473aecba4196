#include "reference_files/reference_files.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>

#include "TavrinCloudKit/tavrin_cloudkit.h"
#include "shell/invocation.h"
#include "text/base64.h"

namespace tavrin::reference_files {
namespace {

using shell::CommandError;

[[noreturn]] void system_failure() { throw CommandError(std::strerror(errno)); }

void check_caller(const Caller& caller) {
  if (caller.window != "main") throw CommandError("Reference files are restricted to the main app window");
}

void check_chosen(const Caller& caller, const std::string& path) {
  if (!caller.chosen(path)) throw CommandError("Reference file was not chosen in the file dialog");
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string read_plain(const std::string& path) {
  static const std::string refused = "Reference must be a file smaller than 25 MB";
  struct stat info{};
  if (::stat(path.c_str(), &info) != 0) system_failure();  // follows symbolic links
  if (!S_ISREG(info.st_mode) || std::uintmax_t(info.st_size) > kReferenceFileLimit) throw CommandError(refused);
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) system_failure();
  // At most one byte past the limit, so a file that grew after the check is still refused.
  std::string bytes;
  bytes.reserve(std::size_t(info.st_size) + 1);
  char chunk[65536];
  while (bytes.size() <= kReferenceFileLimit) {
    const auto wanted = std::min(sizeof chunk, std::size_t(kReferenceFileLimit) + 1 - bytes.size());
    const auto n = std::fread(chunk, 1, wanted, file.get());
    if (n == 0) break;
    bytes.append(chunk, n);
  }
  if (std::ferror(file.get())) system_failure();
  if (bytes.size() > kReferenceFileLimit) throw CommandError(refused);
  return bytes;
}

}  // namespace

native_bridge::StringFunction reference_bridge() {
  return {tavrin_reference_request, tavrin_cloudkit_free, "No reference response"};
}

nlohmann::json request_native(const nlohmann::json& request, const native_bridge::StringFunction& bridge) {
  const auto reply = native_bridge::call_string_function(bridge, request.dump());
  if (reply.is_object()) {
    const auto ok = reply.find("ok");
    if (ok != reply.end() && ok->is_boolean() && ok->get<bool>()) return reply.value("data", nlohmann::json(nullptr));
    const auto error = reply.find("error");
    if (error != reply.end() && error->is_string()) throw CommandError(error->get<std::string>());
  }
  throw CommandError("Reference unavailable");
}

nlohmann::json reference_file_bookmark(const Caller& caller, const std::string& path, const ReferenceBridge& bridge) {
  check_caller(caller);
  // An empty path is the bridge's to refuse ("Missing path"); any other must have been chosen.
  if (!path.empty()) check_chosen(caller, path);
  auto data = bridge({{"operation", "bookmark"}, {"path", path}});
  if (!data.is_string()) throw CommandError("Missing bookmark");
  return data;
}

nlohmann::json read_reference_file(const Caller& caller, const std::string& location, const ReferenceBridge& bridge) {
  static constexpr std::string_view prefix = "bookmark:";
  check_caller(caller);
  if (location.starts_with(prefix)) {
    auto data = bridge({{"operation", "read"}, {"bookmark", location.substr(prefix.size())}});
    if (!data.is_string()) throw CommandError("Missing reference file");
    return data;
  }
  check_chosen(caller, location);
  return text::base64_encode(read_plain(location));
}

}  // namespace tavrin::reference_files
