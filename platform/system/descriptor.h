#pragma once
// One owner for a file descriptor, so every path out of a function closes it once.

#include <unistd.h>

#include <utility>

namespace tavrin::system {

/// Owns a file descriptor (or none, -1) and closes it when dropped or replaced; moves hand it on.
class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(Descriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      reset();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { reset(); }

  /// The descriptor, still owned here.
  int get() const { return fd_; }
  /// Closes the descriptor now, if one is held.
  void reset() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  explicit operator bool() const { return fd_ >= 0; }

 private:
  int fd_ = -1;
};

}  // namespace tavrin::system
