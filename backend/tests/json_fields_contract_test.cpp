// Every route that reads a JSON body answers 400 with the error body for a field of the wrong type, a
// null or missing required field and a body that is no object; never 500. One table of routes, each with a
// body it would take and the kind of each of its fields; the test mutates one field at a time.

#include "backend_fixture.h"
#include "tokens.h"

#include <functional>
#include <string>
#include <vector>

namespace tavrin::backend::testing {
namespace {

using Json = nlohmann::json;

// Sends a large set of almost-right JSON bodies to the server and expects a clean refusal for each
// broken one. A table gives every route a sample body, its fields with their kinds, and the
// headers it needs. The test walks the table, changes one thing in a copy of the sample and sends
// it through a shared helper that checks status and error code. The table is built at run time,
// because some paths and headers depend on a fresh identity and on shares made for it. All
// requests go to one server, so what one route changes stays in force for the next.
enum class Kind { text, integer, boolean, object, array };

// The required flag decides what the test expects when the field is absent or null: a validation
// error if set, otherwise any answer below 500. A wrong type is refused in both cases.
struct Field {
  const char* name;
  Kind kind;
  bool required;
};

// The table fills this by position, so the member order here is the order of every row below.
// Fields a route takes but the row does not list are not tested.
struct Route {
  std::string method;
  std::string path;
  Json body;  // a body of the right shape (its values need not be accepted)
  std::vector<Field> fields;
  httplib::Headers headers;
};

// Values of every JSON type but `kind`; null stands apart.
std::vector<Json> wrongValues(Kind kind) {
  std::vector<Json> values;
  // A digit in quotes, so that an integer field is also shown to refuse text that merely looks
  // like a number.
  if (kind != Kind::text) values.push_back("1");
  if (kind != Kind::integer) values.push_back(5);
  // Added for every kind, integers included, because a fraction is no whole number. Each kind thus
  // gets five values: for an integer these are "1", 1.5, true, an array and an object.
  values.push_back(1.5);
  if (kind != Kind::boolean) values.push_back(true);
  if (kind != Kind::array) values.push_back(Json::array({1}));
  if (kind != Kind::object) values.push_back(Json::object({{"a", 1}}));
  return values;
}

// Serves wherever a row needs an id in UUID form: documents, AI requests and authorizations.
const std::string kDocument = "0b7d3f39-7e6a-4f5d-9a40-5a3a2f7b1c11";
// Parentheses matter here: they give 64 times the letter a, while braces would give a string of
// two characters. That is the length of a SHA-256 in hex, the form the nonces take.
const std::string kHex(64, 'a');

class JsonFieldsTest : public BackendTest {
 protected:
  // The table includes /test/v1 routes, so the server started here has to offer them as well as
  // the public ones.
  void SetUp() override { startServer(true); }

  // Any method other than PUT or DELETE is sent as POST, so a row with another method needs a
  // branch of its own here.
  httplib::Result send(const Route& route, const std::string& body) {
    if (route.method == "PUT") return client_->Put(route.path.c_str(), route.headers, body, "application/Json");
    if (route.method == "DELETE") return client_->Delete(route.path.c_str(), route.headers, body, "application/Json");
    return client_->Post(route.path.c_str(), route.headers, body, "application/Json");
  }

  // A reserved share with its content uploaded, and an active one.
  std::pair<std::string, std::string> shares(const httplib::Headers& owner) {
    // Both shares are reserved and get the same content; only the second is published afterwards.
    // The publish row needs one that is still unpublished, the revisions row one that is already
    // active.
    std::string ids[2];
    for (auto& id : ids) {
      // 86'400'000 milliseconds are 24 hours, so the expiry lies one day ahead.
      auto reserved = post("/api/v1/shares", Json{{"expiresAt", isoTime(nowMillis() + 86'400'000)}}.dump(), owner);
      id = Json::parse(reserved->body).at("data").at("shareId");
      client_->Put(("/api/v1/shares/" + id + "/content").c_str(), owner, "sealed", "application/octet-stream");
    }
    // The hash and the size describe the bytes uploaded above: "sealed" is 6 bytes long.
    auto published = post("/api/v1/shares/" + ids[1] + "/publish",
                          Json{{"formatVersion", 1}, {"manifestHash", sha256Hex("sealed")}, {"ciphertextBytes", 6}}.dump(), owner);
    EXPECT_EQ(published->status, 204);
    return {ids[0], ids[1]};
  }

