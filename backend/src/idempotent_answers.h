#pragma once
// Answers remembered per idempotency key, so a repeated request gets the first answer again. The
// answers hold live session tokens: a row keeps the key only as a digest and the answer sealed with
// a key derived from the idempotency key, so the stored rows alone give no token away.

#include "database.h"

#include <optional>
#include <string>

namespace tavrin::backend {

/// A remembered answer to a request that carried an idempotency key.
struct RememberedAnswer {
  std::string requestDigest;
  int status = 0;
  std::string body;
};

/// Storage of remembered answers. Callers serialise access (the server holds one lock).
class IdempotentAnswers {
 public:
  /// Creates the table, and seals the answers an older stand-in stored in the clear.
  explicit IdempotentAnswers(Database& db);

  /// The answer remembered for `key` in `scope`, if any.
  std::optional<RememberedAnswer> find(const std::string& scope, const std::string& key);
  /// Remembers `answer` for `key` in `scope`.
  void remember(const std::string& scope, const std::string& key, const RememberedAnswer& answer);

 private:
  Database& db_;
};

}  // namespace tavrin::backend
