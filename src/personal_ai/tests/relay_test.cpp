// The relay end to end: real libcurl against a loopback HTTPS fake provider that the test route
// reaches under the providers' own host names, trusted through a CA made for this run.

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>

#include "personal_ai/relay.h"
#include "personal_ai/stream.h"
#include "personal_ai/tests/fake_provider.h"

namespace tavrin::personal_ai {
namespace {

using nlohmann::ordered_json;
using testing::FakeProvider;

// Each test passes a request to personal_ai_request through the fixture's run(), which turns the
// outcome into a string, while a Channel collects the messages streamed back. What went out is
// read from the fake provider's list of received requests. The provider and the test route are
// shared by the whole suite, but the table of running requests is new for each test and must be
// empty when the test ends. Tests that need a request in flight run it on a second thread, wait
// for its first bytes, and only then act on it.
constexpr const char* kCompletions = "https://api.openai.com/v1/chat/completions";

// Records what a request streams back (kinds in order, the body, small messages verbatim); can play
// a channel that is gone.
class Channel {
 public:
  // The returned function keeps a pointer to this Channel, so the Channel must outlive the
  // request. Tests with a second thread declare the Channel before the future: the future is
  // destroyed first, and its destructor waits for the request.
  ChannelSender sender() {
    return [this](const ordered_json& message) {
      std::lock_guard lock(mutex_);
      // The check comes before the count, so a limit of 2 lets two messages in and throws on the
      // third, which leaves no trace in the records.
      if (gone_after_ && count_ >= *gone_after_) throw std::runtime_error("channel closed");
      ++count_;
      record(message);
      changed_.notify_all();
    };
  }
  // Takes no lock, so call it before the request starts.
  void go_away_after(std::size_t count) { gone_after_ = count; }

  // The message kinds in order, a run of bytes messages as one "bytes".
  std::vector<std::string> kinds() {
    std::lock_guard lock(mutex_);
    return kinds_;
  }
  std::string body() {
    std::lock_guard lock(mutex_);
    return body_;
  }
  // Every message other than bytes, serialised as sent.
  std::vector<std::string> plain_messages() {
    std::lock_guard lock(mutex_);
    return plain_;
  }
  bool bad_key_order() {
    std::lock_guard lock(mutex_);
    return bad_key_order_;
  }
  // Waits for body bytes, not for the status, so a true result means the answer is already
  // streaming. Bytes that came before the call count too; false means none came within 20 seconds.
  bool wait_for_bytes() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::seconds(20), [this] { return !body_.empty(); });
  }

 private:
  void record(const ordered_json& m) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : m.items()) keys.push_back(key);
    // ordered_json keeps keys in the order they were inserted, so this compares the order as sent.
    // One wrong message sets the flag for good.
    bad_key_order_ |= keys != std::vector<std::string>{"ready", "status", "bytes", "done"};
    // The first field that is set names the message, tried in the order ready, status, bytes,
    // done. A message with none set becomes "empty", which no test expects, so it shows up as a
    // failure.
    std::string kind = m["ready"].get<bool>()    ? "ready"
                       : !m["status"].is_null() ? "status " + std::to_string(m["status"].get<int>())
                       : !m["bytes"].is_null()  ? "bytes"
                       : m["done"].get<bool>()  ? "done"
                                                : "empty";
    if (kind == "bytes") {
      // Bytes travel as a JSON array of numbers; 100 becomes 'd' again here.
      for (const auto& byte : m["bytes"]) body_ += static_cast<char>(byte.get<int>());
    } else {
      plain_.push_back(m.dump());
    }
    // How the network cuts a body is not fixed, so neighbouring bytes messages are merged: ready,
    // status 200, bytes, bytes, done is kept as four kinds.
    if (kinds_.empty() || kind != "bytes" || kinds_.back() != "bytes") kinds_.push_back(kind);
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  // Counts every accepted message, each bytes message included, so it can be larger than the size
  // of kinds_.
  std::size_t count_ = 0;
  std::vector<std::string> kinds_;
  std::vector<std::string> plain_;
  std::string body_;
  bool bad_key_order_ = false;
  std::optional<std::size_t> gone_after_;
};

