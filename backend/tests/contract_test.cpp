// The rules every endpoint shares: error body, request ids, bad input and size limits.

#include "backend_fixture.h"
#include "raw_http.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace tavrin::backend::testing {
namespace {

// Sends requests over loopback and checks the rules that hold across routes: error bodies, request
// ids, origins, content types, test hooks and log lines. Tests on the plain fixture begin with
// test mode off; those needing other options call TearDown() and then start a second server, since
// the first one's thread has to be joined before it is replaced. CommonRulesTest runs in test mode
// instead, so it can compare the number of bootstrap calls the server reports with the number that
// should have been accepted.
TEST_F(BackendTest, BadInputGetsTheErrorBodyWithAFittingStatus) {
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    int status;
    const char* code;
  };
  // The oversized body is 65537 bytes, one more than the 64 * 1024 the fixture sets as
  // maxBodyBytes. It is all spaces and so not valid JSON either, which means the size check has to
  // answer before the parser does.
  const Case cases[] = {
      {"unknown path", "/api/v1/nothing-here", "{}", 404, "NOT_FOUND"},
      {"malformed JSON", "/api/v1/identity/bootstrap", "{\"deviceId\":", 400, "VALIDATION_ERROR"},
      {"not an object", "/api/v1/identity/bootstrap", "[\"deviceId\"]", 400, "VALIDATION_ERROR"},
      {"missing field", "/api/v1/identity/bootstrap", "{}", 400, "VALIDATION_ERROR"},
      {"wrong field type", "/api/v1/sessions/refresh", "{\"refreshToken\": 7}", 400, "VALIDATION_ERROR"},
      {"oversized body", "/api/v1/identity/bootstrap", std::string(64 * 1024 + 1, ' '), 413, "PAYLOAD_TOO_LARGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = post(c.path, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(errorCode(res), c.code);
  }
  // Nothing was created by any of them.
  EXPECT_EQ(server_->identities().identityForAccessToken("anything"), std::nullopt);
}

TEST_F(BackendTest, EveryAnswerCarriesAFreshRequestId) {
  // One answer is a success and the other a refusal, so the id is compared across both kinds.
  auto first = post("/api/v1/identity/bootstrap", R"({"deviceId":"d"})");
  auto second = post("/api/v1/sessions/refresh", R"({"refreshToken":"unknown"})");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(second->status, 401);
  EXPECT_FALSE(first->get_header_value("x-request-id").empty());
  EXPECT_NE(first->get_header_value("x-request-id"), second->get_header_value("x-request-id"));
}

TEST_F(BackendTest, OnlyTheAppsOwnOriginsMayCallAcrossOrigins) {
  const httplib::Headers preflight = {{"origin", "tavrin://localhost"},
                                      {"access-control-request-method", "POST"},
                                      {"access-control-request-headers", "authorization, content-type, idempotency-key"}};
  auto answer = client_->Options("/api/v1/identity/bootstrap", preflight);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 204);
  EXPECT_EQ(answer->get_header_value("access-control-allow-origin"), "tavrin://localhost");
  // Searched for and not compared whole, so the server may list further headers and methods in any
  // order.
  EXPECT_NE(answer->get_header_value("access-control-allow-headers").find("idempotency-key"), std::string::npos);
  EXPECT_NE(answer->get_header_value("access-control-allow-methods").find("DELETE"), std::string::npos);

  // The refresh fails on purpose: an error answer needs the origin header too, or the browser
  // would hide the 401 from the app's script. The exposed header lets that script read the request
  // id.
  auto call = post("/api/v1/sessions/refresh", R"({"refreshToken":"unknown"})", {{"origin", "http://localhost:8081"}});
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 401);
  EXPECT_EQ(call->get_header_value("access-control-allow-origin"), "http://localhost:8081");
  EXPECT_EQ(call->get_header_value("access-control-expose-headers"), "x-request-id");

  // The second origin starts with an allowed one, so a mere prefix comparison would let it
  // through. Browsers send "null" for pages with an opaque origin, such as sandboxed frames.
  for (const char* origin : {"http://evil.example", "tavrin://localhost.evil.example", "null"}) {
    SCOPED_TRACE(origin);
    auto refused = client_->Options("/api/v1/identity/bootstrap",
                                    {{"origin", origin}, {"access-control-request-method", "POST"}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->has_header("access-control-allow-origin"));
    EXPECT_NE(refused->status, 204);
  }
}

