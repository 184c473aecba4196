#include "profile_claim.h"

#include "system/descriptor.h"

#include <glib-unix.h>
#include <glib.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace tavrin::shell {
namespace {

constexpr const char* lock_name = "profile.lock";
constexpr const char* request = "show\n";
constexpr const char* answer = "ok\n";
constexpr auto retry_pause = std::chrono::milliseconds(50);

using tavrin::system::Descriptor;

// The folder's listening address: a name in the abstract socket namespace made from the folder's real
// path, so it needs no file (a killed owner leaves nothing behind) and fits however long the path is.
sockaddr_un address_of(const std::filesystem::path& folder, socklen_t& length) {
  gchar* digest = g_compute_checksum_for_string(G_CHECKSUM_SHA256, folder.c_str(), -1);
  const std::string name = std::string("tavrin-profile-") + digest;
  g_free(digest);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  address.sun_path[0] = '\0';
  std::memcpy(address.sun_path + 1, name.data(), name.size());
  length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return address;
}

// Only a process of this user may ask, or answer: the abstract namespace has no file permissions.
bool same_user(int fd) {
  ucred credentials{};
  socklen_t size = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
}

bool try_lock(int fd) { return ::flock(fd, LOCK_EX | LOCK_NB) == 0; }

enum class Asked { taken, no_listener, dropped, timed_out };

// Hands the request to the program listening at `address` and waits until `deadline` for its answer.
Asked ask_owner(const sockaddr_un& address, socklen_t length, std::chrono::steady_clock::time_point deadline) {
  Descriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!socket) return Asked::no_listener;
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0) return Asked::no_listener;
  if (!same_user(socket.get())) return Asked::no_listener;
  if (::send(socket.get(), request, std::strlen(request), MSG_NOSIGNAL) < 0) return Asked::dropped;
  std::string reply;
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return Asked::timed_out;
    pollfd watched{socket.get(), POLLIN, 0};
    const int ready = ::poll(&watched, 1, int(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return Asked::timed_out;
    char buffer[16];
    const auto read = ::recv(socket.get(), buffer, sizeof buffer, 0);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return Asked::dropped;  // the owner went away without answering
    reply.append(buffer, std::size_t(read));
    if (reply.find('\n') != std::string::npos) return reply == answer ? Asked::taken : Asked::dropped;
  }
}

}  // namespace

struct ProfileClaim::Impl {
  ProfileClaimOutcome outcome = ProfileClaimOutcome::not_answering;
  Descriptor lock;
  Descriptor listener;
  std::function<void()> on_request;
  GSource* accepting = nullptr;
  // One source per start being answered; each owns its connection.
  std::map<GSource*, Descriptor> connections;

  ~Impl() {
    for (auto& [source, connection] : connections) {
      g_source_destroy(source);
      g_source_unref(source);
    }
    if (accepting) {
      g_source_destroy(accepting);
      g_source_unref(accepting);
    }
  }

  static gboolean on_readable(gint fd, GIOCondition, gpointer data);
  static gboolean on_connection(gint fd, GIOCondition, gpointer data);
};

gboolean ProfileClaim::Impl::on_connection(gint fd, GIOCondition, gpointer data) {
  auto& self = *static_cast<Impl*>(data);
  while (true) {
    Descriptor connection(::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
    if (!connection) {
      if (errno == EINTR) continue;
      return G_SOURCE_CONTINUE;  // nothing more waiting (or a start that went away)
    }
    if (!same_user(connection.get())) continue;
    GSource* source = g_unix_fd_source_new(connection.get(), GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR));
    g_source_set_callback(source, G_SOURCE_FUNC(on_readable), &self, nullptr);
    g_source_attach(source, g_source_get_context(self.accepting));
    self.connections.emplace(source, std::move(connection));
  }
}

gboolean ProfileClaim::Impl::on_readable(gint fd, GIOCondition, gpointer data) {
  auto& self = *static_cast<Impl*>(data);
  auto it = self.connections.begin();
  while (it != self.connections.end() && it->second.get() != fd) ++it;
  if (it == self.connections.end()) return G_SOURCE_REMOVE;
  char buffer[16];
  const auto read = ::recv(fd, buffer, sizeof buffer, 0);
  if (read < 0 && (errno == EINTR || errno == EAGAIN)) return G_SOURCE_CONTINUE;
  // A whole request arrives in one piece; anything else is not a start of this program.
  if (read > 0 && std::string(buffer, std::size_t(read)) == request) {
    if (self.on_request) self.on_request();
    ::send(fd, answer, std::strlen(answer), MSG_NOSIGNAL);
  }
  GSource* source = it->first;
  g_source_destroy(source);
  self.connections.erase(it);  // closes the connection
  g_source_unref(source);
  return G_SOURCE_REMOVE;
}

ProfileClaim::ProfileClaim(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
ProfileClaim::ProfileClaim(ProfileClaim&&) noexcept = default;
ProfileClaim& ProfileClaim::operator=(ProfileClaim&&) noexcept = default;
ProfileClaim::~ProfileClaim() = default;

ProfileClaimOutcome ProfileClaim::outcome() const { return impl_->outcome; }

ProfileClaim ProfileClaim::claim(const std::filesystem::path& data_dir, std::chrono::milliseconds patience) {
  std::error_code error;
  std::filesystem::create_directories(data_dir, error);
  if (error) throw std::runtime_error("cannot create " + data_dir.string() + ": " + error.message());
  const auto folder = std::filesystem::canonical(data_dir, error);
  if (error) throw std::runtime_error("cannot find " + data_dir.string() + ": " + error.message());
  auto impl = std::make_unique<Impl>();
  const auto lock_path = folder / lock_name;
  impl->lock = Descriptor(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
  if (!impl->lock) throw std::runtime_error("cannot open " + lock_path.string() + ": " + std::strerror(errno));
  socklen_t length = 0;
  const auto address = address_of(folder, length);

  const auto deadline = std::chrono::steady_clock::now() + patience;
  while (!try_lock(impl->lock.get())) {
    // The holder may be starting and not listen yet, or end meanwhile and let go of the lock.
    const auto asked = ask_owner(address, length, deadline);
    if (asked == Asked::taken) {
      impl->outcome = ProfileClaimOutcome::handed_over;
      return ProfileClaim(std::move(impl));
    }
    if (asked == Asked::timed_out || std::chrono::steady_clock::now() >= deadline) {
      impl->outcome = ProfileClaimOutcome::not_answering;
      return ProfileClaim(std::move(impl));
    }
    std::this_thread::sleep_for(retry_pause);
  }

  impl->outcome = ProfileClaimOutcome::owner;
  impl->listener = Descriptor(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!impl->listener || ::bind(impl->listener.get(), reinterpret_cast<const sockaddr*>(&address), length) != 0 ||
      ::listen(impl->listener.get(), 16) != 0) {
    // The lock alone keeps the library safe; later starts then say that this program does not answer.
    std::fprintf(stderr, "Tavrin cannot take requests of later starts on this profile: %s\n", std::strerror(errno));
    impl->listener.reset();
  }
  return ProfileClaim(std::move(impl));
}

void ProfileClaim::serve(std::function<void()> on_request, GMainContext* context) {
  auto& self = *impl_;
  if (self.outcome != ProfileClaimOutcome::owner || !self.listener || self.accepting) return;
  self.on_request = std::move(on_request);
  self.accepting = g_unix_fd_source_new(self.listener.get(), G_IO_IN);
  g_source_set_callback(self.accepting, G_SOURCE_FUNC(Impl::on_connection), &self, nullptr);
  g_source_attach(self.accepting, context);
}

}  // namespace tavrin::shell
