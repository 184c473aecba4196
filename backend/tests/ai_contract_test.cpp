// Server AI: model list versions, streamed completions, one cancel, usage and the request limit.

#include "backend_fixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::backend::testing {
namespace {

// Drives a test-mode server over loopback HTTP and checks the AI routes as a client sees them: the
// model list, completions sent as server-sent events, cancelling, usage figures and the
// provider-shaped chat route. Each test gets its own server and a freshly bootstrapped device
// session, whose token authorises the calls to the app's routes. One helper cuts a stream into
// events and another joins the delta texts, so tests compare whole answers and not chunk
// boundaries. Hooks under /test/v1 set the stream's pace or the usage counters before the
// behaviour under test runs.
constexpr const char* kRequestId = "3f0c6a52-8d4b-4c1e-9a7f-2b5d6e8f9a01";

class AITest : public BackendTest {
 protected:
  void SetUp() override {
    // Test mode opens the hooks that the cancel and limit tests post to. The server has to be
    // listening before bootstrap() can send its request.
    startServer(true);
    token_ = bootstrap().at("session").at("accessToken");
  }

  static std::string completionBody(const std::string& requestId, const std::string& prompt) {
    // The extra braces round the role and content pairs make "messages" an array holding one
    // object. The 2048 output tokens are the figure the cancel test expects to see reserved.
    return nlohmann::json{{"requestId", requestId}, {"provider", "openai"}, {"model", "gpt-4o-mini"},
                          {"messages", {{{"role", "user"}, {"content", prompt}}}}, {"maxOutputTokens", 2048}}
        .dump();
  }

  // The events of a completion stream as (name, data) pairs.
  static std::vector<std::pair<std::string, nlohmann::json>> events(const std::string& stream) {
    std::vector<std::pair<std::string, nlohmann::json>> out;
    std::size_t start = 0;
    // After each event, start moves past the blank line, so at the end it marks how much of the
    // stream was made of complete events.
    for (std::size_t end; (end = stream.find("\n\n", start)) != std::string::npos; start = end + 2) {
      const std::string event = stream.substr(start, end - start);
      const auto newline = event.find('\n');
      // Both offsets are 7 because "event: " has seven characters, and so has the newline plus
      // "data: ". In "event: done\ndata: {}" the newline is at 11, so the name is the 4 characters
      // from 7 and the JSON starts at 18. An event with further lines, or with its lines swapped,
      // would not parse here.
      out.emplace_back(event.substr(7, newline - 7), nlohmann::json::parse(event.substr(newline + 7)));
    }
    EXPECT_EQ(start, stream.size()) << "the stream ends with a complete event";
    return out;
  }

  std::string answerOf(const std::string& stream) {
    std::string text;
    for (const auto& [name, data] : events(stream))
      if (name == "delta") text += data.at("text").get<std::string>();
    return text;
  }

  // Reading the figures must not count as a request: the limit test reads 12 before and after a
  // refusal.
  nlohmann::json usage() {
    auto res = client_->Get("/api/v1/ai/usage", device(token_));
    EXPECT_EQ(res->status, 200);
    return json(res).at("data");
  }

