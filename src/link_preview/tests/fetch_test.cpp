// Fetches against a loopback HTTPS fake reached under public-looking names through the test
// build's connect-to seam: limits, media types, redirects, failures and the time limit.

#include "https_fake.h"
#include "link_preview/link_preview.h"
#include "shell/invocation.h"
#include "text/base64.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tavrin::link_preview {
namespace {

using namespace std::chrono_literals;

// One fake server serves the whole suite: SetUpTestSuite builds it and adds the routes, each test
// fetches from it through link_preview_resource, and TearDownTestSuite stops it. The tests also
// share the process environment that route_fetches() writes, which is why SetUp sets it again
// before each one.
class Fetch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fake_ = new testing::HttpsFake();
    auto& server = fake_->server();
    // The number in the path is the body length in bytes, so a test can ask for a page exactly at
    // a limit or one byte past it.
    server.Get(R"(/size/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::string(std::stoul(request.matches[1]), 'a'), "text/html");
    });
    // A lone 0x89 is not valid UTF-8, so image bytes that went through text decoding on the way
    // would come back changed.
    server.Get(R"(/image/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.set_content(std::string(std::stoul(request.matches[1]), '\x89'), "image/png");
    });
    // The body is assigned directly because set_content() would also set a Content-Type, and the
    // case without the parameter needs a response that has none.
    server.Get("/typed", [](const httplib::Request& request, httplib::Response& response) {
      response.body = "<p>typed</p>";
      if (request.has_param("type")) response.set_header("Content-Type", request.get_param_value("type"));
    });
    // The literal is split after \xFF because a hex escape takes every hex digit that follows, and
    // "b" is one.
    server.Get("/bad-utf8", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("a\xFF" "b", "text/html");
    });
    server.Get(R"(/status/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      response.status = std::stoi(request.matches[1]);
      response.set_content("<p>status</p>", "text/html");
    });
    // The chain has no end: hop N always points to N+1, so only the client's own redirect limit
    // stops it. The body names the hop, which shows whose response came back.
    server.Get(R"(/chain/(\d+))", [](const httplib::Request& request, httplib::Response& response) {
      const int hop = std::stoi(request.matches[1]);
      response.status = 302;
      response.set_header("Location", "/chain/" + std::to_string(hop + 1));
      response.set_content("hop " + std::to_string(hop), "text/html");
    });
    server.Get("/elsewhere", [](const httplib::Request&, httplib::Response& response) {
      response.status = 301;
      response.set_header("Location", "https://other.example.com/size/3");
      response.set_content("moved", "text/html");
    });
    server.Get("/to-plain-http", [](const httplib::Request&, httplib::Response& response) {
      response.status = 302;
      response.set_header("Location", "http://example.com/size/3");
      response.set_content("kept", "text/html");
    });
    // Sends nothing for up to 15 s, longer than the 11 s the stall test accepts, so the client's
    // time limit has to end the fetch. Polling stopping() lets the server shut down without
    // waiting out the rest.
    server.Get("/stall", [](const httplib::Request&, httplib::Response&) {
      const auto until = std::chrono::steady_clock::now() + 15s;
      while (!fake_->stopping() && std::chrono::steady_clock::now() < until) std::this_thread::sleep_for(20ms);
    });
    fake_->start();
  }
  static void TearDownTestSuite() {
    // The pointer is cleared only after the destructor has stopped and joined the server, since a
    // /stall handler may read it until then.
    delete fake_;
    fake_ = nullptr;
  }
  // LoopbackIsRefusedUnlessTestsAllowIt switches loopback off for the whole process; setting it
  // here keeps the tests independent of their order.
  void SetUp() override { fake_->route_fetches(true); }

  // Turns the thrown error code into a value to compare. Only CommandError is caught, so an
  // exception of another type still fails the test.
  static std::string error_of(const std::string& url, bool image = false) {
    try {
      link_preview_resource(url, image);
    } catch (const shell::CommandError& error) {
      return error.what();
    }
    return "(no error)";
  }

  // Static because GoogleTest makes a new fixture object for each test, while the server has to
  // outlive them all.
  static testing::HttpsFake* fake_;
};

testing::HttpsFake* Fetch::fake_ = nullptr;

