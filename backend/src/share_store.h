#pragma once
// Public shares: what the service keeps of each is its owner, its sealed content (ciphertext only: the
// key never reaches the service), the owner's sealed envelope, a revision counter, an optional preview
// the owner chose to make public, its status and its expiry.

#include "database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavrin::backend {

struct Share {
  std::string id;
  std::string identityId;
  std::string token;
  std::optional<std::string> sourceDocumentId;
  std::optional<std::string> ownerEnvelope;
  std::int64_t revision = 0;
  std::string status;  ///< "reserved", "active" or "revoked" as stored; expiry is judged by the caller
  std::int64_t expiresAtMillis = 0;
  std::optional<std::string> content;
  std::optional<std::string> manifestHash;
  std::optional<std::string> preview;  ///< JSON text of {title, image?}, only when the owner turned it on
};

/// Storage of the shares. Callers serialise access (the server holds one lock).
class ShareStore {
 public:
  explicit ShareStore(Database& db);

  /// Adds a reserved share; false when its token is taken.
  bool reserve(const Share& share);
  std::optional<Share> byId(const std::string& id);
  std::optional<Share> byToken(const std::string& token);
  /// The owner's shares ordered by id, starting after `afterId`, at most `limit`.
  std::vector<Share> owned(const std::string& identityId, const std::string& afterId, int limit);
  void storeContent(const std::string& id, const std::string& content, const std::string& manifestHash);
  void activate(const std::string& id, const std::optional<std::string>& preview);
  /// Replaces the content when the revision is still `expectedRevision`; false otherwise.
  bool revise(const std::string& id, std::int64_t expectedRevision, const std::string& content, const std::string& manifestHash,
              const std::string& ownerEnvelope, const std::optional<std::string>& preview);
  /// Marks the share revoked and forgets its content and preview.
  void revoke(const std::string& id);

 private:
  Database& db_;
};

}  // namespace tavrin::backend
