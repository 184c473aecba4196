// Slow and idle clients over loopback: each request must arrive whole within the time limit, and
// no number of slow or idle connections keeps the server from answering everyone else.

#include "backend_fixture.h"
#include "raw_http.h"

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace tavrin::backend::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kRequestTimeout = 3000ms;

class SlowClientTest : public BackendTest {
 protected:
  void SetUp() override {
    ServerOptions options;
    options.requestTimeoutMillis = kRequestTimeout.count();
    options.idleTimeoutMillis = 1000;
    startServer(options);
  }

  /// A normal client's request, answered or not within two seconds.
  int normalRequest() {
    httplib::Client client("127.0.0.1", port_);
    client.set_read_timeout(2, 0);
    auto answer = client.Get("/app-version.json");
    return answer ? answer->status : -1;
  }
};

TEST_F(SlowClientTest, ClientsDrippingTheirHeadsStarveNoOneAndAreCutOffAtTheTimeLimit) {
  constexpr int kSlow = 32;  // four times as many as there are workers
  std::vector<std::unique_ptr<RawConnection>> slow;
  for (int i = 0; i < kSlow; ++i) {
    slow.push_back(std::make_unique<RawConnection>(port_));
    ASSERT_TRUE(slow.back()->send("GET /app-version.json HTTP/1.1\r\n"));
  }
  const auto start = Clock::now();
  std::atomic<bool> dripping{true};
  std::thread dripper([&] {
    while (dripping) {
      for (auto& connection : slow) connection->send("X-Drip: 1\r\n");
      std::this_thread::sleep_for(100ms);
    }
  });

  // Everyone else is answered while the slow clients are still sending, not after they are gone.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(normalRequest(), 200) << "request " << i;
  EXPECT_LT(Clock::now() - start, kRequestTimeout);

  // Each slow client is told its request took too long, and its connection ends.
  for (auto& connection : slow) {
    auto answer = connection->readAnswer(kRequestTimeout + 5s);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 408);
    EXPECT_EQ(errorCodeOf(*answer), "REQUEST_TIMEOUT");
    EXPECT_TRUE(connection->closedWithin(5s));
  }
  EXPECT_GE(Clock::now() - start, kRequestTimeout);
  dripping = false;
  dripper.join();
}

TEST_F(SlowClientTest, ABodyThatStopsHalfWayIsCutOffAndAnIdleConnectionClosed) {
  RawConnection stalled(port_);
  ASSERT_TRUE(stalled.send("POST /api/v1/identity/bootstrap HTTP/1.1\r\nContent-Type: application/json\r\n"
                           "Content-Length: 100\r\n\r\n{\"deviceId\":"));
  RawConnection idle(port_);
  EXPECT_EQ(normalRequest(), 200);

  auto answer = stalled.readAnswer(kRequestTimeout + 5s);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 408);
  // An idle connection has nothing to be told; it is simply closed.
  EXPECT_TRUE(idle.closedWithin(5s));
  EXPECT_FALSE(idle.readAnswer(100ms));
}

TEST_F(SlowClientTest, MoreIdleConnectionsThanTheServerKeepsDoNotLockOthersOut) {
  std::vector<std::unique_ptr<RawConnection>> idle;
  for (int i = 0; i < 300; ++i) idle.push_back(std::make_unique<RawConnection>(port_));
  // The idle connections' own time limit is a second: these are answered before it, by making room.
  const auto start = Clock::now();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(normalRequest(), 200) << "request " << i;
  EXPECT_LT(Clock::now() - start, 1000ms);
}

}  // namespace
}  // namespace tavrin::backend::testing