using Headers = std::map<std::string, std::string>;

// The parameter order differs from the field order of PersonalRequest: the method comes last here
// so that it can default to POST.
PersonalRequest request_args(std::string id, std::string url, std::optional<std::string> body, Headers headers = {},
                             std::string method = "POST") {
  return {std::move(id), std::move(url), std::move(method), std::move(headers), std::move(body)};
}

// The provider's list of received requests grows over the whole suite, so tests look at its last
// entry or compare counts from before and after, never at fixed positions.
class Relay : public ::testing::Test {
 protected:
  // The provider must be listening before route() can read its port and CA file.
  static void SetUpTestSuite() {
    provider_ = std::make_unique<FakeProvider>();
    set_test_route(route());
  }
  // The route goes first, so it never points at a provider that is already gone.
  static void TearDownTestSuite() {
    set_test_route(std::nullopt);
    provider_.reset();
  }
  void TearDown() override {
    // A cancelled or timed-out request can leave the fake still holding its answer; this lets it
    // end before the next test.
    provider_->release();
    std::lock_guard lock(requests_.mutex);
    EXPECT_TRUE(requests_.tasks.empty()) << "every registered id is removed again";
  }

  // The command's error text, or "" when it answered null.
  std::string run(std::string_view window, const PersonalRequest& request, Channel& channel) {
    try {
      // The call returns only when the request is over, so the channel's records are complete once
      // run() returns. A test that must act during a request has to start run() on another thread.
      EXPECT_EQ(personal_ai_request(window, request, channel.sender(), requests_), nullptr);
      return "";
    } catch (const std::exception& error) {
      return error.what();
    }
  }
  std::size_t received_count() { return provider_->received().size(); }

  static TestRoute route(std::optional<long> time_limit_ms = std::nullopt) {
    // The two empty fields in front of the address stand for host and port in libcurl's connect-to
    // form and match any, so one route serves all the provider hosts.
    return {"::127.0.0.1:" + std::to_string(provider_->port()), provider_->ca_file(), time_limit_ms};
  }

  static inline std::unique_ptr<FakeProvider> provider_;
  // A new fixture object is made for each test, so tests can reuse ids such as "a" without meeting
  // each other's entries.
  Requests requests_;
};

TEST_F(Relay, StreamsReadyStatusBytesDoneToTheUrlAsParsed) {
  Channel channel;
  // 80 bytes is the longest id accepted; the refusal test below uses 81.
  const std::string id(80, 'i');
  const Headers headers = {{"authorization", "Bearer sk-test"}, {"content-type", "application/json"}};
  // Parsing lowers the case of scheme and host, drops the default port and folds "x/..", which
  // leaves the same URL as kCompletions. The target checked below shows that the parsed form is
  // what gets sent.
  const auto args = request_args(id, "HTTPS://API.OpenAI.com:443/v1/x/../chat/completions", R"({"stream":true})", headers);
  ASSERT_EQ(run("main", args, channel), "");

  EXPECT_EQ(channel.kinds(), (std::vector<std::string>{"ready", "status 200", "bytes", "done"}));
  EXPECT_EQ(channel.body(), testing::kStreamBody);
  EXPECT_EQ(channel.plain_messages(), (std::vector<std::string>{
                                         R"({"ready":true,"status":null,"bytes":null,"done":false})",
                                         R"({"ready":false,"status":200,"bytes":null,"done":false})",
                                         R"({"ready":false,"status":null,"bytes":null,"done":true})",
                                     }));
  EXPECT_FALSE(channel.bad_key_order()) << "every message has ready, status, bytes, done in this order";

  const auto received = provider_->received().back();
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.target, "/v1/chat/completions");
  EXPECT_EQ(received.body, R"({"stream":true})");
  ASSERT_EQ(received.headers.count("authorization"), 1u);
  ASSERT_EQ(received.headers.count("content-type"), 1u);
  EXPECT_EQ(received.headers.find("authorization")->second, "Bearer sk-test");
  EXPECT_EQ(received.headers.find("content-type")->second, "application/json");
  EXPECT_EQ(received.headers.count("accept"), 0u) << "the relay adds no header of its own";
  EXPECT_EQ(received.headers.count("expect"), 0u);
}

