/*
 * Runs one HTTPS exchange through libcurl's multi interface and passes the answer on as channel
 * events. run_stream builds the header list, configures an easy handle and drives the transfer;
 * from inside that loop libcurl calls on_header and on_body, which share one Exchange on
 * run_stream's stack. The status goes out first, body pieces are refused until it has, and done
 * follows only once libcurl reports success. A stop or a failed send makes the callbacks abort the
 * transfer, and run_stream then answers false.
 */
#include "personal_ai/stream.h"

#include "net/curl.h"
#include "net/test_route.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace tavrin::personal_ai {
namespace {

// Covers the whole transfer, so a stream that is still delivering is cut off as well.
constexpr long kTotalTimeLimitMs = 120'000;

struct EasyCleanup {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct MultiCleanup {
  void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
};
struct SlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyPtr = std::unique_ptr<CURL, EasyCleanup>;
using MultiPtr = std::unique_ptr<CURLM, MultiCleanup>;
using SlistPtr = std::unique_ptr<curl_slist, SlistFree>;

#if TAVRIN_TEST_BUILD
std::mutex test_route_mutex;
std::optional<TestRoute> test_route;
#endif

// curl_slist_append returns the head of the list, which for a non-empty list is the pointer
// already held. Ownership is therefore released before the reset, which would otherwise free the
// list being kept. On failure the old list is untouched and still owned.
bool append(SlistPtr& list, const std::string& line) {
  curl_slist* grown = curl_slist_append(list.get(), line.c_str());
  if (grown == nullptr) return false;
  (void)list.release();
  list.reset(grown);
  return true;
}

// The caller's headers and nothing of our own: libcurl's default Accept, Expect and (for a POST)
// form Content-Type lines are switched off.
bool header_list(const StreamRequest& request, SlistPtr& list) {
  for (const auto& [name, value] : request.headers) {
    // "name;" is libcurl's spelling of a header with an empty value.
    if (!append(list, value.empty() ? name + ";" : name + ": " + value)) return false;
  }
  // A name with a colon and nothing after it removes libcurl's own line, unlike the "name;" form
  // above, which sends an empty header.
  if (!append(list, "Accept:") || !append(list, "Expect:")) return false;
  if (!request.headers.contains("content-type") && !append(list, "Content-Type:")) return false;
  return true;
}

// State shared with libcurl's callbacks for one exchange.
struct Exchange {
  CURL* easy;
  const std::stop_token& stop;
  const ChannelSender& send;
  bool status_sent = false;
  // Body bytes received so far, including the piece now being judged.
  std::uint64_t total = 0;

  // Answers false after a stop or when the send throws. The exception has to end here, because the
  // callers include libcurl callbacks, and it must not unwind through C code.
  bool deliver(const Event& event) {
    if (stop.stop_requested()) return false;
    try {
      send(event.to_json());
      return true;
    } catch (...) {
      return false;  // the channel is gone
    }
  }
};

// Called per header line; the blank line that ends the final header block carries the status.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  // Any result other than `length` makes libcurl abort the transfer; both callbacks use 0 for
  // that.
  if (exchange.stop.stop_requested()) return 0;
  const std::string_view line(data, length);
  // Once the status is out, later header lines such as trailers are accepted and ignored.
  if (exchange.status_sent || (line != "\r\n" && line != "\n")) return length;
  long code = 0;
  curl_easy_getinfo(exchange.easy, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200) return length;  // interim answer or a proxy's CONNECT reply
  if (code >= 300 && code <= 399) return 0;  // redirects are never relayed
  if (code > 65535 || !exchange.deliver(Event{.status = static_cast<std::uint16_t>(code)})) return 0;
  exchange.status_sent = true;
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& exchange = *static_cast<Exchange*>(user);
  const size_t length = size * count;
  if (!exchange.status_sent) return 0;
  exchange.total += length;
  // The piece is counted before it is sent: a body of exactly 8,000,000 bytes passes, while the
  // piece that brings it to 8,000,001 is never delivered.
  if (exchange.total > kMaxResponseBytes) return 0;
  // The span borrows libcurl's buffer, valid only during this call; deliver copies the bytes into
  // JSON before it returns.
  const std::span<const std::uint8_t> piece(reinterpret_cast<const std::uint8_t*>(data), length);
  return exchange.deliver(Event{.bytes = piece}) ? length : 0;
}

// libcurl keeps pointers to the header list, the connect-to list and the body instead of copying
// them. They belong to run_stream or its `request`, and must stay unchanged until the transfer is
// over.
bool configure(CURL* easy, const StreamRequest& request, curl_slist* headers, Exchange& exchange,
               [[maybe_unused]] SlistPtr& connect_to) {
  bool ok = curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, kTotalTimeLimitMs) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERDATA, &exchange) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEDATA, &exchange) == CURLE_OK;
  const bool post = request.method == "POST";
  if (post) ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
  // A POST without a body still sets an empty one, since libcurl would otherwise try to read the
  // data through its read callback.
  if (post || request.body) {
    const std::string_view body = request.body ? std::string_view(*request.body) : std::string_view("");
    // The explicit size lets a body contain NUL bytes.
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size())) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.data()) == CURLE_OK;
    // Setting POSTFIELDS turns the request into a POST, so a GET with a body needs its method name
    // put back.
    if (!post) ok = ok && curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, "GET") == CURLE_OK;
  }
