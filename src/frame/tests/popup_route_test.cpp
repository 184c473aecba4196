// Where a page's request for a new window goes: the app's own pages, a blank page and the sign-in
// host stay in the app; other web pages go to the browser; anything else goes nowhere.

#include "frame/main_window.h"

#include <gtest/gtest.h>

namespace tavrin::frame {
namespace {

TEST(PopupRoute, OnlySignInAndAppPagesStayInTheApp) {
  const std::pair<const char*, PopupRoute> cases[] = {
      {"tavrin://localhost/popup.html", PopupRoute::in_app},
      {"tavrin://localhost", PopupRoute::in_app},
      {"about:blank", PopupRoute::in_app},
      {"https://accounts.google.com/o/oauth2/v2/auth?client_id=x&scope=a b", PopupRoute::in_app},
      {"https://ACCOUNTS.Google.com/gsi/select", PopupRoute::in_app},
      {"https://accounts.google.com:443/", PopupRoute::in_app},  // the default port is no port
      {"http://accounts.google.com/", PopupRoute::browser},
      {"https://accounts.google.com:8443/", PopupRoute::browser},
      {"https://user@accounts.google.com/", PopupRoute::browser},
      {"https://accounts.google.com.example.net/", PopupRoute::browser},
      {"https://example.com/article?id=1", PopupRoute::browser},
      {"http://127.0.0.1:8080/page", PopupRoute::browser},
      {"https://appleid.apple.com/auth/authorize", PopupRoute::browser},
      {"tavrin://localhost.example.net/index.html", PopupRoute::refused},
      {"file:///etc/passwd", PopupRoute::refused},
      {"javascript:alert(1)", PopupRoute::refused},
      {"data:text/html,<title>Tavrin</title>", PopupRoute::refused},
      {"mailto:writer@example.com", PopupRoute::refused},
      {"about:blank#x", PopupRoute::refused},
      {"", PopupRoute::refused},
  };
  for (const auto& [url, route] : cases) EXPECT_EQ(popup_route(url), route) << url;
}

}  // namespace
}  // namespace tavrin::frame
