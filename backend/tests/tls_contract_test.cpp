// The stand-in over HTTPS: same routes and cross-origin answers as over HTTP, and a certificate that cannot be used
// stops the start with a clear error.

#include "server.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace tavrin::backend::testing {
namespace {

// Checks the server with a certificate authority and server certificate made once for the whole
// suite by a script, in a temporary folder that the tests share. Each test names the certificate
// and key it wants through options(), and the server's constructor either accepts the pair or
// throws. The first test then talks to a running server as a trusting client, an untrusting one
// and a plain HTTP one; the second never gets as far as binding a port.
class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tavrin-backend-tls.XXXXXX").string();
    // mkdtemp writes the chosen name over the X's in place, so it needs the string's own buffer
    // and pattern holds the real folder afterwards.
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    // The names after the folder are the hosts that the HTTPS test connects to, and verification
    // checks the host as well as the issuer.
    const std::string command = std::string("bash '") + TAVRIN_MAKE_CERTIFICATE + "' '" + pattern + "' localhost 127.0.0.1";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
  static void TearDownTestSuite() { std::filesystem::remove_all(folder_); }

  static ServerOptions options(const std::string& cert = "server.pem", const std::string& key = "server.key") {
    ServerOptions options;
    options.dataPath = ":memory:";
    // An empty name stays empty to mean "not configured"; joined to the folder it would become the
    // folder's own path.
    options.tlsCertFile = cert.empty() ? "" : (folder_ / cert).string();
    options.tlsKeyFile = key.empty() ? "" : (folder_ / key).string();
    return options;
  }

  static inline std::filesystem::path folder_;
};

TEST_F(TlsTest, ServesTheApiOverHttpsToAClientThatTrustsTheCertificate) {
  BackendServer server(options());
  EXPECT_STREQ(server.scheme(), "https");
  const int port = server.bind(0);
  std::thread thread([&] { server.listen(); });
  server.waitUntilListening();

  for (const char* host : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(host);
    httplib::SSLClient client(host, port);
    client.set_ca_cert_path((folder_ / "ca.pem").c_str());
    client.enable_server_certificate_verification(true);
    auto answer = client.Post("/api/v1/identity/bootstrap", {{"origin", "tavrin://localhost"}},
                              R"({"deviceId":"tls-device"})", "application/json");
    ASSERT_TRUE(answer) << httplib::to_string(answer.error());
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("access-control-allow-origin"), "tavrin://localhost");
    EXPECT_TRUE(nlohmann::json::parse(answer->body)["data"]["session"]["accessToken"].is_string());
  }

  // A client that does not trust the certificate gets no answer at all, and plain HTTP is not spoken.
  httplib::SSLClient stranger("127.0.0.1", port);
  // This client verifies too but is never given ca.pem, so the handshake fails and no HTTP answer
  // arrives.
  stranger.enable_server_certificate_verification(true);
  EXPECT_FALSE(stranger.Get("/app-version.json"));
  httplib::Client plain("127.0.0.1", port);
  plain.set_read_timeout(2, 0);
  auto refused = plain.Get("/app-version.json");
  // A dropped connection and an error answer both pass; only a 200 would mean the route was served
  // in the clear.
  EXPECT_TRUE(!refused || refused->status != 200);

  server.stop();
  thread.join();
}

TEST_F(TlsTest, AnUnusableCertificateStopsTheStart) {
  std::ofstream(folder_ / "broken.pem") << "-----BEGIN CERTIFICATE-----\nnot a certificate\n-----END CERTIFICATE-----\n";
  // The first two cases give half a pair, the next two a file that is absent or cannot be decoded.
  // In the last, both files are readable, and the fault shows only when ca.pem is matched with
  // server.key.
  const struct {
    const char* name;
    ServerOptions options;
  } cases[] = {
      {"no key", options("server.pem", "")},
      {"no certificate", options("", "server.key")},
      {"missing file", options("absent.pem")},
      {"not a certificate", options("broken.pem")},
      {"key of another certificate", options("ca.pem")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_ANY_THROW(BackendServer server(c.options));
  }
  // With neither file named the server starts on plain HTTP, so it is the incomplete pair that is
  // refused above, not the lack of TLS.
  EXPECT_STREQ(BackendServer(options("", "")).scheme(), "http");
}

}  // namespace
}  // namespace tavrin::backend::testing
