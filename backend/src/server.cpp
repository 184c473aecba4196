#include "server.h"

#include "api_error.h"
#include "cors.h"
#include "log_line.h"
#include "tokens.h"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace tavrin::backend {

/// httplib's routing and answer writing, fed by the front instead of reading sockets itself.
class Router final : public httplib::Server {
 public:
  // httplib writes a streamed (chunked) answer only while it believes its own socket listens; the
  // front listens instead, so the router says it serves until the server stops.
  Router() { svr_sock_ = kServingMark; }
  void stopServing() { svr_sock_ = INVALID_SOCKET; }

  bool serve(httplib::Stream& stream, bool closeConnection, bool& connectionClosed) {
    return process_request(stream, closeConnection, connectionClosed, [](httplib::Request&) {});
  }

 private:
  // Never a socket of this process that httplib would close: it closes only a socket it listened on.
  static constexpr socket_t kServingMark = 0;
};

namespace {

constexpr const char* kDevicePrefix = "Device ";

const char* reasonPhrase(int status) {
  switch (status) {
    case 400: return "Bad Request";
    case 403: return "Forbidden";
    case 408: return "Request Timeout";
    case 411: return "Length Required";
    case 413: return "Payload Too Large";
    case 431: return "Request Header Fields Too Large";
    default: return "Error";
  }
}

FrontOptions frontOptions(const ServerOptions& options) {
  FrontOptions front;
  front.limits.maxBodyBytes = options.maxBodyBytes;
  front.requestTimeout = std::chrono::milliseconds(options.requestTimeoutMillis);
  front.idleTimeout = std::chrono::milliseconds(options.idleTimeoutMillis);
  return front;
}

// Plain HTTP unless a certificate is configured; a certificate that does not load stops the start.
std::unique_ptr<TlsContext> makeTls(const ServerOptions& options) {
  if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) return nullptr;
  if (options.tlsCertFile.empty() || options.tlsKeyFile.empty())
    throw std::invalid_argument("a TLS certificate needs its private key and the other way round");
  return std::make_unique<TlsContext>(options.tlsCertFile, options.tlsKeyFile);
}

}  // namespace

BackendServer::BackendServer(ServerOptions options)
    : options_(std::move(options)),
      db_(options_.dataPath),
      identities_(db_),
      answers_(db_),
      tls_(makeTls(options_)),
      http_(std::make_unique<Router>()) {
  const FrontOptions front = frontOptions(options_);
  front_ = std::make_unique<HttpFront>(
      front, tls_ ? tls_->get() : nullptr,
      [this](httplib::Stream& stream, bool close, bool& closed) { return http_->serve(stream, close, closed); },
      [this](const RefusedRequest& refused) { return refusalAnswer(refused); });
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_keep_alive_max_count(front.maxRequestsPerConnection);
  http_->set_keep_alive_timeout(std::chrono::duration_cast<std::chrono::seconds>(front.idleTimeout).count());
  http_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    res.set_header("x-request-id", newRequestId());
    // A page of another site may not act through the visitor's browser, whatever it sends.
    if (isForeignOrigin(req.get_header_value("origin"), ownOrigins_)) {
      writeError(res, forbiddenOrigin());
      return httplib::Server::HandlerResponse::Handled;
    }
    if (applyCrossOriginRules(req, res)) return httplib::Server::HandlerResponse::Handled;
    // Only JSON is read: a form or plain-text body is what a page can send without asking first.
    // Checked before routing, so httplib never parses a form body either.
    const std::string length = req.get_header_value("content-length");
    const bool hasBody = !length.empty() && length != "0";
    // A share's sealed content is uploaded as bytes; that type needs a preflight, so pages of other
    // sites still cannot send it unasked.
    const bool sealedUpload = isShareUploadPath(req.method, req.path) &&
                              req.get_header_value("content-type") == "application/octet-stream";
    if (!sealedUpload && (req.has_header("content-type") ? !isJsonContentType(req.get_header_value("content-type")) : hasBody)) {
      writeError(res, unsupportedMediaType());
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });
  // Answers that httplib produces itself (unknown path, oversized body) still get the error body.
  http_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) writeError(res, payloadTooLarge());
    else if (res.status == 404) writeError(res, notFound());
    else if (res.status == 400) writeError(res, unreadableRequest());
    else writeError(res, ApiError(res.status, "HTTP_ERROR", "errors.api.http_error", "The request failed."));
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Paths only: queries, headers and bodies may carry tokens.
  if (options_.logRequests)
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) {
      log(escapeForLog(req.method) + ' ' + escapeForLog(req.path) + ' ' + std::to_string(res.status));
    });
  addIdentityRoutes(*this);
  addAccountRoutes(*this);
  addCloudBindingRoutes(*this);
  addRecoveryRoutes(*this);
  addFontRoutes(*this);
  addSiteRoutes(*this);
  addUpdateRoutes(*this);
  addWriteLeaseRoutes(*this);
  addAIRoutes(*this);
  addShareRoutes(*this);
  if (options_.testMode) addTestRoutes(*this);
}

