// The cloud binding check run before every sync pass: may this cloud account hold this library?

#include "api_error.h"
#include "cloud_bindings.h"
#include "server.h"

#include <memory>

namespace tavrin::backend {

// Only the library that authenticated can be bound here: identityId comes from the request's
// credentials and not from its body, so a caller cannot bind an account in another library's name.
void addCloudBindingRoutes(BackendServer& server) {
  auto bindings = std::make_shared<CloudBindings>(server.database());
  server.route("POST", "/api/v1/library/cloud-binding/verify", [&server, bindings](const httplib::Request& req,
                                                                                   httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    const nlohmann::json body = parseObjectBody(req);
    const std::string provider = requireString(body, "provider");
    if (provider != "google_drive" && provider != "icloud")
      throw validationError("Field \"provider\" must be \"google_drive\" or \"icloud\".");
    const std::string accountId = requireString(body, "providerAccountId");
    // claim answers the holder after the call, so a first claim and a repeat by the same library
    // both give back the caller's own id and pass. A different id means another live library
    // already held the account; claim wrote nothing then.
    if (bindings->claim(provider, accountId, identityId) != identityId)
      throw ApiError(409, "CLOUD_ACCOUNT_BOUND", "errors.api.conflict", "This cloud account belongs to another library.",
                     {{"provider", provider}});
    writeData(res, {{"provider", provider}, {"providerAccountId", accountId}, {"libraryId", identityId}});
  });
}

}  // namespace tavrin::backend
