// Requests as an outside client may frame them, spoken byte by byte over loopback: bodies are
// bounded however they are framed, heads are bounded in size and lines, and a refused request
// is answered at once and then cut off, leaving nothing behind.

#include "backend_fixture.h"
#include "raw_http.h"

#include <atomic>
#include <thread>

namespace tavrin::backend::testing {
namespace {

using namespace std::chrono_literals;

// What a flooding client offers: far more than any limit, and more than loopback buffers hold.
constexpr std::size_t kOffered = 64u << 20;

class FramingTest : public BackendTest {
 protected:
  void SetUp() override { startServer(true); }

  /// How often the bootstrap route ran: a refused request must never reach it.
  int bootstraps() {
    const auto calls = json(client_->Get("/test/v1/calls")).at("data");
    return calls.value("/api/v1/identity/bootstrap", 0);
  }

  static std::string bootstrapHead(const std::string& framing) {
    return "POST /api/v1/identity/bootstrap HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" + framing;
  }

  /// Sends `total` bytes of one chunked body from another thread; answers whether all were taken.
  static bool floodChunks(RawConnection& connection, std::size_t total) {
    const std::string chunk = "10000\r\n" + std::string(0x10000, 'x') + "\r\n";
    for (std::size_t sent = 0; sent < total; sent += 0x10000)
      if (!connection.send(chunk)) return false;
    return connection.send("0\r\n\r\n");
  }
};

std::string chunk(const std::string& data) {
  char size[32];
  std::snprintf(size, sizeof size, "%zx\r\n", data.size());
  return size + data + "\r\n";
}

TEST_F(FramingTest, AChunkedBodyWithinTheLimitIsReadAndTheConnectionServesTheNextRequest) {
  RawConnection connection(port_);
  ASSERT_TRUE(connection.connected());
  const std::string body = R"({"deviceId":"chunked-device"})";
  ASSERT_TRUE(connection.send(bootstrapHead("Transfer-Encoding: chunked\r\n\r\n") + chunk(body.substr(0, 7)) +
                              chunk(body.substr(7)) + "0\r\n\r\n"));
  auto answer = connection.readAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(nlohmann::json::parse(answer->body).at("data").at("session").contains("accessToken"));

  // Two requests in one write: both are answered in order on the kept-alive connection.
  ASSERT_TRUE(connection.send("GET /app-version.json HTTP/1.1\r\nHost: h\r\n\r\nGET /nothing HTTP/1.1\r\nHost: h\r\n\r\n"));
  auto first = connection.readAnswer();
  auto second = connection.readAnswer();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(second->status, 404);
  EXPECT_EQ(bootstraps(), 1);
}

TEST_F(FramingTest, OversizedBodiesAreRefusedAndNoLongerReadHoweverTheyAreFramed) {
  // The fixture's limit is 64 KiB; each client offers 64 MiB and must be stopped long before.
  struct Case {
    const char* name;
    std::string head;
    bool chunked;
  };
  const Case cases[] = {
      {"chunked", bootstrapHead("Transfer-Encoding: chunked\r\n\r\n"), true},
      {"declared length", bootstrapHead("Content-Length: " + std::to_string(kOffered) + "\r\n\r\n"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(port_);
    std::atomic<bool> allTaken{false};
    std::thread sender([&] {
      allTaken = connection.send(c.head) &&
                 (c.chunked ? floodChunks(connection, kOffered) : connection.send(std::string(kOffered, 'x')));
    });
    auto answer = connection.readAnswer();
    sender.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 413);
    EXPECT_EQ(errorCodeOf(*answer), "PAYLOAD_TOO_LARGE");
    EXPECT_FALSE(allTaken) << "the server read the whole body";
  }
  // A valid JSON body of 5 MiB in chunks is refused just the same, and nothing was stored.
  RawConnection connection(port_);
  const std::string big = R"({"deviceId":")" + std::string(5u << 20, 'd') + R"("})";
  std::thread sender([&] { connection.send(bootstrapHead("Transfer-Encoding: chunked\r\n\r\n") + chunk(big) + "0\r\n\r\n"); });
  auto answer = connection.readAnswer();
  sender.join();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 413);
  EXPECT_EQ(bootstraps(), 0);
}

TEST_F(FramingTest, ABodyWithoutLengthOrChunksIsRefusedAtOnceInsteadOfReadUntilTheEnd) {
  RawConnection connection(port_);
  ASSERT_TRUE(connection.send(bootstrapHead("\r\n") + R"({"deviceId":"unframed"})"));
  auto answer = connection.readAnswer(3s);  // the client keeps its side open: no end to wait for
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 411);
  EXPECT_EQ(answer->header("connection"), "close");
  EXPECT_TRUE(connection.closedWithin(3s));
  EXPECT_EQ(bootstraps(), 0);
}

TEST_F(FramingTest, HeadsAreBoundedInLinesAndSize) {
  struct Case {
    const char* name;
    std::string line;  // sent over and over after the request line
  };
  const Case cases[] = {
      {"many short lines", "X-Filler: 1\r\n"},
      {"many long lines", "X-Filler: " + std::string(8000, 'v') + "\r\n"},
      {"one endless line", std::string(64 * 1024, 'v')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RawConnection connection(port_);
    std::atomic<bool> allTaken{false};
    std::thread sender([&] {
      std::string block;
      while (block.size() < 64 * 1024) block += c.line;
      bool ok = connection.send("GET /app-version.json HTTP/1.1\r\nHost: h\r\n");
      for (std::size_t sent = 0; ok && sent < kOffered; sent += block.size()) ok = connection.send(block);
      allTaken = ok;
    });
    auto answer = connection.readAnswer();
    sender.join();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 431);
    EXPECT_EQ(errorCodeOf(*answer), "HEADERS_TOO_LARGE");
    EXPECT_FALSE(allTaken);
  }
}

TEST_F(FramingTest, AmbiguousFramingIsRefusedAndNeverGuessed) {
  const std::string body = R"({"deviceId":"smuggled"})";
  const std::string cases[] = {
      bootstrapHead("Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n") + chunk(body) + "0\r\n\r\n",
      bootstrapHead("Transfer-Encoding: identity\r\n\r\n") + body,
      bootstrapHead("Content-Length: 23\r\nContent-Length: 5\r\n\r\n") + body,
      bootstrapHead("Transfer-Encoding: chunked\r\n\r\nnot-hex\r\n") + body,
      "POST /api/v1/identity/bootstrap HTTP/1.1\r\nContent-Length : 23\r\n\r\n" + body,
  };
  for (const std::string& request : cases) {
    SCOPED_TRACE(request.substr(0, request.find("\r\n\r\n")));
    RawConnection connection(port_);
    ASSERT_TRUE(connection.send(request));
    auto answer = connection.readAnswer();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_TRUE(connection.closedWithin(3s));
  }
  EXPECT_EQ(bootstraps(), 0);
}

TEST_F(FramingTest, AClientWaitingForContinueIsAskedForTheBodyOnlyWhenItFits) {
  RawConnection fits(port_);
  ASSERT_TRUE(fits.send(bootstrapHead("Expect: 100-continue\r\nContent-Length: 19\r\n\r\n")));
  auto invited = fits.readAnswer();
  ASSERT_TRUE(invited);
  EXPECT_EQ(invited->status, 100);
  ASSERT_TRUE(fits.send(R"({"deviceId":"late"})"));
  auto answer = fits.readAnswer();
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);

  RawConnection tooLarge(port_);
  ASSERT_TRUE(tooLarge.send(bootstrapHead("Expect: 100-continue\r\nContent-Length: 999999999\r\n\r\n")));
  auto refused = tooLarge.readAnswer();
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 413);
  EXPECT_EQ(bootstraps(), 1);
}

}  // namespace
}  // namespace tavrin::backend::testing
