// Public shares: the owner reserves a share, uploads its sealed content, activates it, sends
// revisions and revokes it; anyone with the token reads the sealed content. The service never sees a
// key, so it stores and serves ciphertext only.

#include "api_error.h"
#include "server.h"
#include "share_store.h"
#include "tokens.h"

#include <sodium.h>

#include <ctime>
#include <memory>
#include <regex>
#include <string>

namespace tavrin::backend {
namespace {

constexpr std::size_t kMaxOwnerEnvelope = 16'000;
// Lower than the server's default maxBodyBytes of 1,048,576, so under that default a body slightly
// over this limit still reaches upload() and gets its own message instead of a 413.
constexpr std::size_t kMaxUploadBytes = 1'000'000;
// Leaves room for the other fields of the same JSON body: 900,000 of ciphertext, 16,000 of
// envelope and 90,000 of image make 1,006,000 bytes, which is 42,576 under the default
// maxBodyBytes before title, field names and escapes.
constexpr std::size_t kMaxRevisionCiphertext = 900'000;
constexpr std::size_t kMaxPreviewTitle = 200;
constexpr std::size_t kMaxPreviewImage = 90'000;
constexpr int kPageSize = 50;
// The group hands the id to owned() as matches[1]. It takes any text without a slash, so a
// malformed id gets a validation error from the handler.
constexpr const char* kSharePath = R"(/api/v1/shares/([^/]+))";

ApiError gone() { return {410, "SHARE_GONE", "errors.api.gone", "The share has expired or been revoked."}; }

bool isUuid(const std::string& text) {
  static const std::regex uuid("[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}");
  return std::regex_match(text, uuid);
}

// A token is 32 bytes in unpadded Base64url: 256 bits at 6 bits a character need 43 characters.
bool isToken(const std::string& text) {
  static const std::regex token("[A-Za-z0-9_-]{43}");
  return std::regex_match(text, token);
}

// Letter case matters because publish() compares the digest with the stored one as plain text.
bool isHexDigest(const std::string& text) {
  static const std::regex hex("[0-9a-f]{64}");
  return std::regex_match(text, hex);
}

// An ISO-8601 UTC time ("2026-12-16T07:00:00.000Z", fractions optional) in milliseconds; nothing when
// the text is not one.
std::optional<std::int64_t> parseIsoTime(const std::string& text) {
  static const std::regex iso(R"((\d{4})-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)(?:\.(\d{1,9}))?Z)");
  std::smatch m;
  if (!std::regex_match(text, m, iso)) return std::nullopt;
  std::tm tm{};
  tm.tm_year = std::stoi(m[1]) - 1900;
  tm.tm_mon = std::stoi(m[2]) - 1;
  tm.tm_mday = std::stoi(m[3]);
  tm.tm_hour = std::stoi(m[4]);
  tm.tm_min = std::stoi(m[5]);
  tm.tm_sec = std::stoi(m[6]);
  // The pattern fixes the number of digits, not their range, so hour 24 is turned away here.
  // Second 60 passes as a leap second, and timegm carries it over: 23:59:60 becomes 00:00:00 of
  // the next day.
  if (tm.tm_mon > 11 || tm.tm_mday < 1 || tm.tm_mday > 31 || tm.tm_hour > 23 || tm.tm_min > 59 || tm.tm_sec > 60)
    return std::nullopt;
  // timegm reads the fields as UTC, where mktime would apply the machine's time zone.
  std::int64_t millis = static_cast<std::int64_t>(timegm(&tm)) * 1000;
  // Padding and cutting to three digits turns any fraction into milliseconds: "5" becomes "500",
  // "07" becomes "070" (70 ms), and "123456" is cut to "123".
  if (m[7].matched) millis += std::stoi((m[7].str() + "00").substr(0, 3));
  return millis;
}

// The length macro counts the closing zero, so the buffer has 44 characters for the 43 of the
// token.
std::string newShareToken() {
  unsigned char bytes[32];
  randombytes_buf(bytes, sizeof bytes);
  char text[sodium_base64_ENCODED_LEN(32, sodium_base64_VARIANT_URLSAFE_NO_PADDING)];
  sodium_bin2base64(text, sizeof text, bytes, sizeof bytes, sodium_base64_VARIANT_URLSAFE_NO_PADDING);
  return text;
}

// Expiry is worked out on reading and is not written back: a reserved or active share reads
// "expired" from the very millisecond of its expiry. A revoked share stays "revoked" after that
// time.
std::string statusOf(const Share& share) {
  if (share.status != "revoked" && share.expiresAtMillis <= nowMillis()) return "expired";
  return share.status;
}

// What list() shows the owner. Absent optional fields appear as explicit nulls, and the token,
// content and preview are left out.
nlohmann::json ownedShareJson(const Share& share) {
  return {{"id", share.id},
          {"sourceDocumentId", share.sourceDocumentId ? nlohmann::json(*share.sourceDocumentId) : nlohmann::json(nullptr)},
          {"ownerEnvelope", share.ownerEnvelope ? nlohmann::json(*share.ownerEnvelope) : nlohmann::json(nullptr)},
          {"revision", share.revision},
          {"status", statusOf(share)},
          {"expiresAt", isoTime(share.expiresAtMillis)}};
}

// The preview the owner chose to make public: null or absent for none, else {title, image?}.
std::optional<std::string> previewOf(const nlohmann::json& body) {
  auto it = body.find("preview");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_object()) throw validationError("Field \"preview\" must be an object or null.");
  auto title = it->find("title");
  // size() counts bytes, so the bound is 800: room for 200 characters of four UTF-8 bytes each.
  if (title == it->end() || !title->is_string() || title->get<std::string>().size() > kMaxPreviewTitle * 4)
    throw validationError("Field \"preview.title\" must be a text of at most 200 characters.");
  // The preview is rebuilt from the checked fields, so anything else the caller put in the object
  // is dropped before it is stored.
  nlohmann::json preview{{"title", *title}};
  if (auto image = it->find("image"); image != it->end() && !image->is_null()) {
    static const std::regex jpeg(R"(data:image/jpeg;base64,[A-Za-z0-9+/]*={0,2})");
    // The limit covers the whole data address, prefix included.
    if (!image->is_string() || image->get<std::string>().size() > kMaxPreviewImage ||
        !std::regex_match(image->get<std::string>(), jpeg))
      throw validationError("Field \"preview.image\" must be a JPEG data address of at most 90,000 characters.");
    preview["image"] = *image;
  }
  return preview.dump();
}

// A missing field and a null both give nothing, while an empty text counts as present. reserve()
// accepts nothing here; revise() insists on a value.
std::optional<std::string> optionalEnvelope(const nlohmann::json& body) {
  auto it = body.find("ownerEnvelope");
  if (it == body.end() || it->is_null()) return std::nullopt;
  if (!it->is_string() || it->get<std::string>().size() > kMaxOwnerEnvelope)
    throw validationError("Field \"ownerEnvelope\" must be a text of at most 16,000 characters.");
  return it->get<std::string>();
}

// The handlers behind the share endpoints. They refuse a request by throwing, which route() turns
// into the error answer, and they run one at a time under the server's lock, so a share read at
// the start of a handler is still current when that handler updates it. The server is held by
// reference and must outlive this object.
class ShareRoutes {
 public:
  explicit ShareRoutes(BackendServer& server) : server_(server), store_(server.database()) {}