BackendServer::~BackendServer() = default;

int BackendServer::bind(int port) {
  const int bound = front_->listen(port);
  for (const char* host : {"127.0.0.1", "localhost"})
    ownOrigins_.push_back(std::string(scheme()) + "://" + host + ':' + std::to_string(bound));
  return bound;
}

void BackendServer::listen() { front_->run(); }
void BackendServer::waitUntilListening() {
  while (!front_->running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BackendServer::stop() {
  http_->stopServing();
  front_->stop();
}

void BackendServer::route(const std::string& method, const std::string& pattern, Handler handler) {
  auto wrapped = [this, pattern, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    ++calls_[pattern];
    try {
      handler(req, res);
    } catch (const ApiError& error) {
      writeError(res, error);
    } catch (const std::exception& error) {
      log("tavrin-backend: " + escapeForLog(req.method) + ' ' + escapeForLog(req.path) + " failed: " +
          escapeForLog(error.what()));
      writeError(res, internalError());
    }
  };
  if (method == "GET") http_->Get(pattern, wrapped);
  else if (method == "POST") http_->Post(pattern, wrapped);
  else if (method == "PUT") http_->Put(pattern, wrapped);
  else if (method == "PATCH") http_->Patch(pattern, wrapped);
  else if (method == "DELETE") http_->Delete(pattern, wrapped);
  else throw std::invalid_argument("unsupported method " + method);
}

std::string BackendServer::authenticate(const httplib::Request& req) {
  const std::string header = req.get_header_value("authorization");
  if (header.rfind(kDevicePrefix, 0) != 0) throw unauthorized();
  const std::string token = header.substr(std::char_traits<char>::length(kDevicePrefix));
  if (token.empty()) throw unauthorized();
  auto identityId = identities_.identityForAccessToken(token);
  if (!identityId) throw unauthorized();
  return *identityId;
}

void BackendServer::idempotent(const httplib::Request& req, httplib::Response& res, const std::string& scope,
                               const Handler& produce) {
  const std::string key = req.get_header_value("idempotency-key");
  if (key.empty()) return produce(req, res);
  const std::string digest = sha256Hex(req.method + ' ' + req.path + '\n' + req.body);
  if (auto answer = answers_.find(scope, key)) {
    if (answer->requestDigest != digest) throw conflict("The idempotency key was already used for another request.");
    res.status = answer->status;
    res.set_content(answer->body, "application/json");
    return;
  }
  produce(req, res);
  // Only successes are remembered: a refused request may be corrected and sent again with its key.
  if (res.status >= 200 && res.status < 300) answers_.remember(scope, key, {digest, res.status, res.body});
}

std::map<std::string, int> BackendServer::callCounts() { return calls_; }

void BackendServer::log(const std::string& line) {
  std::lock_guard lock(logMutex_);
  if (options_.logSink) options_.logSink(line);
  else std::cerr << (line + '\n') << std::flush;
}

std::string BackendServer::refusalAnswer(const RefusedRequest& refused) {
  const ApiError& error = refused.error;
  const std::string body = errorBody(error);
  std::string answer = "HTTP/1.1 " + std::to_string(error.status) + ' ' + reasonPhrase(error.status) + "\r\n" +
                       "content-type: application/json\r\ncontent-length: " + std::to_string(body.size()) + "\r\n" +
                       "x-request-id: " + newRequestId() + "\r\nconnection: close\r\n";
  // The app's own pages may read why they were refused.
  for (const auto& [name, value] : crossOriginHeaders(refused.origin)) answer += name + ": " + value + "\r\n";
  answer += "\r\n" + body;
  if (options_.logRequests) {
    const std::string path = refused.target.substr(0, refused.target.find('?'));
    log(escapeForLog(refused.method.empty() ? "-" : refused.method) + ' ' + escapeForLog(path.empty() ? "-" : path) +
        ' ' + std::to_string(error.status));
  }
  return answer;
}

}  // namespace tavrin::backend
