#include "server.h"

#include "api_error.h"
#include "cors.h"
#include "tokens.h"

#include <chrono>
#include <iostream>
#include <stdexcept>
#include <thread>

namespace tavrin::backend {
namespace {

constexpr const char* kDevicePrefix = "Device ";

// Plain HTTP unless a certificate is configured; a certificate that does not load stops the start.
std::unique_ptr<httplib::Server> makeHttpServer(const ServerOptions& options) {
  if (options.tlsCertFile.empty() && options.tlsKeyFile.empty()) return std::make_unique<httplib::Server>();
  if (options.tlsCertFile.empty() || options.tlsKeyFile.empty())
    throw std::invalid_argument("a TLS certificate needs its private key and the other way round");
  auto server = std::make_unique<httplib::SSLServer>(options.tlsCertFile.c_str(), options.tlsKeyFile.c_str());
  if (!server->is_valid())
    throw std::runtime_error("cannot load the TLS certificate " + options.tlsCertFile + " with the key " + options.tlsKeyFile);
  return server;
}

}  // namespace

BackendServer::BackendServer(ServerOptions options)
    : options_(std::move(options)), db_(options_.dataPath), identities_(db_), http_(makeHttpServer(options_)) {
  http_->set_payload_max_length(options_.maxBodyBytes);
  http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response& res) {
    res.set_header("x-request-id", newRequestId());
    return applyCrossOriginRules(req, res) ? httplib::Server::HandlerResponse::Handled
                                           : httplib::Server::HandlerResponse::Unhandled;
  });
  // Answers that httplib produces itself (unknown path, oversized body) still get the error body.
  http_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
    if (res.status == 413) writeError(res, payloadTooLarge());
    else if (res.status == 404) writeError(res, notFound());
    else if (res.status == 400) writeError(res, validationError("The request could not be read."));
    else writeError(res, ApiError(res.status, "HTTP_ERROR", "errors.api.http_error", "The request failed."));
    return httplib::Server::HandlerResponse::Handled;
  }));
  // Paths only: headers and bodies may carry tokens.
  if (options_.logRequests)
    http_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
      std::cerr << (req.method + ' ' + req.path + ' ' + std::to_string(res.status) + '\n') << std::flush;
    });
  addIdentityRoutes(*this);
  addFontRoutes(*this);
  addSiteRoutes(*this);
  addUpdateRoutes(*this);
  addWriteLeaseRoutes(*this);
  if (options_.testMode) addTestRoutes(*this);
}

int BackendServer::bind(int port) {
  const int bound = port == 0 ? http_->bind_to_any_port("127.0.0.1") : (http_->bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound <= 0) throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(port));
  return bound;
}

void BackendServer::listen() { http_->listen_after_bind(); }
void BackendServer::waitUntilListening() {
  while (!http_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void BackendServer::stop() { http_->stop(); }

void BackendServer::route(const std::string& method, const std::string& pattern, Handler handler) {
  auto wrapped = [this, pattern, handler = std::move(handler)](const httplib::Request& req, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    ++calls_[pattern];
    try {
      handler(req, res);
    } catch (const ApiError& error) {
      writeError(res, error);
    } catch (const std::exception& error) {
      std::cerr << "tavrin-backend: " << req.method << ' ' << req.path << " failed: " << error.what() << '\n';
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
  if (auto answer = identities_.rememberedAnswer(scope, key)) {
    if (answer->requestDigest != digest) throw conflict("The idempotency key was already used for another request.");
    res.status = answer->status;
    res.set_content(answer->body, "application/json");
    return;
  }
  produce(req, res);
  // Only successes are remembered: a refused request may be corrected and sent again with its key.
  if (res.status >= 200 && res.status < 300) identities_.rememberAnswer(scope, key, {digest, res.status, res.body});
}

std::map<std::string, int> BackendServer::callCounts() { return calls_; }

}  // namespace tavrin::backend
