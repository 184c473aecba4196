#pragma once
// One program per profile folder: a start claims the folder with a lock that the system lets go when
// the process ends, however it ends. A later start on the same folder hands its request to the program
// that holds it (whose window comes forward) instead of opening the same library a second time.

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>

typedef struct _GMainContext GMainContext;

namespace tavrin::shell {

/// What a start found when it claimed its profile folder.
enum class ProfileClaimOutcome {
  owner,          ///< this process holds the folder and runs on it
  handed_over,    ///< another program holds it and took this start's request
  not_answering,  ///< another program holds it but did not answer within the wait
};

/// A start's claim on its profile folder. The owner keeps it for as long as it runs.
class ProfileClaim {
 public:
  /// Claims `data_dir` (made when missing). When another program holds it, hands it this start's request
  /// and waits at most `patience` for its answer; a holder that ends meanwhile lets this start own the folder.
  /// Throws std::runtime_error when the folder or its lock cannot be made.
  static ProfileClaim claim(const std::filesystem::path& data_dir, std::chrono::milliseconds patience);

  ProfileClaim(ProfileClaim&&) noexcept;
  ProfileClaim& operator=(ProfileClaim&&) noexcept;
  ~ProfileClaim();

  ProfileClaimOutcome outcome() const;

  /// The owner answers later starts' requests on `context`'s loop (the default one when null): `on_request`
  /// runs there for each, then the start is told that it was taken. Later starts that came before this call
  /// wait for it. Does nothing unless this claim is the owner.
  void serve(std::function<void()> on_request, GMainContext* context = nullptr);

 private:
  struct Impl;
  explicit ProfileClaim(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace tavrin::shell