TEST_F(BackendTest, TestHooksExistOnlyInTestMode) {
  EXPECT_EQ(client_->Get("/test/v1/calls")->status, 404);
  EXPECT_EQ(client_->Get("/test/v1/pages/harbour-notices")->status, 404);
  // Joins the first server's thread before startServer() assigns a new one; assigning to a thread
  // that is still joinable ends the program. The fixture's own TearDown() later stops the second
  // server.
  TearDown();
  startServer(true);
  EXPECT_EQ(client_->Get("/test/v1/calls")->status, 200);
}

TEST_F(BackendTest, ServesAPageForLinkPreviewsNamedByItsPath) {
  TearDown();
  startServer(true);
  auto page = client_->Get("/test/v1/pages/harbour-notices");
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_EQ(page->get_header_value("content-type"), "text/html; charset=utf-8");
  // The title comes from the last path segment: "harbour-notices" turns into "Harbour notices".
  EXPECT_NE(page->body.find(R"(<meta property="og:title" content="Harbour notices">)"), std::string::npos);
  EXPECT_NE(page->body.find("og:description"), std::string::npos);
  // Only plain names: nothing of the path reaches the page unchecked.
  for (const char* path : {"/test/v1/pages/Harbour", "/test/v1/pages/a%22b", "/test/v1/pages/-a", "/test/v1/pages/a/b"}) {
    // Each path breaks the rule for names in its own way: a capital letter, a quote once %22 is
    // decoded, a leading hyphen, and a second segment.
    SCOPED_TRACE(path);
    EXPECT_EQ(client_->Get(path)->status, 404);
  }
}

}  // namespace
}  // namespace tavrin::backend::testing

namespace tavrin::backend::testing {
namespace {

class CommonRulesTest : public BackendTest {
 protected:
  void SetUp() override { startServer(true); }
  // The default of 0 covers a route that has no entry in the call figures.
  int bootstraps() { return json(client_->Get("/test/v1/calls")).at("data").value("/api/v1/identity/bootstrap", 0); }
};

TEST_F(CommonRulesTest, PagesOfOtherSitesCannotActThroughTheVisitorsBrowser) {
  const std::string body = R"({"deviceId":"from-another-site"})";
  struct Case {
    const char* origin;
    const char* contentType;
  };
  // A form or plain-text POST needs no preflight, so a browser sends it from any page.
  const Case foreign[] = {{"http://evil.example", "text/plain"},
                          {"http://evil.example", "application/json"},
                          {"null", "application/x-www-form-urlencoded"},
                          {"tavrin://localhost.evil.example", "text/plain"}};
  for (const Case& c : foreign) {
    SCOPED_TRACE(std::string(c.origin) + " " + c.contentType);
    // Calls the client directly because the fixture's post() always sends application/json.
    auto refused = client_->Post("/api/v1/identity/bootstrap", {{"origin", c.origin}}, body, c.contentType);
    ASSERT_TRUE(refused);
    // The row with application/json gets 403 as well, so the origin decides here and not the
    // content type.
    EXPECT_EQ(refused->status, 403);
    EXPECT_EQ(errorCode(refused), "FORBIDDEN");
    EXPECT_FALSE(refused->has_header("access-control-allow-origin"));
  }
  auto read = client_->Get("/app-version.json", {{"origin", "http://evil.example"}});
  EXPECT_EQ(read->status, 403);
  // Read before the accepted calls below, so 0 means that none of the refused posts was counted as
  // a bootstrap.
  EXPECT_EQ(bootstraps(), 0);

  // The app's pages, the server's own pages and clients that send no origin are served.
  const std::string own = "http://127.0.0.1:" + std::to_string(port_);
  for (const std::string& origin : {std::string("tavrin://localhost"), own, std::string()}) {
    SCOPED_TRACE(origin);
    httplib::Headers headers;
    // The empty string stands for a client that sends no origin header at all.
    if (!origin.empty()) headers.emplace("origin", origin);
    EXPECT_EQ(client_->Post("/api/v1/identity/bootstrap", headers, body, "application/json")->status, 200);
  }
}

TEST_F(CommonRulesTest, JsonRoutesReadOnlyBodiesDeclaredAsJson) {
  const std::string body = R"({"deviceId":"typed"})";
  const struct {
    const char* contentType;
    int status;
  } cases[] = {
      {"application/json", 200},
      {"application/json; charset=utf-8", 200},
      {"Application/JSON", 200},
      {"text/plain", 415},
      {"text/plain; charset=utf-8", 415},
      {"application/x-www-form-urlencoded", 415},
      {"multipart/form-data; boundary=x", 415},
      {"application/jsonp", 415},
      {"", 415},
  };
  int created = 0;
  // The rows show that letter case and parameters such as charset do not matter, while the type
  // must match as a whole: "application/jsonp" merely begins with the right name and is refused.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.contentType);
    auto answer = client_->Post("/api/v1/identity/bootstrap", body, c.contentType);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    if (c.status == 415) {
      EXPECT_EQ(errorCode(answer), "UNSUPPORTED_MEDIA_TYPE");
    }
    // Adds 1 for each row that expects 200. Three rows do, so the server must report exactly three
    // bootstraps, and the six refused ones leave no trace in the count.
    created += c.status == 200;
  }
  EXPECT_EQ(bootstraps(), created);