#if TAVRIN_TEST_BUILD
  std::lock_guard lock(test_route_mutex);
  // A route set by a test wins; the environment is consulted only when there is none.
  std::optional<TestRoute> route = test_route;
  // The program under test takes the route the rest of its network code takes, from its environment.
  if (!route)
    if (auto shell = net::test_route()) route = TestRoute{shell->connect_to, shell->ca_file};
  if (route) {
    ok = ok && append(connect_to, route->connect_to) &&
         curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to.get()) == CURLE_OK &&
         (route->ca_file.empty() || curl_easy_setopt(easy, CURLOPT_CAINFO, route->ca_file.c_str()) == CURLE_OK) &&
         curl_easy_setopt(easy, CURLOPT_NOPROXY, "*") == CURLE_OK;
    if (route->time_limit_ms)
      ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, *route->time_limit_ms) == CURLE_OK;
  }
#endif
  return ok;
}

}  // namespace

bool run_stream(const StreamRequest& request, std::stop_token stop, const ChannelSender& send) {
  net::curl_global_init_once();
  // These locals are destroyed in reverse order: the wake callback goes first, then the easy
  // handle is detached, and only then are the lists and both handles freed.
  EasyPtr easy(curl_easy_init());
  MultiPtr multi(curl_multi_init());
  SlistPtr headers;
  SlistPtr connect_to;
  if (!easy || !multi || !header_list(request, headers)) return false;
  Exchange exchange{easy.get(), stop, send};
  if (!configure(easy.get(), request, headers.get(), exchange, connect_to)) return false;
  if (curl_multi_add_handle(multi.get(), easy.get()) != CURLM_OK) return false;
  // Detaches the easy handle before either is cleaned up, whatever way we leave.
  const std::unique_ptr<CURLM, std::function<void(CURLM*)>> attached(
      multi.get(), [&](CURLM* m) { curl_multi_remove_handle(m, easy.get()); });
  // A stop wakes the poll at once, so a cancel never waits for the network.
  const std::stop_callback wake(stop, [&] { curl_multi_wakeup(multi.get()); });

  int running = 1;
  while (running > 0) {
    // The stop is checked on every turn, because the wakeup only ends the poll and not the
    // transfer.
    if (stop.stop_requested() || curl_multi_perform(multi.get(), &running) != CURLM_OK) return false;
    if (running > 0 && curl_multi_poll(multi.get(), nullptr, 0, 1000, nullptr) != CURLM_OK) return false;
  }
  int queued = 0;
  // Leaving the loop says only that nothing runs any more. Whether it succeeded is in this
  // message, where a callback's abort or a time-out shows up as an error result.
  const CURLMsg* message = curl_multi_info_read(multi.get(), &queued);
  if (message == nullptr || message->msg != CURLMSG_DONE || message->data.result != CURLE_OK) return false;
  // deliver checks the stop once more, so a cancel after the last byte still answers false.
  return exchange.status_sent && exchange.deliver(Event{.done = true});
}

#if TAVRIN_TEST_BUILD
void set_test_route(std::optional<TestRoute> route) {
  std::lock_guard lock(test_route_mutex);
  test_route = std::move(route);
}
#endif

}  // namespace tavrin::personal_ai