  // Makes the identity and shares first and then the rows that refer to them. Each call makes new
  // ones, so the test builds the table just once.
  std::vector<Route> routes() {
    const Json session = bootstrap();
    // The local variable hides the method of the same name already in its own initializer, so
    // this-> is needed to reach the method.
    const httplib::Headers device = this->device(session.at("session").at("accessToken"));
    // The identity's id also serves as the library id in the paths and bodies below.
    const std::string library = session.at("identity").at("id");
    const auto [reserved, active] = shares(device);
    // Shared by the PUT and the DELETE row, which differ only in method.
    const std::string lease = "/api/v1/libraries/" + library + "/documents/" + kDocument + "/write-lease";
    const Json message = {{"role", "user"}, {"content", "Hello"}};
    const std::vector<Field> cloudAccount = {{"provider", Kind::text, true}, {"providerAccountId", Kind::text, true}};
    // Takes the first list by value, so adding to it leaves cloudAccount unchanged for the other
    // rows that use it.
    const auto with = [](std::vector<Field> fields, const std::vector<Field>& more) {
      fields.insert(fields.end(), more.begin(), more.end());
      return fields;
    };
    // Empty headers mark routes that are called without a device. The Google starts list the nonce
    // as required because their sample purpose is login; a drive purpose goes through without one.
    // Several rows share one device token, among them the identity deletion: each of its broken
    // bodies must be refused, or the rows after it would lose their session. Only top-level fields
    // are listed, so the contents of objects such as cancelDeletion or preview are never altered.
    return {
        {"POST", "/api/v1/identity/bootstrap", {{"deviceId", "d"}}, {{"deviceId", Kind::text, true}}, {}},
        {"POST", "/api/v1/sessions/refresh", {{"refreshToken", "r"}}, {{"refreshToken", Kind::text, true}}, {}},
        {"DELETE", "/api/v1/identity", {{"confirmation", "DELETE"}}, {{"confirmation", Kind::text, true}}, device},
        {"POST", "/api/v1/accounts/challenge", {{"deviceId", "d"}}, {{"deviceId", Kind::text, true}}, {}},
        {"POST", "/api/v1/accounts/sign-in", {{"method", "apple"}, {"proof", "p"}, {"challengeId", "c"}, {"link", false}},
         {{"method", Kind::text, true}, {"proof", Kind::text, true}, {"challengeId", Kind::text, true}, {"link", Kind::boolean, false}},
         {}},
        {"POST", "/api/v1/oauth/apple/authorizations", {{"nonce", kHex}}, {{"nonce", Kind::text, true}}, device},
        {"POST", "/api/v1/oauth/apple/recovery/authorizations", {{"nonce", kHex}}, {{"nonce", Kind::text, true}}, {}},
        {"POST", "/api/v1/oauth/google/authorizations", {{"purpose", "login"}, {"nonce", kHex}},
         {{"purpose", Kind::text, true}, {"nonce", Kind::text, true}}, device},
        {"POST", "/api/v1/oauth/google/recovery/authorizations", {{"purpose", "login"}, {"nonce", kHex}},
         {{"purpose", Kind::text, true}, {"nonce", Kind::text, true}}, {}},
        {"POST", "/api/v1/oauth/google/callback", {{"code", "c"}, {"redirectUri", "https://app.example"}},
         {{"code", Kind::text, true}, {"redirectUri", Kind::text, true}}, device},
        {"POST", "/api/v1/oauth/google/recovery/callback", {{"code", "c"}, {"redirectUri", "https://app.example"}},
         {{"code", Kind::text, true}, {"redirectUri", Kind::text, true}}, {}},
        {"POST", "/api/v1/library/cloud-binding/verify", {{"provider", "icloud"}, {"providerAccountId", "a"}}, cloudAccount, device},
        {"POST", "/api/v1/recovery/bind", {{"provider", "icloud"}, {"providerAccountId", "a"}, {"recoverySecret", std::string(43, 's')}},
         with(cloudAccount, {{"recoverySecret", Kind::text, true}}), device},
        {"POST", "/api/v1/recovery/restore",
         {{"userId", library}, {"provider", "icloud"}, {"providerAccountId", "b"}, {"recoverySecret", std::string(43, 's')},
          {"deviceId", "d"}, {"cancelDeletion", {{"userId", library}, {"scheduledAt", "x"}}}},
         with(cloudAccount, {{"userId", Kind::text, true}, {"recoverySecret", Kind::text, true}, {"deviceId", Kind::text, true},
                             {"cancelDeletion", Kind::object, false}}),
         {}},
        {"PUT", lease, {{"fencingToken", 1}}, {{"fencingToken", Kind::integer, true}}, device},
        {"DELETE", lease, {{"fencingToken", 1}}, {{"fencingToken", Kind::integer, true}}, device},
        {"POST", "/api/v1/ai/completions",
         {{"requestId", kDocument}, {"provider", "openai"}, {"model", "m"}, {"messages", {message}}, {"maxOutputTokens", 16}},
         {{"requestId", Kind::text, true}, {"provider", Kind::text, true}, {"model", Kind::text, true},
          {"messages", Kind::array, true}, {"maxOutputTokens", Kind::integer, true}},
         device},
        {"POST", "/api/v1/ai/completions/cancel", {{"requestId", kDocument}}, {{"requestId", Kind::text, true}}, device},
        {"POST", "/api/v1/shares",
         {{"expiresAt", isoTime(nowMillis() + 86'400'000)}, {"sourceDocumentId", kDocument}, {"shareToken", std::string(43, 'T')},
          {"ownerEnvelope", "e"}},
         {{"expiresAt", Kind::text, true}, {"sourceDocumentId", Kind::text, false}, {"shareToken", Kind::text, false},
          {"ownerEnvelope", Kind::text, false}},
         device},
        {"POST", "/api/v1/shares/" + reserved + "/publish",
         {{"formatVersion", 1}, {"manifestHash", sha256Hex("sealed")}, {"ciphertextBytes", 6}, {"preview", {{"title", "T"}}}},
         {{"formatVersion", Kind::integer, true}, {"manifestHash", Kind::text, true}, {"ciphertextBytes", Kind::integer, true},
          {"preview", Kind::object, false}},
         device},
        {"POST", "/api/v1/shares/" + active + "/revisions",
         {{"expectedRevision", 1}, {"ciphertext", "sealed again"}, {"ownerEnvelope", "e"}, {"preview", {{"title", "T"}}}},
         {{"expectedRevision", Kind::integer, true}, {"ciphertext", Kind::text, true}, {"ownerEnvelope", Kind::text, true},
          {"preview", Kind::object, false}},
         device},
        // The provider-shaped route of personal connections in tests, and the test hooks.
        {"POST", "/v1/chat/completions", {{"messages", {message}}}, {{"messages", Kind::array, true}}, {{"authorization", "Bearer k"}}},
        {"POST", "/test/v1/sessions/expire", {{"accessToken", "t"}}, {{"accessToken", Kind::text, true}}, {}},
        {"POST", "/test/v1/sessions/revoke", {{"accessToken", "t"}}, {{"accessToken", Kind::text, true}}, {}},
        {"POST", "/test/v1/identities/admin", {{"userId", "u"}}, {{"userId", Kind::text, true}}, {}},
        {"POST", "/test/v1/identities/deletion", {{"userId", library}, {"days", 3}},
         {{"userId", Kind::text, true}, {"days", Kind::integer, true}}, {}},
        {"POST", "/test/v1/oauth/apple/complete", {{"subject", "s"}, {"id", kDocument}, {"outcome", "failed"}},
         {{"subject", Kind::text, true}, {"id", Kind::text, false}, {"outcome", Kind::text, false}}, {}},
        {"POST", "/test/v1/oauth/google/codes", {{"subject", "s"}, {"email", "e@example.com"}},
         {{"subject", Kind::text, true}, {"email", Kind::text, false}}, {}},
        {"POST", "/test/v1/oauth/google/complete", {{"subject", "s"}, {"id", kDocument}, {"email", "e@example.com"}, {"outcome", "failed"}},
         {{"subject", Kind::text, true}, {"id", Kind::text, false}, {"email", Kind::text, false}, {"outcome", Kind::text, false}}, {}},
        {"POST", "/test/v1/oauth/google/access", {{"accessToken", "t"}}, {{"accessToken", Kind::text, true}}, {}},
        {"POST", "/test/v1/oauth/google/expire", {{"accessToken", "t"}}, {{"accessToken", Kind::text, true}}, {}},
        {"POST", "/test/v1/oauth/google/revoke", {{"accountId", "a"}}, {{"accountId", Kind::text, true}}, {}},
        {"POST", "/test/v1/write-leases/expire", {{"libraryId", library}}, {{"libraryId", Kind::text, true}}, {}},
        {"POST", "/test/v1/ai/usage", {{"requestCount", 1}, {"unlimited", false}, {"limitPeriod", "day"}},
         {{"requestCount", Kind::integer, false}, {"requestLimit", Kind::integer, false}, {"consumedTokens", Kind::integer, false},
          {"tokenLimit", Kind::integer, false}, {"reservedTokens", Kind::integer, false}, {"unlimited", Kind::boolean, false},
          {"limitPeriod", Kind::text, false}},
         {}},
        {"POST", "/test/v1/ai/pace", {{"pieceDelayMillis", 0}}, {{"pieceDelayMillis", Kind::integer, true}}, {}},
    };
  }

