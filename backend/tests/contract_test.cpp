// The rules every endpoint shares: error body, request ids, bad input and size limits.

#include "backend_fixture.h"

namespace tavrin::backend::testing {
namespace {

TEST_F(BackendTest, BadInputGetsTheErrorBodyWithAFittingStatus) {
  struct Case {
    const char* name;
    std::string path;
    std::string body;
    int status;
    const char* code;
  };
  const Case cases[] = {
      {"unknown path", "/api/v1/nothing-here", "{}", 404, "NOT_FOUND"},
      {"malformed JSON", "/api/v1/identity/bootstrap", "{\"deviceId\":", 400, "VALIDATION_ERROR"},
      {"not an object", "/api/v1/identity/bootstrap", "[\"deviceId\"]", 400, "VALIDATION_ERROR"},
      {"missing field", "/api/v1/identity/bootstrap", "{}", 400, "VALIDATION_ERROR"},
      {"wrong field type", "/api/v1/sessions/refresh", "{\"refreshToken\": 7}", 400, "VALIDATION_ERROR"},
      {"oversized body", "/api/v1/identity/bootstrap", std::string(64 * 1024 + 1, ' '), 413, "PAYLOAD_TOO_LARGE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto res = post(c.path, c.body);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(errorCode(res), c.code);
  }
  // Nothing was created by any of them.
  EXPECT_EQ(server_->identities().identityForAccessToken("anything"), std::nullopt);
}

TEST_F(BackendTest, EveryAnswerCarriesAFreshRequestId) {
  auto first = post("/api/v1/identity/bootstrap", R"({"deviceId":"d"})");
  auto second = post("/api/v1/sessions/refresh", R"({"refreshToken":"unknown"})");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  EXPECT_EQ(second->status, 401);
  EXPECT_FALSE(first->get_header_value("x-request-id").empty());
  EXPECT_NE(first->get_header_value("x-request-id"), second->get_header_value("x-request-id"));
}

TEST_F(BackendTest, OnlyTheAppsOwnOriginsMayCallAcrossOrigins) {
  const httplib::Headers preflight = {{"origin", "tavrin://localhost"},
                                      {"access-control-request-method", "POST"},
                                      {"access-control-request-headers", "authorization, content-type, idempotency-key"}};
  auto answer = client_->Options("/api/v1/identity/bootstrap", preflight);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 204);
  EXPECT_EQ(answer->get_header_value("access-control-allow-origin"), "tavrin://localhost");
  EXPECT_NE(answer->get_header_value("access-control-allow-headers").find("idempotency-key"), std::string::npos);
  EXPECT_NE(answer->get_header_value("access-control-allow-methods").find("DELETE"), std::string::npos);

  auto call = post("/api/v1/sessions/refresh", R"({"refreshToken":"unknown"})", {{"origin", "http://localhost:8081"}});
  ASSERT_TRUE(call);
  EXPECT_EQ(call->status, 401);
  EXPECT_EQ(call->get_header_value("access-control-allow-origin"), "http://localhost:8081");
  EXPECT_EQ(call->get_header_value("access-control-expose-headers"), "x-request-id");

  for (const char* origin : {"http://evil.example", "tavrin://localhost.evil.example", "null"}) {
    SCOPED_TRACE(origin);
    auto refused = client_->Options("/api/v1/identity/bootstrap",
                                    {{"origin", origin}, {"access-control-request-method", "POST"}});
    ASSERT_TRUE(refused);
    EXPECT_FALSE(refused->has_header("access-control-allow-origin"));
    EXPECT_NE(refused->status, 204);
  }
}

TEST_F(BackendTest, TestHooksExistOnlyInTestMode) {
  EXPECT_EQ(client_->Get("/test/v1/calls")->status, 404);
  TearDown();
  startServer(true);
  EXPECT_EQ(client_->Get("/test/v1/calls")->status, 200);
}

}  // namespace
}  // namespace tavrin::backend::testing
