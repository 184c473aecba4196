#pragma once
// The backend stand-in: an HTTP or HTTPS server on 127.0.0.1 with the service's common rules (JSON
// bodies, error body, x-request-id on every answer, device authorization, idempotency keys). Requests
// reach httplib's routing only through the bounded front (http_front.h).

#include "database.h"
#include "http_front.h"
#include "idempotent_answers.h"
#include "identity_store.h"

#include <httplib.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tavrin::backend {

/// How the server is started.
struct ServerOptions {
  std::string dataPath;                        ///< SQLite file (":memory:" for a throw-away store)
  bool testMode = false;                       ///< adds the /test/v1/ hooks; never on by default
  std::int64_t sessionTtlMillis = 3'600'000;   ///< lifetime of an access token
  std::size_t maxBodyBytes = 1 << 20;          ///< larger requests get 413, however their body is framed
  std::int64_t requestTimeoutMillis = 10'000;  ///< a request must arrive whole within this; slower ones get 408
  std::int64_t idleTimeoutMillis = 5'000;      ///< a connection that sends no request for this long is closed
  std::string fontsDir;                        ///< downloadable font files; empty serves none
  std::string appVersionPolicy;                ///< body of "app-version.json"; empty serves the built-in policy
  std::string updatesDirectory;                ///< latest.json and packages/ of the update feed ("" for none)
  std::string webDir;                          ///< the web application's build: served as the public share page ("" for none)
  std::string tlsCertFile;                     ///< PEM certificate chain: serve HTTPS (with tlsKeyFile); empty serves HTTP
  std::string tlsKeyFile;                      ///< PEM private key of tlsCertFile
  bool logRequests = false;                    ///< one line per answered request (method, path, status)
  std::function<void(const std::string&)> logSink;  ///< receives each log line; empty writes them to stderr
};

/// httplib's routing and answer writing, fed by the front (defined in server.cpp).
class Router;

/// One running stand-in. Handlers run on the front's worker threads, one at a time under `mutex()`.
class BackendServer {
 public:
  using Handler = std::function<void(const httplib::Request&, httplib::Response&)>;

  explicit BackendServer(ServerOptions options);
  ~BackendServer();
  BackendServer(const BackendServer&) = delete;
  BackendServer& operator=(const BackendServer&) = delete;

  /// Binds 127.0.0.1:`port` (0 picks a free port) and returns the port; throws when it cannot.
  int bind(int port);
  /// "https" when the server speaks TLS, else "http".
  const char* scheme() const { return options_.tlsCertFile.empty() ? "http" : "https"; }
  /// Serves until stop() is called.
  void listen();
  /// Blocks until listen() is serving, so a stop() that follows cannot be lost.
  void waitUntilListening();
  void stop();

  /// Registers a route whose handler may throw ApiError; any other exception becomes a 500.
  /// Requests with a body that is not declared JSON never reach a route.
  void route(const std::string& method, const std::string& pattern, Handler handler);

  /// The identity id of the request's "Device <token>" authorization; throws the 401 error otherwise.
  std::string authenticate(const httplib::Request& req);
  /// Produces the answer once per idempotency key in `scope` and gives the first answer again to repeats.
  void idempotent(const httplib::Request& req, httplib::Response& res, const std::string& scope,
                  const Handler& produce);

  IdentityStore& identities() { return identities_; }
  /// The server's database, for the stores of route files.
  Database& database() { return db_; }
  const ServerOptions& options() const { return options_; }
  /// How many times each route ran (for the test hooks).
  std::map<std::string, int> callCounts();

 private:
  void log(const std::string& line);
  std::string refusalAnswer(const RefusedRequest& refused);

  ServerOptions options_;
  Database db_;
  IdentityStore identities_;
  IdempotentAnswers answers_;
  std::unique_ptr<TlsContext> tls_;
  std::unique_ptr<Router> http_;
  std::unique_ptr<HttpFront> front_;
  std::vector<std::string> ownOrigins_;  // the server's own addresses, set by bind()
  std::mutex mutex_;
  std::mutex logMutex_;
  std::map<std::string, int> calls_;
};

/// Adds the identity and session endpoints.
void addIdentityRoutes(BackendServer& server);
/// Adds the account endpoints: the caller's account, challenges, sign-in, browser authorizations.
void addAccountRoutes(BackendServer& server);
/// Adds the recovery endpoints: binding a recovery secret and restoring a library with it.
void addRecoveryRoutes(BackendServer& server);
/// Adds the check that a cloud account may hold the caller's library.
void addCloudBindingRoutes(BackendServer& server);
/// Adds the downloadable font files of `options().fontsDir`, addressed by their SHA-256.
void addFontRoutes(BackendServer& server);
/// Adds the web site's "app-version.json" (the configured policy, else the built-in one) and, with a web
/// build, the public share page at "/share/<token>" with the files it loads.
void addSiteRoutes(BackendServer& server);
/// The built-in version policy: minimum 0.1.0 on every platform.
std::string defaultAppVersionPolicy();
/// Reads a version policy file; throws when it cannot be read or is not a JSON object.
std::string readAppVersionPolicy(const std::string& path);
/// Adds the web site's update feed and packages.
void addUpdateRoutes(BackendServer& server);
/// Adds the document write-lease endpoints (and their test hook in test mode).
void addWriteLeaseRoutes(BackendServer& server);
/// Adds the server AI endpoints: models, streamed completions, their cancellation, usage (and test hooks).
void addAIRoutes(BackendServer& server);
/// Adds the public share endpoints: the owner's reserve, upload, publish, revisions, revoke and list,
/// and the unauthenticated read of a share's sealed content.
void addShareRoutes(BackendServer& server);
/// True for the share upload, the one request whose body is not JSON (application/octet-stream).
bool isShareUploadPath(const std::string& method, const std::string& path);
/// Adds the hooks that tests use; only called in test mode.
void addTestRoutes(BackendServer& server);

}  // namespace tavrin::backend