  // The caller's own share of the path; a share of another library is answered as unknown.
  Share owned(const httplib::Request& req) {
    // Authorization comes first, so a caller without a valid device token gets the 401 before
    // learning anything about the id.
    const std::string identityId = server_.authenticate(req);
    const std::string id = req.matches[1];
    if (!isUuid(id)) throw validationError("The share id must be a UUID.");
    auto share = store_.byId(id);
    if (!share || share->identityId != identityId) throw notFound();
    return *share;
  }

  void reserve(const httplib::Request& req, httplib::Response& res) {
    Share share;
    share.identityId = server_.authenticate(req);
    const nlohmann::json body = parseObjectBody(req);
    const auto expiresAt = optionalString(body, "expiresAt");
    const auto expires = expiresAt ? parseIsoTime(*expiresAt) : std::nullopt;
    // A missing time, an unreadable one and one that is not later than now all end in this same
    // error.
    if (!expires || *expires <= nowMillis()) throw validationError("Field \"expiresAt\" must be a future ISO date-time.");
    share.expiresAtMillis = *expires;
    if (auto it = body.find("sourceDocumentId"); it != body.end() && !it->is_null()) {
      if (!it->is_string() || !isUuid(it->get<std::string>())) throw validationError("Field \"sourceDocumentId\" must be a UUID.");
      share.sourceDocumentId = it->get<std::string>();
    }
    if (auto it = body.find("shareToken"); it != body.end() && !it->is_null()) {
      if (!it->is_string() || !isToken(it->get<std::string>()))
        throw validationError("Field \"shareToken\" must be 43 Base64url characters.");
      share.token = it->get<std::string>();
    } else {
      share.token = newShareToken();
    }
    share.ownerEnvelope = optionalEnvelope(body);
    share.id = newUuid();
    // The store is touched last, so a request refused by an earlier check leaves no row behind. A
    // token chosen by the caller may collide with an existing one, which is reported here.
    if (!store_.reserve(share)) throw conflict("The share token is already in use.");
    writeData(res, {{"shareId", share.id}, {"shareToken", share.token}, {"objectKey", "shares/" + share.id},
                    {"expiresAt", isoTime(share.expiresAtMillis)}});
  }

