// Reading a request within limits, however its body is framed and however its bytes arrive.

#include "request_reader.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>

namespace tavrin::backend::testing {
namespace {

// Feeds raw HTTP bytes to a RequestReader and checks the state it ends in, the status of a
// refusal, the request it hands on and how many bytes it took. The read helper drives a fresh
// reader per input and returns an Outcome; a table of fixed cases and a run of generated bodies
// both go through it. The limits here are tiny so that short inputs can cross them one at a time.
// A further test calls the reader directly, because it has to act between two feeds.
RequestLimits smallLimits() {
  RequestLimits limits;
  limits.maxBodyBytes = 64;
  limits.maxHeadBytes = 1024;
  limits.maxHeaderCount = 8;
  limits.maxLineBytes = 256;
  return limits;
}

// A snapshot taken after feeding stops. Status stays 0 unless the reader refused, and the request
// stays empty unless it completed; the table relies on these defaults for its unfinished cases.
struct Outcome {
  RequestReader::State state = RequestReader::State::Head;
  int status = 0;          // of a refusal
  std::string request;     // handed on when complete
  std::size_t used = 0;    // bytes the reader took
};

// Feeds `input` in pieces of `piece` bytes (0: all at once), as a connection would.
Outcome read(const std::string& input, std::size_t piece, const RequestLimits& limits = smallLimits()) {
  RequestReader reader(limits);
  std::size_t used = 0;
  while (used < input.size()) {
    // The last piece is cut to what remains: 10 bytes in pieces of 4 go in as 4, 4 and 2.
    const std::size_t size = piece == 0 ? input.size() - used : std::min(piece, input.size() - used);
    const std::size_t took = reader.feed(std::string_view(input).substr(used, size));
    used += took;
    // A reader that takes less than it was offered is done with this input. Without the break, one
    // that takes nothing would be offered the same bytes forever.
    if (took < size) break;
  }
  Outcome outcome;
  outcome.state = reader.state();
  outcome.used = used;
  // The refusal is read only in the Refused state, and the request is taken only in the Complete
  // state.
  if (reader.state() == RequestReader::State::Refused) outcome.status = reader.refusal().status;
  if (reader.state() == RequestReader::State::Complete) outcome.request = reader.takeRequest();
  return outcome;
}

// The numbered names keep the lines distinct, so no header is a repeat of another. With one-digit
// numbers a line is `length` + 7 bytes, line end included: 10 bytes for length 3, 207 for length
// 200.
std::string headerLines(int count, std::size_t length) {
  std::string lines;
  for (int i = 0; i < count; ++i) lines += "X-" + std::to_string(i) + ": " + std::string(length, 'v') + "\r\n";
  return lines;
}

TEST(RequestReader, CasesReadTheSameWholeOrByteByByte) {
  using State = RequestReader::State;
  // Stops before the blank line that ends a head, so each case can add its own framing headers.
  // Used alone, it is the case of a head still arriving.
  const std::string post = "POST /api HTTP/1.1\r\nHost: h\r\n";
  struct Case {
    const char* name;
    std::string input;
    State state;
    int status;
    // This is a normalised form, not an echo of the input: chunks are joined, a body gets a single
    // Content-Length, bare line feeds become CRLF, and Expect and trailers are gone.
    std::string request;  // expected request handed on (complete cases)
  };
  // Inputs are sized to cross one limit at a time. Six headers of 207 bytes make 1242, over the
  // 1024 for a head, while each line stays below 256 and the count, with Host, is 7 of 8. Chunk
  // sizes are hexadecimal: 40 is 64 bytes, exactly the body limit, so the following chunk of 1 is
  // what gets refused. The chunk of ffffffffffffffff is the largest 64-bit number, where adding to
  // a running total would wrap round and look small.
  const Case cases[] = {
      {"length-framed body, next request left over", post + "Content-Length: 5\r\n\r\nhelloGET / HTTP/1.1", State::Complete,
       0, post + "Content-Length: 5\r\n\r\nhello"},
      {"chunked body with extension and trailer",
       post + "Transfer-Encoding: chunked\r\n\r\n5;name=x\r\nhello\r\n6\r\n world\r\n0\r\nX-Sum: 1\r\n\r\n", State::Complete,
       0, post + "Content-Length: 11\r\n\r\nhello world"},
      {"coding names ignore case", post + "Transfer-Encoding: Chunked\r\n\r\n0\r\n\r\n", State::Complete, 0,
       post + "Content-Length: 0\r\n\r\n"},
      {"GET without a body", "GET /x HTTP/1.1\r\nHost: h\r\n\r\n", State::Complete, 0, "GET /x HTTP/1.1\r\nHost: h\r\n\r\n"},
      {"bare line feeds and blank lines first", "\r\n\nGET /x HTTP/1.1\nHost: h\n\n", State::Complete, 0,
       "GET /x HTTP/1.1\r\nHost: h\r\n\r\n"},
      {"the same length twice", post + "Content-Length: 2\r\nContent-Length: 2\r\n\r\nhi", State::Complete, 0,
       post + "Content-Length: 2\r\n\r\nhi"},
      {"expectation dropped, origin kept", post + "Expect: 100-continue\r\nOrigin: tavrin://localhost\r\nContent-Length: 2\r\n\r\nhi",
       State::Complete, 0, post + "Origin: tavrin://localhost\r\nContent-Length: 2\r\n\r\nhi"},
      {"body still arriving", post + "Content-Length: 10\r\n\r\nhello", State::Body, 0, ""},
      {"head still arriving", post, State::Head, 0, ""},

      {"POST with neither length nor chunks", post + "\r\n{}", State::Refused, 411, ""},
      {"declared length over the limit", post + "Content-Length: 65\r\n\r\n", State::Refused, 413, ""},
      {"chunks adding up over the limit", post + "Transfer-Encoding: chunked\r\n\r\n40\r\n" + std::string(64, 'a') + "\r\n1\r\n",
       State::Refused, 413, ""},
      {"one huge chunk", post + "Transfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n", State::Refused, 413, ""},
      {"length and chunks together", post + "Content-Length: 3\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", State::Refused,
       400, ""},
      {"another coding", post + "Transfer-Encoding: gzip, chunked\r\n\r\n", State::Refused, 400, ""},
      {"chunks on HTTP/1.0", "POST / HTTP/1.0\r\nTransfer-Encoding: chunked\r\n\r\n", State::Refused, 400, ""},
      {"two different lengths", post + "Content-Length: 2\r\nContent-Length: 3\r\n\r\n", State::Refused, 400, ""},
      {"length with a sign", post + "Content-Length: +5\r\n\r\n", State::Refused, 400, ""},
      {"length list", post + "Content-Length: 5, 5\r\n\r\n", State::Refused, 400, ""},
      {"chunk size not hex", post + "Transfer-Encoding: chunked\r\n\r\nzz\r\n", State::Refused, 400, ""},
      {"chunk data running past its size", post + "Transfer-Encoding: chunked\r\n\r\n2\r\nabc\r\n", State::Refused, 400, ""},
      {"too many header lines", post + headerLines(8, 3) + "\r\n", State::Refused, 431, ""},
      {"one header line too long", post + "X-Long: " + std::string(300, 'v') + "\r\n", State::Refused, 431, ""},
      {"head too large", post + headerLines(6, 200), State::Refused, 431, ""},
      {"too many trailer lines", post + "Transfer-Encoding: chunked\r\n\r\n0\r\n" + headerLines(8, 3), State::Refused, 431, ""},
      {"folded header line", post + "X-A: 1\r\n  continued\r\n\r\n", State::Refused, 400, ""},
      {"space before the colon", post + "Content-Length : 2\r\n\r\nhi", State::Refused, 400, ""},
      {"control byte in a value", post + "X-A: a\x01z\r\n\r\n", State::Refused, 400, ""},
      {"request line without a version", "GET /\r\n\r\n", State::Refused, 400, ""},
      {"unknown version", "GET / HTTP/2.0\r\n\r\n", State::Refused, 400, ""},
  };
  for (const Case& c : cases) {
    // Single bytes put a break at every possible position, even between CR and LF or inside a
    // chunk size, so a reader that expects a token to arrive in one piece fails here.
    for (const std::size_t piece : {std::size_t{0}, std::size_t{1}}) {
      SCOPED_TRACE(std::string(c.name) + (piece == 0 ? " (whole)" : " (byte by byte)"));
      const Outcome outcome = read(c.input, piece);
      EXPECT_EQ(outcome.state, c.state);
      EXPECT_EQ(outcome.status, c.status);
      EXPECT_EQ(outcome.request, c.request);
    }
  }
  // What follows a complete request is left for the next one.
  const std::string first = post + "Content-Length: 5\r\n\r\nhello";
  // The 14 bytes of the second request line are not counted as used, so a connection can offer
  // them to the next reader.
  EXPECT_EQ(read(first + "GET / HTTP/1.1", 0).used, first.size());
}

TEST(RequestReader, AsksForTheBodyOnceWhenTheClientWaitsForContinue) {
  RequestReader reader(smallLimits());
  reader.feed("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n");
  // Taking the invitation also clears it, so that a caller asking after every feed sends only one
  // 100 Continue.
  EXPECT_TRUE(reader.takeContinue());
  EXPECT_FALSE(reader.takeContinue());
  reader.feed("body");
  EXPECT_EQ(reader.state(), RequestReader::State::Complete);

  // A refused head is answered at once: no invitation to send the body.
  RequestReader refused(smallLimits());
  // The declared 999 bytes exceed the limit of 64, so the head alone is enough to refuse.
  refused.feed("POST / HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 999\r\n\r\n");
  EXPECT_FALSE(refused.takeContinue());
  EXPECT_EQ(refused.refusal().status, 413);
  // Method and target stay readable after a refusal.
  EXPECT_EQ(refused.method(), "POST");
  EXPECT_EQ(refused.target(), "/");
}

// Encodes `body` in chunks of random sizes, some with extensions, with random trailers.
std::string chunked(const std::string& body, std::mt19937& random) {
  std::string out;
  std::size_t offset = 0;
  // An empty body skips the loop and leaves only the closing zero chunk.
  while (offset < body.size()) {
    // The size is at least 1, because a chunk of size 0 would end the body early, and at most what
    // remains, so the chunks add up to exactly the body.
    const std::size_t size = std::uniform_int_distribution<std::size_t>(1, body.size() - offset)(random);
    char hex[32];
    // Picks lower or upper case hex digits at random: 26 is written as 1a or 1A, and both have to
    // be understood.
    std::snprintf(hex, sizeof hex, random() % 2 ? "%zx" : "%zX", size);
    out += std::string(hex) + (random() % 4 == 0 ? ";ext=\"v\"" : "") + "\r\n" + body.substr(offset, size) + "\r\n";
    offset += size;
  }
  out += "0\r\n";
  if (random() % 3 == 0) out += "X-Trailer: " + std::to_string(random()) + "\r\n";
  return out + "\r\n";
}

TEST(RequestReader, GeneratedChunkedBodiesDecodeToWhatWasSentOrAreRefusedOverTheLimit) {
  // A fixed seed repeats the same sequence on each run, so the round number in the trace is enough
  // to find a failure again.
  std::mt19937 random(20240611);
  const RequestLimits limits = smallLimits();
  for (int round = 0; round < 2000; ++round) {
    // Sizes run from 0 to 80 against a limit of 64, so both the accepted and the refused branch
    // below get exercised.
    const std::size_t size = std::uniform_int_distribution<std::size_t>(0, limits.maxBodyBytes + 16)(random);
    std::string body(size, '\0');
    // Bodies may hold any byte, including CR, LF and NUL, so the reader has to go by the counted
    // length and cannot search for line ends.
    for (char& c : body) c = static_cast<char>(random() & 0xff);
    const bool useChunks = random() % 2 == 0;
    const std::string head = "PUT /r HTTP/1.1\r\nHost: h\r\n";
    const std::string input = useChunks ? head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(body, random)
                                        : head + "Content-Length: " + std::to_string(size) + "\r\n\r\n" + body;
    const std::size_t piece = std::uniform_int_distribution<std::size_t>(0, 40)(random);
    SCOPED_TRACE("round " + std::to_string(round));
    const Outcome outcome = read(input, piece, limits);
    if (size > limits.maxBodyBytes) {
      ASSERT_EQ(outcome.state, RequestReader::State::Refused);
      ASSERT_EQ(outcome.status, 413);
    } else {
      ASSERT_EQ(outcome.state, RequestReader::State::Complete);
      // The expected request is the same for both framings, so a chunked body has to come out just
      // like one sent with a length.
      ASSERT_EQ(outcome.request, head + "Content-Length: " + std::to_string(size) + "\r\n\r\n" + body);
      // The closing chunk and any trailer have to be consumed as well; bytes left over would be
      // taken for the start of the next request.
      ASSERT_EQ(outcome.used, input.size());
    }
  }
}

}  // namespace
}  // namespace tavrin::backend::testing
