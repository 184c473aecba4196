#pragma once
// Accounts: sign-in methods (an issuer and a subject) attached to library identities, the one-use
// challenges whose nonce binds a sign-in, the browser authorizations that produce a sign-in proof,
// and those proofs. Secrets (proofs, recovery tokens) are kept only as SHA-256 digests.

#include "database.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tavrin::backend {

/// The issuer of Apple sign-ins, as the account's identities name it.
inline constexpr const char* kAppleIssuer = "https://appleid.apple.com";
/// The issuer of Google sign-ins.
inline constexpr const char* kGoogleIssuer = "https://accounts.google.com";

/// A verified proof: which sign-in it stands for, and the nonce hash it was issued for.
struct AccountProof {
  std::string issuer;
  std::string subject;
  std::string nonceHash;
};

/// A browser authorization as stored.
struct Authorization {
  std::string id;
  std::string issuer;
  std::optional<std::string> identityId;      ///< the device identity that started it (normal path)
  std::optional<std::string> recoveryDigest;  ///< digest of the recovery token (recovery path)
  std::string status;                         ///< "pending", "complete", "failed"
  std::string nonceHash;                      ///< the nonce hash it was started for ("" when none)
  std::optional<std::string> proof;           ///< the proof, once complete
  std::int64_t expiresAtMillis = 0;
};

/// Storage of the account endpoints. Callers serialise access (the server holds one lock).
class AccountStore {
 public:
  explicit AccountStore(Database& db);

  /// The identity that holds the sign-in `issuer`/`subject`, if any (deleted identities hold nothing).
  std::optional<std::string> identityFor(const std::string& issuer, const std::string& subject);
  /// Attaches the sign-in to `identityId`.
  void attach(const std::string& identityId, const std::string& issuer, const std::string& subject);
  /// The sign-in methods of `identityId`: [{"issuer", "subject"}], empty when it has none.
  nlohmann::json identitiesOf(const std::string& identityId);

  /// Creates a challenge for `deviceId` (and the device identity when the caller sent its session).
  nlohmann::ordered_json createChallenge(const std::string& deviceId, const std::optional<std::string>& identityId);
  /// Takes the challenge for one sign-in: its nonce and device identity; nothing when unknown, spent or expired.
  std::optional<std::pair<std::string, std::optional<std::string>>> spendChallenge(const std::string& challengeId);

  /// Starts a browser authorization for `nonceHash`; with `recoveryToken` it runs on the recovery path.
  Authorization startAuthorization(const std::string& issuer, const std::string& nonceHash,
                                   const std::optional<std::string>& identityId,
                                   const std::optional<std::string>& recoveryToken);
  std::optional<Authorization> authorization(const std::string& id);
  void deleteAuthorization(const std::string& id);
  /// Completes the newest pending authorization of `issuer` (or the one named `id`) for `subject`,
  /// minting a proof bound to its nonce hash; answers its id, or nothing when none is pending.
  std::optional<std::string> completeAuthorization(const std::string& issuer, const std::optional<std::string>& id,
                                                   const std::string& subject, bool failed);
  /// The newest pending authorization of `issuer` (or the one named `id`): its id, nonce hash and identity.
  std::optional<Authorization> pendingAuthorization(const std::string& issuer, const std::optional<std::string>& id);
  /// Marks a pending authorization failed.
  void failAuthorization(const std::string& id);
  /// Marks a pending authorization complete with `result` (a proof, or the JSON text of a Drive access).
  void finishAuthorization(const std::string& id, const std::string& result);
  /// Mints a one-use proof of the sign-in `issuer`/`subject` bound to `nonceHash`.
  std::string mintProof(const std::string& issuer, const std::string& subject, const std::string& nonceHash);
  /// Takes a proof for one sign-in; nothing when unknown, spent or expired.
  std::optional<AccountProof> spendProof(const std::string& proof);

 private:
  Database& db_;
};

}  // namespace tavrin::backend