  // The app's own page may read why it was refused.
  auto refused = client_->Post("/api/v1/identity/bootstrap", {{"origin", "tavrin://localhost"}}, body, "text/plain");
  EXPECT_EQ(refused->status, 415);
  EXPECT_EQ(refused->get_header_value("access-control-allow-origin"), "tavrin://localhost");
}

TEST_F(BackendTest, RequestLogLinesCannotBeForgedOrCarryControlBytes) {
  TearDown();
  // Shared ownership, because the sink captured below lives on with the server, which is stopped
  // in TearDown() after this function's locals are gone.
  auto lines = std::make_shared<std::vector<std::string>>();
  auto linesMutex = std::make_shared<std::mutex>();
  ServerOptions options;
  options.logRequests = true;
  options.logSink = [lines, linesMutex](const std::string& line) {
    std::lock_guard lock(*linesMutex);
    lines->push_back(line);
  };
  startServer(options);
  // Escapes are decoded before logging, then unprintable bytes are written as \x and two hex
  // digits: %0a ends up as \x0a and %C3%A9 as \xc3\xa9. The backslash itself becomes \x5c, so text
  // typed by a client cannot pass for such an escape.
  client_->Get("/api/v1/x%0aGET%20/forged%20200%0d%00%1b[31m\\%C3%A9");
  client_->Post("/api/v1/y%0a?token=secret", "", "application/json");
  // A request the front refuses (a control byte in its target) is logged with its raw path, without the query.
  RawConnection raw(port_);
  raw.send("POST /api/v1/z%0a\x7f?token=secret HTTP/1.1\r\n\r\n");
  ASSERT_TRUE(raw.readAnswer());

  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  // A line may be logged after the client already has its answer, so this polls for up to five
  // seconds. The inner block releases the mutex before sleeping; otherwise the sink could not add
  // lines meanwhile.
  for (;;) {
    {
      std::lock_guard lock(*linesMutex);
      if (lines->size() >= 3 || std::chrono::steady_clock::now() > deadline) break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::lock_guard lock(*linesMutex);
  ASSERT_EQ(lines->size(), 3u);
  for (const std::string& line : *lines) {
    SCOPED_TRACE(line);
    // Works whether char is signed or not: a byte from 0x80 up is either negative and fails the
    // first test, or too large and fails the second.
    for (const char c : line) EXPECT_TRUE(c >= 0x20 && c < 0x7f) << "byte " << static_cast<int>(c);
    EXPECT_EQ(line.find("secret"), std::string::npos);
  }
  std::vector<std::string> sorted = *lines;
  // The requests use different connections, so the order in which their lines arrive is not fixed.
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{
                        "GET /api/v1/x\\x0aGET /forged 200\\x0d\\x00\\x1b[31m\\x5c\\xc3\\xa9 404",
                        "POST /api/v1/y\\x0a 404",
                        "POST /api/v1/z%0a\\x7f 400",
                    }));
}

}  // namespace
}  // namespace tavrin::backend::testing