TEST_F(Relay, RelaysOtherStatusesAndSendsExactlyWhatWasGiven) {
  Channel not_found;
  ASSERT_EQ(run("main", request_args("a", kCompletions, "status:404"), not_found), "");
  EXPECT_EQ(not_found.kinds(), (std::vector<std::string>{"ready", "status 404", "bytes", "done"}));
  EXPECT_EQ(not_found.body(), "answer 404");

  // A null body goes without a body and without a content type, also for a POST destination.
  Channel no_body;
  ASSERT_EQ(run("main", request_args("a", "https://api.anthropic.com/v1/messages", std::nullopt,
                                     {{"x-api-key", "k"}, {"anthropic-version", "2023-06-01"}}),
                no_body),
            "");
  auto received = provider_->received().back();
  EXPECT_EQ(received.target, "/v1/messages");
  EXPECT_EQ(received.body, "");
  // libcurl labels a POST as form data by default, so this fails if the relay stops removing that
  // header when none was given.
  EXPECT_EQ(received.headers.count("content-type"), 0u);
  ASSERT_EQ(received.headers.count("anthropic-version"), 1u);
  EXPECT_EQ(received.headers.find("anthropic-version")->second, "2023-06-01");

  // The largest body, an empty header value (the fake drops such headers), and a model-list GET.
  Channel largest;
  // The body limit is inclusive, and an empty id is accepted as well. One byte more is refused in
  // the table of refused calls.
  ASSERT_EQ(run("main", request_args("", kCompletions, std::string(kMaxRequestBodyBytes, 'b'), {{"authorization", ""}}),
                largest),
            "");
  received = provider_->received().back();
  EXPECT_EQ(received.body.size(), kMaxRequestBodyBytes);

  Channel list;
  ASSERT_EQ(run("main", request_args("a", "https://generativelanguage.googleapis.com/v1beta/models?pageSize=1000",
                                     std::nullopt, {{"x-goog-api-key", "g"}}, "GET"),
                list),
            "");
  EXPECT_EQ(list.kinds(), (std::vector<std::string>{"ready", "status 200", "bytes", "done"}));
  // The query has to survive the parsing of the URL.
  EXPECT_EQ(provider_->received().back().target, "/v1beta/models?pageSize=1000");
}

TEST_F(Relay, ARedirectFailsWithoutAStatusMessage) {
  // 399 is the top of the 3xx range, so the range is tested and not just the common redirect
  // codes. The 404 above is relayed as an ordinary answer.
  for (const char* scenario : {"status:302", "status:301", "status:399"}) {
    Channel channel;
    EXPECT_EQ(run("main", request_args("r", kCompletions, scenario), channel), "Personal AI request failed");
    // The ready message goes out before the provider's status is known, so it is there even when
    // the request then fails.
    EXPECT_EQ(channel.kinds(), std::vector<std::string>{"ready"}) << scenario;
  }
}

