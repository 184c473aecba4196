// Server AI: the model list, completions streamed as server-sent events, their cancellation and the
// caller's allowance. The stand-in has no model behind it: answers are written here from the request
// alone, the same answer for the same request, so the flow runs without the internet.

#include "ai_answers.h"
#include "api_error.h"
#include "server.h"
#include "tokens.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <string>
#include <thread>
#include <vector>

namespace tavrin::backend {
namespace {

constexpr std::int64_t kWeekMillis = 7LL * 24 * 60 * 60 * 1000;
constexpr std::int64_t kDefaultRequestLimit = 50;
constexpr std::int64_t kDefaultTokenLimit = 500'000;
constexpr std::int64_t kMaxOutputTokens = 8192;
constexpr std::int64_t kDefaultPieceDelayMillis = 30;

// A catalogue entry. Provider and id together are the lookup key; the other fields reach the
// client through modelJson.
struct ServerModel {
  const char* provider;
  const char* id;
  const char* displayName;
  double usageMultiplier;
  std::int64_t dailyRequestLimit;
};

constexpr ServerModel kModels[] = {
    {"openai", "gpt-4o-mini", "GPT-4o mini", 1, 50},
    {"anthropic", "claude-haiku-5-5", "Claude Haiku 5.5", 2, 25},
};

// One identity's allowance. A resetsAt of 0 means the period has not started; usageOf sets it on
// first use. reservedTokens holds the output tokens that running completions asked for, until
// their streams end.
struct Usage {
  std::int64_t requestCount = 0;
  std::int64_t requestLimit = kDefaultRequestLimit;
  std::int64_t consumedTokens = 0;
  std::int64_t tokenLimit = kDefaultTokenLimit;
  std::int64_t reservedTokens = 0;
  std::int64_t resetsAt = 0;
  std::string limitPeriod = "week";
  bool unlimited = false;
};

// Shared by the running table and the stream that serves it. identityId is set before the object
// is shared and does not change afterwards; cancelled is read and written under AIState::mutex.
struct Completion {
  std::string identityId;
  bool cancelled = false;
};

// Allowances and running completions. Stream writers run outside the server's lock, so this has its own.
struct AIState {
  // Guards every field below, and the cancelled flag of each running Completion.
  std::mutex mutex;
  std::map<std::string, Usage> usage;                           // by identity
  // An entry lives from the moment a request is accepted until its stream is released, which is
  // what makes a request id unique among running completions only.
  std::map<std::string, std::shared_ptr<Completion>> running;   // by request id
  std::int64_t pieceDelayMillis = kDefaultPieceDelayMillis;
  nlohmann::json lastRequest;                                   // size and shape of the last completion request
  Usage preset;                                                 // what a new identity starts with (tests change it)

