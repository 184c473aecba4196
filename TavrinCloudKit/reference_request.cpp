#include "TavrinCloudKit/reference_request.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "bookmark/bookmark.h"
#include "system/descriptor.h"
#include "text/base64.h"

namespace tavrin::bridge {
namespace {

namespace bm = tavrin::platform::bookmark;

// A failure of this request; its text is the reply's "error".
class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void system_failure() { throw Failure(std::strerror(errno)); }

std::string required(const nlohmann::json& request, const char* key, const char* missing) {
  const auto it = request.find(key);
  if (it == request.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) throw Failure(missing);
  return it->get<std::string>();
}

using tavrin::system::Descriptor;

// The file's bytes, refused unless it is a regular file within the limit. The file is opened
// without following links and checked to be the bookmarked one, so nothing swapped in between
// resolving and reading is read.
std::string read_bookmarked(const bm::FileIdentity& file) {
  static const char* const too_large = "Reference file exceeds 25 MB";
  struct stat info{};
  if (::lstat(file.path.c_str(), &info) != 0) system_failure();
  if (!S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) > kReferenceFileLimit) throw Failure(too_large);
  const Descriptor fd(::open(file.path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) system_failure();
  if (::fstat(fd.get(), &info) != 0) system_failure();
  if (!bm::same_file(file, bm::status_of(fd.get()))) throw Failure(bm::replaced_error);
  // At most one byte past the limit, so a file that grew after the check is still refused.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(info.st_size) + 1);
  char chunk[65536];
  while (bytes.size() <= kReferenceFileLimit) {
    const auto wanted = std::min(sizeof chunk, static_cast<std::size_t>(kReferenceFileLimit + 1 - bytes.size()));
    const auto n = ::read(fd.get(), chunk, wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) system_failure();
    if (n == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(n));
  }
  if (bytes.size() > kReferenceFileLimit) throw Failure(too_large);
  return bytes;
}

std::string perform(std::string_view text, const BookmarkSecret& secret) {
  auto request = nlohmann::json::parse(text);
  if (!request.is_object()) request = nlohmann::json::object();
  const auto operation = required(request, "operation", "Missing operation");
  if (operation == "bookmark") {
    const auto path = required(request, "path", "Missing path");
    return "bookmark:" + text::base64_encode(bm::create(path, secret()));
  }
  if (operation == "read") {
    const auto encoded = required(request, "bookmark", "Missing bookmark");
    const auto data = text::base64_decode(encoded);
    if (!data) throw Failure("Invalid bookmark");
    return text::base64_encode(read_bookmarked(bm::resolve(*data, secret())));
  }
  throw Failure("Unsupported reference operation");
}

}  // namespace

std::string reference_request(std::string_view request, const BookmarkSecret& secret) {
  nlohmann::ordered_json reply;
  try {
    auto data = perform(request, secret);
    reply = {{"ok", true}, {"data", std::move(data)}};
  } catch (const std::exception& failure) {
    // Bridge failures, platform failures and the JSON reader's description alike.
    reply = {{"ok", false}, {"error", failure.what()}};
  }
  return reply.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tavrin::bridge