TEST_F(Fetch, PageAtTheLimitIsReturnedAndOneByteMoreIsRefused) {
  const auto page = link_preview_resource("https://news.example.com/size/512000", false);
  // The first 12 characters are the brace, the quoted key (9), the colon and the opening quote of
  // the value, so this holds only if "content" is written first.
  EXPECT_EQ(page.dump().substr(0, 12), R"({"content":")");  // members in their fixed order
  EXPECT_EQ(page["content"].get<std::string>().size(), 512'000u);
  EXPECT_EQ(page["mime"], "text/html");
  EXPECT_EQ(page["url"], "https://news.example.com/size/512000");
  EXPECT_EQ(error_of("https://news.example.com/size/512001"), "resource_too_large");
}

// The limit counts raw bytes, not the encoded text: 2,000,000 bytes pass although their base64
// form is 2,666,668 characters long.
TEST_F(Fetch, ImageComesBackAsBase64WithinItsLimit) {
  const auto image = link_preview_resource("https://cdn.example.com/image/2000000", true);
  EXPECT_EQ(text::base64_decode(image["content"].get<std::string>()), std::string(2'000'000, '\x89'));
  EXPECT_EQ(image["mime"], "image/png");
  EXPECT_EQ(error_of("https://cdn.example.com/image/2000001", true), "resource_too_large");
}

// Every row fetches the same body, so the outcome depends only on the header and on whether an
// image was asked for. The last column holds the expected media type or the expected error code.
TEST_F(Fetch, MediaTypeDecidesBeforeTheBody) {
  struct Case {
    const char* type;  // nullptr: no Content-Type header
    bool image;
    const char* mime_or_error;
  };
  const Case cases[] = {
      {"text/html; charset=x", false, "text/html"},
      {"TEXT/HTML", false, "text/html"},
      {"application/xhtml+xml", false, "application/xhtml+xml"},
      {"text/plain", false, "unsupported_type"},
      {nullptr, false, "unsupported_type"},
      {"text/html ;charset=x", false, "unsupported_type"},  // the blank stays in the type
      {"image/svg+xml", true, "unsupported_type"},
      {"image/webp", true, "image/webp"},
      {"text/html", true, "unsupported_type"},
  };
  for (const auto& c : cases) {
    std::string url = "https://news.example.com/typed";
    // The types have to be encoded: a bare "+" in a query is read as a blank, and
    // "application/xhtml+xml" would reach the handler as another type.
    if (c.type) url += "?type=" + httplib::detail::encode_query_param(c.type);
    std::string outcome;
    try {
      outcome = link_preview_resource(url, c.image)["mime"];
    } catch (const shell::CommandError& error) {
      outcome = error.what();
    }
    EXPECT_EQ(outcome, c.mime_or_error) << (c.type ? c.type : "(none)");
  }
}

TEST_F(Fetch, InvalidUtf8BecomesReplacementCharacters) {
  EXPECT_EQ(link_preview_resource("https://news.example.com/bad-utf8", false)["content"], "a\xEF\xBF\xBD" "b");
}

TEST_F(Fetch, FailureStatusesAndRefusedUrls) {
  EXPECT_EQ(error_of("https://news.example.com/status/404"), "request_failed");
  EXPECT_EQ(error_of("https://news.example.com/status/503"), "request_failed");
  // A 204 response has no body in HTTP, so the content is empty although the handler sets one, and
  // an empty page is not an error.
  EXPECT_EQ(link_preview_resource("https://news.example.com/status/204", false)["content"], "");
  // These break the URL rule by an IPv4 host, an IPv6 host, a name without a dot, the http scheme
  // and localhost. The code invalid_url, not request_failed, tells a refused URL from a failed
  // connection.
  for (const char* url : {"https://127.0.0.1/size/3", "https://[::1]/size/3", "https://intranet/size/3",
                          "http://news.example.com/size/3", "https://localhost/size/3"})
    EXPECT_EQ(error_of(url), "invalid_url") << url;
}

TEST_F(Fetch, FollowsFourRedirectsAndReturnsTheFifth) {
  // Starting at /chain/1, four redirects lead to /chain/5. That response is a redirect too, but it
  // is returned as the page, with its own body and URL.
  const auto page = link_preview_resource("https://news.example.com/chain/1", false);
  EXPECT_EQ(page["url"], "https://news.example.com/chain/5");
  EXPECT_EQ(page["content"], "hop 5");
  EXPECT_EQ(page["mime"], "text/html");

  // The target has another host name yet reaches the same fake, and the reported URL is that of
  // the final page.
  const auto moved = link_preview_resource("https://news.example.com/elsewhere", false);
  EXPECT_EQ(moved["url"], "https://other.example.com/size/3");
  EXPECT_EQ(moved["content"], "aaa");

  // A redirect whose target fails the rule is not followed: the redirect itself is the answer.
  const auto kept = link_preview_resource("https://news.example.com/to-plain-http", false);
  EXPECT_EQ(kept["url"], "https://news.example.com/to-plain-http");
  EXPECT_EQ(kept["content"], "kept");
}

// The name itself passes the URL rule, so the failure comes from the loopback address it is routed
// to, hence request_failed and not invalid_url.
TEST_F(Fetch, LoopbackIsRefusedUnlessTestsAllowIt) {
  fake_->route_fetches(false);
  EXPECT_EQ(error_of("https://news.example.com/size/3"), "request_failed");
}

TEST_F(Fetch, StalledServerFailsAfterTheTimeLimit) {
  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(error_of("https://news.example.com/stall"), "request_failed");
  const auto took = std::chrono::steady_clock::now() - started;
  // The lower bound shows that the fetch really waited and did not fail at once for another
  // reason; the upper one stays below the handler's 15 s.
  EXPECT_GE(took, 7500ms);
  EXPECT_LT(took, 11s);
}

}  // namespace
}  // namespace tavrin::link_preview