  // The caller's allowance; a period that has ended starts afresh.
  Usage& usageOf(const std::string& identityId) {
    // The caller must hold the mutex, and keep it while using the returned reference. Later
    // insertions do not invalidate that reference, because std::map does not move its elements.
    auto found = usage.find(identityId);
    if (found == usage.end()) found = usage.emplace(identityId, preset).first;
    Usage& current = found->second;
    const std::int64_t now = nowMillis();
    // A new identity copies the preset, whose resetsAt is 0, so its week runs from its first
    // request rather than from a common date.
    if (current.resetsAt == 0) {
      current.resetsAt = now + kWeekMillis;
    } else if (current.resetsAt <= now) {
      // Only the spent figures restart. reservedTokens stays, since completions still running will
      // subtract their share when they end, and the limits stay as they were set.
      current.requestCount = 0;
      current.consumedTokens = 0;
      current.resetsAt = now + kWeekMillis;
    }
    return current;
  }
};

nlohmann::json usageJson(const Usage& usage) {
  return {{"requestCount", usage.requestCount}, {"requestLimit", usage.requestLimit},
          {"consumedTokens", usage.consumedTokens}, {"tokenLimit", usage.tokenLimit},
          {"reservedTokens", usage.reservedTokens}, {"resetsAt", isoTime(usage.resetsAt)},
          {"limitPeriod", usage.limitPeriod}, {"unlimited", usage.unlimited}};
}

// Mixes two sources: the daily limit and multiplier belong to the model, while requestLimit,
// limitPeriod and unlimited come from the caller's allowance and are the same for each model.
nlohmann::json modelJson(const ServerModel& model, const Usage& usage) {
  return {{"provider", model.provider}, {"id", model.id}, {"displayName", model.displayName},
          {"usageMultiplier", model.usageMultiplier}, {"requestLimit", usage.requestLimit},
          {"dailyRequestLimit", model.dailyRequestLimit}, {"limitPeriod", usage.limitPeriod},
          {"unlimited", usage.unlimited}};
}

// Both parts must match the same row, so a known id under another provider gives null. The pointer
// refers to the constant table and stays valid for the whole run.
const ServerModel* findModel(const std::string& provider, const std::string& id) {
  for (const auto& model : kModels)
    if (provider == model.provider && id == model.id) return &model;
  return nullptr;
}

bool isUuid(const std::string& text) {
  // Compiled once, on first use. regex_match needs the whole text to match, so extra characters
  // before or after a UUID are refused.
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  return std::regex_match(text, uuid);
}

ApiError limitReached() {
  return {429, "AI_LIMIT_REACHED", "errors.api.aiLimitReached", "The AI request limit of this period is used up."};
}

// The messages of a completion request: a non-empty list of {role, content} with known roles.
std::vector<AIMessage> requireMessages(const nlohmann::json& body) {
  auto it = body.find("messages");
  // The type is checked before the contents are read. One bad entry refuses the whole request, as
  // the exception discards the messages collected so far.
  if (it == body.end() || !it->is_array() || it->empty()) throw validationError("Field \"messages\" must be a non-empty list.");
  std::vector<AIMessage> messages;
  for (const auto& entry : *it) {
    if (!entry.is_object()) throw validationError("Every message must be an object.");
    auto role = entry.find("role");
    auto content = entry.find("content");
    // Only the type of the content matters here: an empty text passes, unlike in requireString.
    if (role == entry.end() || !role->is_string() || content == entry.end() || !content->is_string())
      throw validationError("Every message needs a text \"role\" and \"content\".");
    const std::string name = role->get<std::string>();
    if (name != "system" && name != "user" && name != "assistant") throw validationError("Unknown message role.");
    messages.push_back({name, content->get<std::string>()});
  }
  return messages;
}

std::int64_t requireOutputTokens(const nlohmann::json& body) {
  auto it = body.find("maxOutputTokens");
  // The order matters: get would throw a library exception on a value that is not a number. The
  // integer test also refuses 10.5, 10.0 and "10"; both 1 and 8192 are accepted.
  if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 1 ||
      it->get<std::int64_t>() > kMaxOutputTokens)
    throw validationError("Field \"maxOutputTokens\" must be an integer from 1 to 8192.");
  return it->get<std::int64_t>();
}

std::string sseEvent(const std::string& name, const nlohmann::json& data) {
  // dump escapes line breaks inside strings, so the data fits on one line; the empty line is what
  // ends an event for the client.
  return "event: " + name + "\ndata: " + data.dump() + "\n\n";
}

// Waits `millis`, waking early when the completion is cancelled; true when it was.
bool waitOrCancelled(AIState& state, const Completion& completion, std::int64_t millis) {
  // The steady clock keeps the wait correct when the system time is changed.
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(millis);
  for (;;) {
    {
      // The lock covers only the check and is released before the sleep, otherwise the cancel
      // route could not set the flag. With 0 millis the flag is still checked once before the
      // function returns false.
      std::lock_guard lock(state.mutex);
      if (completion.cancelled) return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    // Sleeps of at most 10 ms bound how late a cancellation is noticed, and the minimum keeps the
    // last sleep from running past the deadline. With 25 ms to wait, the sleeps are about 10, 10
    // and 5.
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(until - now, std::chrono::milliseconds(10)));
  }
}

}  // namespace