TEST_F(Relay, BodiesOverEightMillionBytesFail) {
  Channel exact;
  // The limit is inclusive: 8000000 bytes end with done, 8000001 fail.
  ASSERT_EQ(run("main", request_args("s", kCompletions, "size:8000000"), exact), "");
  EXPECT_EQ(exact.body().size(), kMaxResponseBytes);
  EXPECT_EQ(exact.kinds().back(), "done");

  Channel over;
  EXPECT_EQ(run("main", request_args("s", kCompletions, "size:8000001"), over), "Personal AI request failed");
  // Pieces passed on before the limit was met are not taken back. The page may hold part of the
  // body, and the missing done message tells it the body is incomplete.
  EXPECT_LE(over.body().size(), kMaxResponseBytes);
  EXPECT_EQ(over.kinds(), (std::vector<std::string>{"ready", "status 200", "bytes"}));
}

TEST_F(Relay, ADuplicateIdIsRefusedWhileTheFirstRequestGoesOn) {
  Channel first;
  auto running = std::async(std::launch::async, [&] { return run("main", request_args("d", kCompletions, "hold"), first); });
  // Bytes on the channel prove that the first request has its id in the table. Without this wait
  // either call could register "d" first.
  ASSERT_TRUE(first.wait_for_bytes());

  Channel duplicate;
  EXPECT_EQ(run("main", request_args("d", kCompletions, "x"), duplicate), "Duplicate request");
  EXPECT_TRUE(duplicate.kinds().empty()) << "the refused call sends nothing on its own channel";

  // Releases only answers already held, so it must come after the wait above; an answer held later
  // would stay held.
  provider_->release();
  EXPECT_EQ(running.get(), "");
  EXPECT_EQ(first.kinds(), (std::vector<std::string>{"ready", "status 200", "bytes", "done"}));
  EXPECT_EQ(first.body(), "data: first\n\n");

  Channel after;
  EXPECT_EQ(run("main", request_args("d", kCompletions, "x"), after), "") << "the id is free once the first ended";
}

TEST_F(Relay, CancelAbortsARunningRequestAndFreesItsId) {
  Channel held;
  auto running = std::async(std::launch::async, [&] { return run("main", request_args("c", kCompletions, "hold"), held); });
  ASSERT_TRUE(held.wait_for_bytes());

  // A cancel from another window, or for another id, changes nothing.
  EXPECT_EQ(personal_ai_cancel("oauth-1", "c", requests_), nullptr);
  // Both calls answer null just as a real cancel does, so the answer cannot show whether anything
  // was stopped. The wait below does: a timeout means the request is still running.
  EXPECT_EQ(personal_ai_cancel("main", "unknown", requests_), nullptr);
  EXPECT_EQ(running.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);

  const auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(personal_ai_cancel("main", "c", requests_), nullptr);
  // A cancel ends in the same error text as other failures, and the channel gets no done message.
  EXPECT_EQ(running.get(), "Personal AI request failed");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << "a cancel does not wait for I/O";
  EXPECT_EQ(held.kinds(), (std::vector<std::string>{"ready", "status 200", "bytes"}));
  EXPECT_EQ(held.body(), "data: first\n\n");

  Channel again;
  EXPECT_EQ(run("main", request_args("c", kCompletions, "x"), again), "") << "the id is free again";
}

