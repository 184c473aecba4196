// Document write leases: one device at a time may write a library's changes to its cloud. A lease is
// granted for 30 s, kept alive by heartbeats carrying its fencing token, and released by its holder; a
// lease whose holder stopped simply expires. Only the library's own identity may lease its documents.

#include "api_error.h"
#include "server.h"
#include "tokens.h"

#include <cstdint>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <utility>

namespace tavrin::backend {
namespace {

constexpr std::int64_t kLeaseMillis = 30'000;
constexpr const char* kLeasePattern = R"(/api/v1/libraries/([^/]+)/documents/([^/]+)/write-lease)";

struct Lease {
  std::int64_t fencingToken = 0;
  std::int64_t expiresAtMillis = 0;
};

// Leases and the last fencing token handed out, per (library, document). Tokens only grow, so a holder
// whose lease expired can never pass for the next one.
struct LeaseTable {
  std::map<std::pair<std::string, std::string>, Lease> leases;
  std::map<std::pair<std::string, std::string>, std::int64_t> lastToken;
};

ApiError forbidden() {
  return {403, "FORBIDDEN", "errors.api.forbidden", "You do not have permission to do this."};
}

ApiError leaseLost() { return conflict("The write lease is not held with this fencing token."); }

bool isUuid(const std::string& text) {
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  return std::regex_match(text, uuid);
}

// The (library, document) of the path, after checking both ids and that the caller owns the library.
std::pair<std::string, std::string> leaseKey(BackendServer& server, const httplib::Request& req) {
  const std::string identityId = server.authenticate(req);
  const std::string libraryId = req.matches[1];
  const std::string documentId = req.matches[2];
  if (!isUuid(libraryId) || !isUuid(documentId)) throw validationError("Library and document ids must be UUIDs.");
  if (libraryId != identityId) throw forbidden();
  return {libraryId, documentId};
}

std::int64_t requireFencingToken(const httplib::Request& req) {
  const nlohmann::json body = parseObjectBody(req);
  auto it = body.find("fencingToken");
  if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 1)
    throw validationError("Field \"fencingToken\" must be a positive integer.");
  return it->get<std::int64_t>();
}

// The live lease of `key` held with `token`, or the lease-lost error.
Lease& heldLease(LeaseTable& table, const std::pair<std::string, std::string>& key, std::int64_t token) {
  auto it = table.leases.find(key);
  if (it == table.leases.end() || it->second.fencingToken != token || it->second.expiresAtMillis <= nowMillis())
    throw leaseLost();
  return it->second;
}

}  // namespace

void addWriteLeaseRoutes(BackendServer& server) {
  // Handlers run one at a time under the server's lock, so the table needs none of its own.
  auto table = std::make_shared<LeaseTable>();

  server.route("POST", kLeasePattern, [&server, table](const httplib::Request& req, httplib::Response& res) {
    const auto key = leaseKey(server, req);
    const std::int64_t now = nowMillis();
    auto current = table->leases.find(key);
    if (current != table->leases.end() && current->second.expiresAtMillis > now) {
      writeData(res, {{"status", "blocked"}, {"retryAfter", isoTime(current->second.expiresAtMillis)}});
      return;
    }
    const Lease lease{++table->lastToken[key], now + kLeaseMillis};
    table->leases[key] = lease;
    writeData(res, {{"status", "acquired"}, {"fencingToken", lease.fencingToken}, {"expiresAt", isoTime(lease.expiresAtMillis)}});
  });

  server.route("PUT", kLeasePattern, [&server, table](const httplib::Request& req, httplib::Response& res) {
    const auto key = leaseKey(server, req);
    Lease& lease = heldLease(*table, key, requireFencingToken(req));
    lease.expiresAtMillis = nowMillis() + kLeaseMillis;
    writeData(res, {{"fencingToken", lease.fencingToken}, {"expiresAt", isoTime(lease.expiresAtMillis)}});
  });

  server.route("DELETE", kLeasePattern, [&server, table](const httplib::Request& req, httplib::Response& res) {
    const auto key = leaseKey(server, req);
    const std::int64_t token = requireFencingToken(req);
    auto it = table->leases.find(key);
    const bool held = it != table->leases.end() && it->second.fencingToken == token;
    if (held) table->leases.erase(it);
    writeData(res, {{"released", held}});
  });

  // Test hook: lets every lease of a library expire now, as if its holder had stopped.
  if (server.options().testMode) {
    server.route("POST", "/test/v1/write-leases/expire", [table](const httplib::Request& req, httplib::Response& res) {
      const std::string libraryId = requireString(parseObjectBody(req), "libraryId");
      int expired = 0;
      for (auto& [key, lease] : table->leases) {
        if (key.first != libraryId) continue;
        lease.expiresAtMillis = 0;
        ++expired;
      }
      writeData(res, {{"expired", expired}});
    });
  }
}

}  // namespace tavrin::backend