  // 400 with the error body of a validation error.
  void expectRefused(const Route& route, const std::string& body, const std::string& what) {
    // Names the route, the change and the body in any failure below, since hundreds of requests
    // pass through these same lines.
    SCOPED_TRACE(route.method + " " + route.path + " with " + what + ": " + body);
    auto res = send(route, body);
    // A missing result must not be dereferenced. ASSERT leaves only this helper, so the loop in
    // the test carries on with the next body.
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 400) << res->body;
    // The error code is read only from a 400, so another status is reported once, together with
    // its body, and an answer of a different shape is not taken apart.
    if (res->status == 400) {
      EXPECT_EQ(errorCode(res), "VALIDATION_ERROR");
    }
  }
};

// A route with a single required field gets 4 bodies that are no object, 5 wrong types, 1 missing
// and 1 null field, which makes 11 refusals.
TEST_F(JsonFieldsTest, EveryRouteRefusesFieldsOfTheWrongTypeNullsAndMissingFields) {
  int refusals = 0;
  for (const auto& route : routes()) {
    // All four are valid JSON, so the refusal has to come from looking at the type of the body and
    // not from the parser.
    for (const char* notAnObject : {"null", "[]", "\"text\"", "5"}) {
      expectRefused(route, notAnObject, "a body that is no object");
      ++refusals;
    }
    for (const auto& field : route.fields) {
      for (const auto& value : wrongValues(field.kind)) {
        // Starts from a new copy each time, so that exactly one field is wrong and the others keep
        // their proper shape.
        Json body = route.body;
        // Adds the field if the sample lacks it, as with requestLimit in the AI usage row, so
        // optional fields left out of the sample are tested too.
        body[field.name] = value;
        expectRefused(route, body.dump(), std::string("a wrong type in ") + field.name);
        ++refusals;
      }
      Json missing = route.body;
      // Erasing a name the sample does not have changes nothing; the body then equals the sample.
      missing.erase(field.name);
      Json nulled = route.body;
      nulled[field.name] = nullptr;
      if (field.required) {
        expectRefused(route, missing.dump(), std::string("no ") + field.name);
        expectRefused(route, nulled.dump(), std::string("a null ") + field.name);
        refusals += 2;
      } else {
        // An optional field may be absent or null; either way the route answers, and never with 500.
        for (const auto& body : {missing, nulled}) {
          auto res = send(route, body.dump());
          ASSERT_TRUE(res);
          // Success and a refusal both count here, as the sample's values need not be acceptable.
          // Such a request may really take effect on the server, unlike the refused ones.
          EXPECT_LT(res->status, 500) << route.method << " " << route.path << " " << body.dump() << ": " << res->body;
        }
      }
    }
  }
  // Keeps the test from passing on a table that has become nearly empty, where the loops would
  // find nothing to complain about. The count covers attempted refusals, whether or not each was
  // answered as expected.
  EXPECT_GT(refusals, 400);
}

}  // namespace
}  // namespace tavrin::backend::testing