  void upload(const httplib::Request& req, httplib::Response& res) {
    const Share share = owned(req);
    // An upload leaves the share reserved, so the owner may repeat it, and the last content
    // replaces the earlier one. Once published, content changes through revise() instead.
    if (share.status != "reserved") throw conflict("Only a reserved share takes an upload.");
    if (req.body.empty() || req.body.size() > kMaxUploadBytes) throw validationError("The content must hold 1 to 1,000,000 bytes.");
    const std::string hash = sha256Hex(req.body);
    store_.storeContent(share.id, req.body, hash);
    writeData(res, {{"manifestHash", hash}, {"ciphertextBytes", req.body.size()}});
  }

  void publish(const httplib::Request& req, httplib::Response& res) {
    const Share share = owned(req);
    const nlohmann::json body = parseObjectBody(req);
    // The body is checked whole before the share's state: a malformed request is one whatever the share.
    auto version = body.find("formatVersion");
    if (version == body.end() || !version->is_number_integer() || version->get<std::int64_t>() != 1)
      throw validationError("Field \"formatVersion\" must be 1.");
    const auto hash = optionalString(body, "manifestHash");
    if (!hash || !isHexDigest(*hash)) throw validationError("Field \"manifestHash\" must be 64 lower-case hex digits.");
    auto bytes = body.find("ciphertextBytes");
    if (bytes == body.end() || !bytes->is_number_integer() || bytes->get<std::int64_t>() < 0)
      throw validationError("Field \"ciphertextBytes\" must be a whole number.");
    const auto preview = previewOf(body);
    // Goes through statusOf(), so a reservation whose time has run out is refused like an active
    // or revoked share.
    if (statusOf(share) != "reserved") throw conflict("Only a reserved share can be published.");
    // The owner names the hash and size that upload() answered, which proves that the stored
    // content is the one meant. Testing the hash first also guards the content access: the store
    // sets and clears both together, so a present hash means present content.
    if (!share.manifestHash || *share.manifestHash != *hash ||
        bytes->get<std::int64_t>() != static_cast<std::int64_t>(share.content->size()))
      throw conflict("The uploaded content does not match.");
    store_.activate(share.id, preview);
    res.status = 204;
  }

