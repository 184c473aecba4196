#pragma once
// An owned bridge handle that is released exactly once.

#include <utility>

namespace tavrin::local_authentication {

/// A handle returned by the bridge together with the bridge function that releases it. Moving hands
/// the ownership on; the last owner releases the handle once when it is destroyed.
class OwnedHandle {
 public:
  using Release = void (*)(void*);

  OwnedHandle(void* pointer, Release release) noexcept : pointer_(pointer), release_(release) {}
  OwnedHandle(OwnedHandle&& other) noexcept
      : pointer_(std::exchange(other.pointer_, nullptr)), release_(other.release_) {}
  OwnedHandle& operator=(OwnedHandle&& other) noexcept {
    if (this != &other) {
      reset();
      pointer_ = std::exchange(other.pointer_, nullptr);
      release_ = other.release_;
    }
    return *this;
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;
  ~OwnedHandle() { reset(); }

  void* get() const noexcept { return pointer_; }

 private:
  void reset() noexcept {
    if (pointer_ != nullptr) release_(std::exchange(pointer_, nullptr));
  }

  void* pointer_;
  Release release_;
};

}  // namespace tavrin::local_authentication
