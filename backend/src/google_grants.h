#pragma once
// Google Drive grants: which Google account a library identity connected its Drive with, and the
// short-lived Drive access tokens issued for it. The device keeps no Google refresh token: it renews
// through the backend. Tokens are kept only as SHA-256 digests.

#include "database.h"

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::backend {

/// An issued Drive access token.
struct GoogleAccess {
  std::string accessToken;
  std::int64_t expiresAtMillis = 0;
  std::string accountId;
  std::optional<std::string> email;
};

/// Storage of grants and tokens. Callers serialise access (the server holds one lock).
class GoogleGrants {
 public:
  explicit GoogleGrants(Database& db);

  /// Issues a token for `accountId`; with an identity, that identity's grant becomes this account.
  GoogleAccess connect(const std::optional<std::string>& identityId, const std::string& accountId,
                       const std::optional<std::string>& email);
  /// A new token for the identity's grant; nothing when it has none or the grant was revoked.
  std::optional<GoogleAccess> renew(const std::string& identityId);
  /// Forgets the identity's grant and refuses its tokens from now on.
  void forget(const std::string& identityId);
  /// The account of a token that is neither expired nor refused.
  std::optional<GoogleAccess> check(const std::string& accessToken);
  /// Lets a token expire now; false when unknown.
  bool expire(const std::string& accessToken);
  /// Mints a one-use authorization code of a Google account, as Google's pop-up hands one to the page.
  std::string mintCode(const std::string& accountId, const std::optional<std::string>& email);
  /// Takes a code: the account and e-mail it stands for; nothing when unknown, spent or expired.
  std::optional<std::pair<std::string, std::optional<std::string>>> spendCode(const std::string& code);
  /// Keeps the purpose ("login" or "drive") of a Google browser authorization.
  void setPurpose(const std::string& authorizationId, const std::string& purpose);
  /// The purpose of a Google browser authorization ("login" when unknown).
  std::string purposeOf(const std::string& authorizationId);
  /// Revokes every grant of a Google account, as the writer does in the Google account's settings.
  int revokeAccount(const std::string& accountId);

 private:
  GoogleAccess issue(const std::optional<std::string>& identityId, const std::string& accountId,
                     const std::optional<std::string>& email);
  Database& db_;
};

}  // namespace tavrin::backend
