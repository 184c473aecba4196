#pragma once
// Which library holds each cloud account. A library's replica lives in one cloud account, and an
// account holds one library: the first live library that verifies an account holds it from then on.

#include "database.h"

#include <string>

namespace tavrin::backend {

/// Storage of the cloud bindings. Callers serialise access (the server holds one lock).
class CloudBindings {
 public:
  explicit CloudBindings(Database& db);

  /// Binds the account to `identityId` unless another live library holds it; answers the id of
  /// the library that holds it afterwards. A deleted library's accounts are free again.
  std::string claim(const std::string& provider, const std::string& providerAccountId, const std::string& identityId);

 private:
  Database& db_;
};

}  // namespace tavrin::backend