  std::string token_;
};

TEST_F(AITest, ListsModelsForCatalogueVersionsThreeAndTwoAndRefusesOthers) {
  for (const char* version : {"3", "2"}) {
    auto res = client_->Get(std::string("/api/v1/ai/models?catalogVersion=") + version, device(token_));
    ASSERT_EQ(res->status, 200) << version;
    const auto body = json(res);
    ASSERT_GE(body.at("data").size(), 1u);
    for (const auto& model : body.at("data")) {
      for (const char* field : {"provider", "id", "displayName", "limitPeriod"}) EXPECT_TRUE(model.at(field).is_string());
      EXPECT_TRUE(model.at("usageMultiplier").is_number());
      EXPECT_TRUE(model.at("unlimited").is_boolean());
      // The check is for absence, so even an empty or null connectionId in the list would fail.
      EXPECT_FALSE(model.contains("connectionId"));
    }
    // Still 0 on the second pass, so listing models does not count towards the request limit.
    EXPECT_EQ(body.at("usage").at("requestCount"), 0);
  }
  auto old = client_->Get("/api/v1/ai/models?catalogVersion=1", device(token_));
  ASSERT_EQ(old->status, 400);
  EXPECT_EQ(errorCode(old), "VALIDATION_ERROR");
  // The version is a valid one, which leaves the absent token as the reason for the 401.
  auto anonymous = client_->Get("/api/v1/ai/models?catalogVersion=3");
  EXPECT_EQ(anonymous->status, 401);
}

TEST_F(AITest, StreamsTheSameAnswerForTheSameRequestEndingWithDoneAndCountsIt) {
  auto first = post("/api/v1/ai/completions", completionBody(kRequestId, "Describe the harbour at dawn"), device(token_));
  ASSERT_EQ(first->status, 200);
  EXPECT_EQ(first->get_header_value("content-type"), "text/event-stream");
  const auto list = events(first->body);
  ASSERT_GE(list.size(), 3u);
  EXPECT_EQ(list.back().first, "done");
  const std::string answer = answerOf(first->body);
  EXPECT_NE(answer.find("Describe the harbour at dawn"), std::string::npos);

  // Only the request id differs. Equal text shows that the answer does not depend on the id, and
  // the count of 2 below shows that the second call was counted separately.
  auto again = post("/api/v1/ai/completions", completionBody("3f0c6a52-8d4b-4c1e-9a7f-2b5d6e8f9a02", "Describe the harbour at dawn"),
                    device(token_));
  EXPECT_EQ(answerOf(again->body), answer);
  const auto figures = usage();
  EXPECT_EQ(figures.at("requestCount"), 2);
  // Reserved tokens are back at 0 once both streams have ended; what remains is booked as
  // consumed.
  EXPECT_EQ(figures.at("reservedTokens"), 0);
  EXPECT_GT(figures.at("consumedTokens").get<std::int64_t>(), 0);
}

TEST_F(AITest, RefusesMalformedCompletionRequests) {
  const nlohmann::json good = nlohmann::json::parse(completionBody(kRequestId, "x"));
  for (const auto& [field, value] : std::vector<std::pair<std::string, nlohmann::json>>{
           {"requestId", "not-a-uuid"}, {"model", "unknown"}, {"messages", nlohmann::json::array()},
           {"messages", {{{"role", "robot"}, {"content", "x"}}}}, {"maxOutputTokens", 0}}) {
    // Each round starts from a fresh copy of the good body, so exactly one field is wrong at a
    // time.
    nlohmann::json body = good;
    body[field] = value;
    auto res = post("/api/v1/ai/completions", body.dump(), device(token_));
    ASSERT_EQ(res->status, 400) << field;
    EXPECT_EQ(errorCode(res), "VALIDATION_ERROR");
  }
  EXPECT_EQ(usage().at("requestCount"), 0);
}

TEST_F(AITest, CancelStopsTheRunningStreamBeforeDoneAndAnswersFalseForOthers) {
  // The delay of 600000 ms is ten minutes between pieces, so the stream cannot run to its end
  // before the cancel arrives.
  ASSERT_EQ(post("/test/v1/ai/pace", R"({"pieceDelayMillis":600000})")->status, 200);
  std::string received;
  std::atomic<bool> started{false};
  std::thread reader([&] {
    // The reader has its own client because client_ must stay free for the usage and cancel calls
    // while this request is still open.
    httplib::Client streaming("127.0.0.1", port_);
    httplib::Request req;
    req.method = "POST";
    req.path = "/api/v1/ai/completions";
    req.headers = device(token_);
    req.body = completionBody(kRequestId, "Hold on");
    req.set_header("content-type", "application/json");
    req.content_receiver = [&](const char* data, std::size_t size, std::uint64_t, std::uint64_t) {
      received.append(data, size);
      // Set after the append, so the main thread goes on only when some of the stream has arrived.
      // It reads the received text itself only after join().
      started = true;
      return true;
    };
    streaming.send(req);
  });
  while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  // While it runs the tokens stay reserved.
  EXPECT_EQ(usage().at("reservedTokens"), 2048);

  auto cancelled = post("/api/v1/ai/completions/cancel", nlohmann::json{{"requestId", kRequestId}}.dump(), device(token_));
  ASSERT_EQ(cancelled->status, 200);
  EXPECT_EQ(json(cancelled).at("data"), (nlohmann::json{{"cancelled", true}}));
  reader.join();
  EXPECT_EQ(received.find("event: done"), std::string::npos);
  EXPECT_NE(received.find("event: delta"), std::string::npos);

  // The same id again: its stream has ended, so there is nothing left to cancel and the answer is
  // false.
  auto unknown = post("/api/v1/ai/completions/cancel", nlohmann::json{{"requestId", kRequestId}}.dump(), device(token_));
  EXPECT_EQ(json(unknown).at("data"), (nlohmann::json{{"cancelled", false}}));
  EXPECT_EQ(usage().at("reservedTokens"), 0);
}

TEST_F(AITest, AUsedUpAllowanceRefusesFurtherCompletions) {
  // The count is set past the limit, 12 against 10, and the refused completion below must leave it
  // at 12.
  auto set = post("/test/v1/ai/usage", R"({"requestCount":12,"requestLimit":10})", device(token_));
  ASSERT_EQ(set->status, 200);
  EXPECT_EQ(usage().at("requestCount"), 12);
  auto refused = post("/api/v1/ai/completions", completionBody(kRequestId, "x"), device(token_));
  ASSERT_EQ(refused->status, 429);
  EXPECT_EQ(errorCode(refused), "AI_LIMIT_REACHED");
  EXPECT_EQ(usage().at("requestCount"), 12);
}

TEST_F(AITest, TheProviderShapedRoutesCheckTheKeyAndStreamChatCompletionChunksEndingWithDone) {
  EXPECT_EQ(client_->Get("/v1/models")->status, 401);
  const httplib::Headers key{{"authorization", "Bearer sk-test"}};
  auto models = client_->Get("/v1/models", key);
  ASSERT_EQ(models->status, 200);
  EXPECT_EQ(json(models).at("data").at(0).at("id"), "gpt-4o-mini");

  const std::string request = nlohmann::json{{"model", "gpt-4o-mini"}, {"stream", true},
      {"messages", {{{"role", "user"}, {"content", "Describe the harbour at dawn"}}}}}.dump();
  EXPECT_EQ(post("/v1/chat/completions", request)->status, 401);
  auto res = post("/v1/chat/completions", request, key);
  ASSERT_EQ(res->status, 200);
  std::string text;
  std::vector<std::string> finishes;
  std::size_t start = 0;
  std::string last;
  for (std::size_t end; (end = res->body.find("\n\n", start)) != std::string::npos; start = end + 2) {
    last = res->body.substr(start, end - start);
    ASSERT_EQ(last.rfind("data: ", 0), 0u) << last;
    // The closing marker is not JSON, so it is skipped before parsing, but it stays in last for
    // the check after the loop.
    if (last == "data: [DONE]") continue;
    const auto choice = nlohmann::json::parse(last.substr(6)).at("choices").at(0);
    if (choice.at("delta").contains("content")) text += choice.at("delta").at("content").get<std::string>();
    if (!choice.at("finish_reason").is_null()) finishes.push_back(choice.at("finish_reason"));
  }
  EXPECT_EQ(start, res->body.size());
  EXPECT_EQ(last, "data: [DONE]");
  // One entry in the whole stream: the other chunks must carry a null finish_reason.
  EXPECT_EQ(finishes, std::vector<std::string>{"stop"});
  // The same answer the server route writes for the same prompt.
  auto server = post("/api/v1/ai/completions", completionBody(kRequestId, "Describe the harbour at dawn"), device(token_));
  EXPECT_EQ(text, answerOf(server->body));
}

}  // namespace
}  // namespace tavrin::backend::testing