  void revise(const httplib::Request& req, httplib::Response& res) {
    const Share share = owned(req);
    const nlohmann::json body = parseObjectBody(req);
    auto expected = body.find("expectedRevision");
    if (expected == body.end() || !expected->is_number_integer() || expected->get<std::int64_t>() < 0)
      throw validationError("Field \"expectedRevision\" must be an integer of at least 0.");
    auto ciphertext = body.find("ciphertext");
    if (ciphertext == body.end() || !ciphertext->is_string() || ciphertext->get<std::string>().empty() ||
        ciphertext->get<std::string>().size() > kMaxRevisionCiphertext)
      throw validationError("Field \"ciphertext\" must be a text of 1 to 900,000 characters.");
    const auto envelope = optionalEnvelope(body);
    if (!envelope) throw validationError("Field \"ownerEnvelope\" is required.");
    // The store overwrites the preview with this result, so a revision that omits the field
    // removes the earlier preview.
    const auto preview = previewOf(body);
    if (statusOf(share) != "active") throw gone();
    const std::string content = ciphertext->get<std::string>();
    const std::string hash = sha256Hex(content);
    // The store compares the revision within the update itself. With revision 3 stored, an
    // expected 3 succeeds and the answer below says 4; an expected 2 changes nothing and ends in
    // the conflict.
    if (!store_.revise(share.id, expected->get<std::int64_t>(), content, hash, *envelope, preview))
      throw conflict("The share has changed since that revision.");
    writeData(res, {{"manifestHash", hash}, {"ciphertextBytes", content.size()}, {"formatVersion", 1},
                    {"expiresAt", isoTime(share.expiresAtMillis)}, {"revision", share.revision + 1}});
  }

  // Does not look at the status, so revoking an expired or already revoked share also answers 204.
  void revoke(const httplib::Request& req, httplib::Response& res) {
    const Share share = owned(req);
    store_.revoke(share.id);
    res.status = 204;
  }

  void list(const httplib::Request& req, httplib::Response& res) {
    const std::string identityId = server_.authenticate(req);
    const std::string cursor = req.get_param_value("cursor");
    // Asks for one row more than a page to learn whether another follows. With 51 rows, 50 are
    // sent and the cursor is the id of the 50th, after which the next request starts; with exactly
    // 50 the cursor is null.
    const auto page = store_.owned(identityId, cursor, kPageSize + 1);
    nlohmann::json items = nlohmann::json::array();
    for (std::size_t i = 0; i < page.size() && i < static_cast<std::size_t>(kPageSize); ++i) items.push_back(ownedShareJson(page[i]));
    const nlohmann::json next = page.size() > static_cast<std::size_t>(kPageSize) ? nlohmann::json(page[kPageSize - 1].id) : nlohmann::json(nullptr);
    writeData(res, {{"items", items}, {"nextCursor", next}});
  }

  // Needs no device authorization: holding the token is what grants the read. A malformed or
  // unknown token is answered as not found, a known share that is not active as gone.
  void content(const httplib::Request& req, httplib::Response& res) {
    const std::string token = req.matches[1];
    auto share = isToken(token) ? store_.byToken(token) : std::nullopt;
    if (!share) throw notFound();
    if (statusOf(*share) != "active" || !share->content) throw gone();
    // Keeps caches from holding a copy that would outlast a revision or a revocation.
    res.set_header("cache-control", "no-store");
    res.set_content(*share->content, "application/octet-stream");
  }

 private:
  BackendServer& server_;
  ShareStore store_;
};

}  // namespace

// Repeats the path of the upload route registered in addShareRoutes(), so the two must change
// together.
bool isShareUploadPath(const std::string& method, const std::string& path) {
  static const std::regex upload(R"(/api/v1/shares/[^/]+/content)");
  return method == "PUT" && std::regex_match(path, upload);
}

void addShareRoutes(BackendServer& server) {
  // Each route's lambda holds a copy of this pointer, which keeps the one handler object alive as
  // long as the routes are.
  auto routes = std::make_shared<ShareRoutes>(server);
  const std::string share = kSharePath;
  server.route("GET", "/api/v1/shares", [routes](const auto& req, auto& res) { routes->list(req, res); });
  server.route("POST", "/api/v1/shares", [routes](const auto& req, auto& res) { routes->reserve(req, res); });
  server.route("PUT", share + "/content", [routes](const auto& req, auto& res) { routes->upload(req, res); });
  server.route("POST", share + "/publish", [routes](const auto& req, auto& res) { routes->publish(req, res); });
  server.route("POST", share + "/revisions", [routes](const auto& req, auto& res) { routes->revise(req, res); });
  server.route("POST", share + "/revoke", [routes](const auto& req, auto& res) { routes->revoke(req, res); });
  server.route("GET", R"(/public/v1/shares/([^/]+)/content)", [routes](const auto& req, auto& res) { routes->content(req, res); });
}

}  // namespace tavrin::backend