void addAIRoutes(BackendServer& server) {
  // Each handler and stream callback that needs the state holds a shared pointer to it, so it
  // outlives this function and any stream still running.
  auto state = std::make_shared<AIState>();

  server.route("GET", "/api/v1/ai/models", [&server, state](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    const std::string version = req.get_param_value("catalogVersion");
    if (version != "2" && version != "3") throw validationError("Unknown catalogue version.");
    // Held until the response is built, because usage is a reference into the shared map. Reading
    // the allowance may also create it or restart its period.
    std::lock_guard lock(state->mutex);
    const Usage& usage = state->usageOf(identityId);
    nlohmann::json data = nlohmann::json::array();
    for (const auto& model : kModels) data.push_back(modelJson(model, usage));
    res.set_content(nlohmann::json{{"data", data}, {"usage", usageJson(usage)}}.dump(), "application/json");
  });

  server.route("GET", "/api/v1/ai/usage", [&server, state](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    std::lock_guard lock(state->mutex);
    writeData(res, usageJson(state->usageOf(identityId)));
  });

  server.route("POST", "/api/v1/ai/completions", [&server, state](const httplib::Request& req, httplib::Response& res) {
    // Everything up to the answer pieces runs before the lock is taken, so a refused body costs
    // the caller no request and long texts do not hold up other streams.
    const std::string identityId = server.authenticate(req);
    const nlohmann::json body = parseObjectBody(req);
    const std::string requestId = requireString(body, "requestId");
    if (!isUuid(requestId)) throw validationError("Field \"requestId\" must be a UUID.");
    const ServerModel* model = findModel(requireString(body, "provider"), requireString(body, "model"));
    if (model == nullptr) throw validationError("Unknown model.");
    const std::vector<AIMessage> messages = requireMessages(body);
    const std::int64_t reserved = requireOutputTokens(body);
    const std::vector<std::string> pieces = answerPieces(messages);

    auto completion = std::make_shared<Completion>();
    completion->identityId = identityId;
    std::int64_t delay = 0;
    {
      std::lock_guard lock(state->mutex);
      // The duplicate check, the limit check and the counting share one lock, so two simultaneous
      // requests cannot both take the last slot or the same id. With a limit of 50, a count of 49
      // passes and becomes 50; the next request gets a 429. Both exceptions are thrown before
      // anything is changed.
      if (state->running.count(requestId) != 0) throw conflict("A completion with this request id is running.");
      Usage& usage = state->usageOf(identityId);
      if (!usage.unlimited && usage.requestCount >= usage.requestLimit) throw limitReached();
      usage.requestCount += 1;
      // Taken back by the release callback below, which must subtract the same amount.
      usage.reservedTokens += reserved;
      state->running[requestId] = completion;
      // Copied, so a later change of pace leaves this answer alone.
      delay = state->pieceDelayMillis;
      state->lastRequest = {{"bytes", req.body.size()}, {"messages", messages.size()}};
    }
    // The whole answer is already known, so its cost is fixed here. The release callback charges
    // it in full, even if the stream is cancelled halfway.
    const std::int64_t used = tokenEstimate(messages, pieces);

    // One piece per call of the provider; the pacing makes the answer arrive as a stream would.
    auto next = std::make_shared<std::size_t>(0);
    res.set_header("cache-control", "no-store");
    res.set_chunked_content_provider(
        "text/event-stream",
        [state, completion, pieces, next, delay](std::size_t, httplib::DataSink& sink) {
          // A cancelled answer ends at once, without "done".
          if (waitOrCancelled(*state, *completion, *next == 0 ? 0 : delay)) {
            // done closes the chunked body properly, so the client sees a complete response that
            // merely lacks the final event.
            sink.done();
            return true;
          }
          std::string chunk;
          // An answer of n pieces takes n + 1 calls: one "delta" for each piece, then one "done"
          // event when next equals n.
          if (*next < pieces.size()) {
            chunk = sseEvent("delta", {{"text", pieces[*next]}});
          } else {
            chunk = sseEvent("done", nlohmann::json::object());
          }
          // Returning false gives up the stream when the client can no longer be written to; the
          // release callback still runs.
          if (!sink.write(chunk.data(), chunk.size())) return false;
          // Tested before next is advanced, so it holds only in the call that has just sent the
          // "done" event, not in the one that sent the last piece.
          if (*next == pieces.size()) sink.done();
          *next += 1;
          return true;
        },
        [state, completion, requestId, identityId, reserved, used](bool) {
          // Runs once the response is over, whether it finished, was cancelled or broke off. It
          // frees the request id for reuse and settles the reservation against the real estimate.
          std::lock_guard lock(state->mutex);
          state->running.erase(requestId);
          // The handler created this entry through usageOf and entries are not erased, so the
          // lookup finds it.
          Usage& usage = state->usage[identityId];
          // Clamped at 0 because the test route may have lowered the figure meanwhile: with 100
          // left and 500 to return, the result is 0, not -400.
          usage.reservedTokens = std::max<std::int64_t>(0, usage.reservedTokens - reserved);
          usage.consumedTokens += used;
        });
  });

  server.route("POST", "/api/v1/ai/completions/cancel", [&server, state](const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server.authenticate(req);
    const std::string requestId = requireString(parseObjectBody(req), "requestId");
    std::lock_guard lock(state->mutex);
    auto it = state->running.find(requestId);
    // Only the caller's own running completion can be stopped; any other id is answered as not cancelled.
    const bool cancelled = it != state->running.end() && it->second->identityId == identityId;
    // Only raises the flag. The stream notices it in waitOrCancelled, ends itself and then leaves
    // the running table, so a second cancel sent before that is also answered true.
    if (cancelled) it->second->cancelled = true;
    writeData(res, {{"cancelled", cancelled}});
  });

  // Without test mode the routes below are not registered at all.
  if (!server.options().testMode) return;

  // Sets fields of every allowance, present and future, so tests can show any figures.
  server.route("POST", "/test/v1/ai/usage", [state](const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = parseObjectBody(req);
    const auto apply = [&body](Usage& usage) {
      // Pairs each JSON name with the member it sets. A field missing from the body keeps its
      // value, so a test can change one figure alone.
      for (auto [name, field] : {std::pair{"requestCount", &usage.requestCount}, {"requestLimit", &usage.requestLimit},
                                 {"consumedTokens", &usage.consumedTokens}, {"tokenLimit", &usage.tokenLimit},
                                 {"reservedTokens", &usage.reservedTokens}}) {
        auto it = body.find(name);
        if (it == body.end()) continue;
        if (!it->is_number_integer() || it->get<std::int64_t>() < 0) throw validationError("Usage figures are whole numbers.");
        *field = it->get<std::int64_t>();
      }
      if (auto it = body.find("unlimited"); it != body.end()) {
        if (!it->is_boolean()) throw validationError("Field \"unlimited\" must be a boolean.");
        usage.unlimited = it->get<bool>();
      }
      if (auto it = body.find("limitPeriod"); it != body.end()) {
        if (!it->is_string() || (*it != "week" && *it != "day"))
          throw validationError("Field \"limitPeriod\" is \"week\" or \"day\".");
        usage.limitPeriod = it->get<std::string>();
      }
    };
    // apply writes fields as it goes and may throw midway: a valid requestLimit followed by a
    // limitPeriod of "month" would leave half a change. Running it on a throwaway object first
    // makes the real calls below unable to fail on validation.
    Usage trial;
    apply(trial);  // a field it refuses changes nothing
    std::lock_guard lock(state->mutex);
    // The preset covers identities not seen yet, the loop those already in the map.
    apply(state->preset);
    for (auto& [identity, usage] : state->usage) apply(usage);
    writeData(res, usageJson(state->preset));
  });
  // The pause between the pieces of an answer; a long one keeps a completion running until cancelled.
  server.route("POST", "/test/v1/ai/pace", [state](const httplib::Request& req, httplib::Response& res) {
    const nlohmann::json body = parseObjectBody(req);
    auto it = body.find("pieceDelayMillis");
    // 0 is allowed and sends the pieces without a pause.
    if (it == body.end() || !it->is_number_integer() || it->get<std::int64_t>() < 0)
      throw validationError("Field \"pieceDelayMillis\" must be a whole number.");
    std::lock_guard lock(state->mutex);
    // Completions already streaming keep the delay they copied at their start.
    state->pieceDelayMillis = it->get<std::int64_t>();
    writeData(res, {{"pieceDelayMillis", state->pieceDelayMillis}});
  });
  // The writer's own provider, shaped as its chat-completions interface, for tests whose personal
  // connections are routed here. Any bearer key is accepted; the answer is the same local one, paced alike.
  server.route("GET", "/v1/models", [](const httplib::Request& req, httplib::Response& res) {
    // A missing header reads as an empty string, so it is refused here too. The error body follows
    // the provider's shape instead of the one writeError produces.
    if (!req.get_header_value("authorization").starts_with("Bearer ")) {
      res.status = 401;
      res.set_content(R"({"error":{"message":"Missing API key."}})", "application/json");
      return;
    }
    res.set_content(R"({"object":"list","data":[{"id":"gpt-4o-mini"},{"id":"gpt-5.2"}]})", "application/json");
  });
  // Touches neither the allowances nor the running table, so it has no request limit and the
  // cancel route cannot stop it; a client stops it by disconnecting.
  server.route("POST", "/v1/chat/completions", [state](const httplib::Request& req, httplib::Response& res) {
    if (!req.get_header_value("authorization").starts_with("Bearer ")) {
      res.status = 401;
      res.set_content(R"({"error":{"message":"Missing API key."}})", "application/json");
      return;
    }
    const nlohmann::json body = parseObjectBody(req);
    const std::vector<AIMessage> messages = requireMessages(body);
    const std::vector<std::string> pieces = answerPieces(messages);
    const std::int64_t used = tokenEstimate(messages, pieces);
    std::int64_t delay = 0;
    {
      std::lock_guard lock(state->mutex);
      delay = state->pieceDelayMillis;
      // The same record the server completions write, so the last-request route reports whichever
      // of the two came last.
      state->lastRequest = {{"bytes", req.body.size()}, {"messages", messages.size()}};
    }
    auto next = std::make_shared<std::size_t>(0);
    res.set_chunked_content_provider(
        "text/event-stream", [pieces, next, delay, used](std::size_t, httplib::DataSink& sink) {
          // The caller going away (a stopped answer) ends the stream.
          const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(*next == 0 ? 0 : delay);
          while (std::chrono::steady_clock::now() < until) {
            // Checked about every 10 ms, so a long pause does not keep the stream alive after the
            // client has gone.
            if (!sink.is_writable()) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
          }
          nlohmann::json event;
          if (*next < pieces.size()) {
            // The extra pair of braces makes "choices" a list holding one object.
            event = {{"choices", {{{"index", 0}, {"delta", {{"content", pieces[*next]}}}, {"finish_reason", nullptr}}}}};
          } else {
            // The two figures add up to the estimate: for 40 tokens, 39 are reported as prompt and
            // 1 as completion.
            event = {{"choices", {{{"index", 0}, {"delta", nlohmann::json::object()}, {"finish_reason", "stop"}}}},
                     {"usage", {{"prompt_tokens", used - 1}, {"completion_tokens", 1}}}};
          }
          std::string chunk = "data: " + event.dump() + "\n\n";
          // Sent in the same write as the closing event, so the client gets both or the stream
          // fails.
          if (*next == pieces.size()) chunk += "data: [DONE]\n\n";
          if (!sink.write(chunk.data(), chunk.size())) return false;
          if (*next == pieces.size()) sink.done();
          *next += 1;
          return true;
        });
  });
  // The size and message count of the last completion request.
  server.route("GET", "/test/v1/ai/last-request", [state](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(state->mutex);
    // Before the first completion the record is null; an empty object is answered instead, so
    // "data" is an object either way.
    writeData(res, state->lastRequest.is_null() ? nlohmann::json::object() : state->lastRequest);
  });
}

}  // namespace tavrin::backend