TEST_F(Relay, TheTimeLimitCoversReadingTheBody) {
  // The fake sends one piece and then goes silent, so the limit of 1500 ms has to run out while
  // the body is being read, after the status has been relayed.
  set_test_route(route(1500));
  Channel channel;
  const auto started = std::chrono::steady_clock::now();
  const auto error = run("main", request_args("t", kCompletions, "hold"), channel);
  const auto took = std::chrono::steady_clock::now() - started;
  // The route is shared by the suite, so the short limit is taken off before anything is checked
  // and cannot reach later tests.
  set_test_route(route());
  EXPECT_EQ(error, "Personal AI request failed");
  EXPECT_EQ(channel.kinds(), (std::vector<std::string>{"ready", "status 200", "bytes"}));
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST_F(Relay, ALostChannelEndsTheRequestWithoutADoneMessage) {
  Channel channel;
  channel.go_away_after(2);  // ready and status arrive; the first body piece finds no channel
  EXPECT_EQ(run("main", request_args("g", kCompletions, "x"), channel), "Personal AI request failed");
  EXPECT_EQ(channel.kinds(), (std::vector<std::string>{"ready", "status 200"}));

  Channel never;
  // Even the ready message fails here. The exception from the sender comes out as the general
  // error, not as "channel closed", and TearDown checks that the id was removed all the same.
  never.go_away_after(0);
  EXPECT_EQ(run("main", request_args("g", kCompletions, "x"), never), "Personal AI request failed");
}

TEST_F(Relay, RefusedCallsSendNothingAnywhere) {
  const Headers pairs = {{"authorization", "Bearer a\r\nx-injected: 1"}};
  const auto none = std::nullopt;
  struct Case {
    const char* name;
    const char* window;
    PersonalRequest request;
    std::string error;
  };
  // The first case has a bad URL as well, so its error shows that the window is checked before the
  // request. The NUL case gives its length, because a string made from the literal alone would end
  // at the NUL.
  const Case cases[] = {
      {"pop-up first", "oauth-1", request_args("a", "https://example.com/", none), "Unsupported window"},
      {"id of 81 bytes", "main", request_args(std::string(81, 'i'), kCompletions, none), "Unsupported personal request"},
      {"other host", "main", request_args("a", "https://example.com/v1/chat/completions", none), "Unsupported personal request"},
      {"wrong method", "main", request_args("a", kCompletions, none, {}, "GET"), "Unsupported personal request"},
      {"lower-case method", "main", request_args("a", kCompletions, none, {}, "post"), "Unsupported personal request"},
      {"body too large", "main", request_args("a", kCompletions, std::string(kMaxRequestBodyBytes + 1, 'b')),
       "Unsupported personal request"},
      {"capitalised header", "main", request_args("a", kCompletions, none, {{"Content-Type", "text/plain"}}),
       "Unsupported personal header"},
      {"header of another host", "main", request_args("a", kCompletions, none, {{"x-api-key", "k"}}),
       "Unsupported personal header"},
      {"CR LF in a header value", "main", request_args("a", kCompletions, "x", pairs), "Unsupported personal header"},
      {"LF in a header value", "main", request_args("a", kCompletions, "x", {{"content-type", "a\nb"}}),
       "Unsupported personal header"},
      {"NUL in a header value", "main", request_args("a", kCompletions, "x", {{"content-type", std::string("a\0b", 3)}}),
       "Unsupported personal header"},
  };
  const auto before = received_count();
  for (const auto& c : cases) {
    Channel channel;
    EXPECT_EQ(run(c.window, c.request, channel), c.error) << c.name;
    // Refusal comes before the ready message, so the channel stays empty.
    EXPECT_TRUE(channel.kinds().empty()) << c.name;
  }
  EXPECT_EQ(received_count(), before) << "no refused call reached the provider";
}

TEST_F(Relay, ABrokenTableRefusesRequestsAndIgnoresCancels) {
  {
    // The inner block gives the mutex back before the relay is called on the same table; holding
    // it across the call could deadlock.
    std::lock_guard lock(requests_.mutex);
    requests_.tasks.emplace("kept", std::stop_source());
    requests_.broken = true;
  }
  Channel channel;
  EXPECT_EQ(run("main", request_args("a", kCompletions, "x"), channel), "Request state unavailable");
  EXPECT_TRUE(channel.kinds().empty());
  EXPECT_EQ(personal_ai_cancel("main", "kept", requests_), nullptr);
  std::lock_guard lock(requests_.mutex);
  // A default-made stop_source can be asked to stop, so false here means that the cancel left the
  // entry alone.
  EXPECT_FALSE(requests_.tasks.at("kept").stop_requested());
  // The entry was put in by hand and no request will remove it, so it is cleared before TearDown
  // expects an empty table.
  requests_.tasks.clear();
}

}  // namespace
}  // namespace tavrin::personal_ai
