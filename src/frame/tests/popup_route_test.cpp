// Where a page's request for a new window goes: the app's own pages, a blank page and the sign-in
// host stay in the app; other web pages go to the browser; anything else goes nowhere. A pop-up then
// loads only what it could be opened for.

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

// The web application's routes go to the main window; a file of its own (a callback page) keeps its
// pop-up, as does anything that is not an application page.
TEST(ApplicationRoute, RoutesOfTheApplicationPageGoToTheMainWindow) {
  const ApplicationRouteTest page_route = [](const std::string& url) { return url.find("popup.html") == std::string::npos; };
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"tavrin://localhost/note/doc-1/edit", "/note/doc-1/edit"},
      {"tavrin://localhost/book/b?sort=title#top", "/book/b?sort=title#top"},
      {"tavrin://localhost", "/"},
      {"tavrin://localhost/", "/"},
      {"tavrin://localhost?x=1", "/?x=1"},
      {"tavrin://localhost/index.html", "/"},
      {"tavrin://localhost/index.html#library", "/#library"},
      {"tavrin://localhost/library/%E2%80%A8'\"", "/library/%E2%80%A8'\""},
      {"tavrin://localhost/popup.html", std::nullopt},
      {"tavrin://localhost.example.net/note/1", std::nullopt},
      {"tavrin://localhost:8080/note/1", std::nullopt},
      {"about:blank", std::nullopt},
      {"https://example.com/note/1", std::nullopt},
  };
  for (const auto& [url, route] : cases) EXPECT_EQ(application_route(url, page_route), route) << url;
  // Without the asset table's answer nothing is taken for a route.
  EXPECT_EQ(application_route("tavrin://localhost/note/1", {}), std::nullopt);
}

TEST(PopupLoad, APopupShowsOnlyWhatItMayBeOpenedFor) {
  constexpr const char* sign_in = "https://accounts.google.com/o/oauth2/v2/auth?client_id=x";
  struct Case {
    const char* shown;
    const char* uri;
    bool top;
    PopupLoad load;
  };
  const Case cases[] = {
      // The page a pop-up was opened for, and the sign-in pages.
      {"", "about:blank", false, PopupLoad::allow},
      {"about:blank", sign_in, false, PopupLoad::allow},
      {"about:blank", sign_in, true, PopupLoad::allow},
      {sign_in, "https://accounts.google.com/signin/challenge", true, PopupLoad::allow},
      {"", "tavrin://localhost/index.html", true, PopupLoad::allow},
      // A blank pop-up pointed at an outside page: the browser gets it, before any request.
      {"about:blank", "https://example.com/a?b=1", false, PopupLoad::browser},
      {"", "https://example.com/", false, PopupLoad::browser},
      {"about:blank", "http://127.0.0.1:8080/page", false, PopupLoad::browser},
      {"about:blank", "https://accounts.google.com.example.net/", false, PopupLoad::browser},
      {"tavrin://localhost/index.html", "https://example.com/", false, PopupLoad::browser},
      // A sign-in page may frame other hosts; its top frame may not go there.
      {sign_in, "https://www.google.com/recaptcha/api2/anchor", false, PopupLoad::allow},
      {sign_in, "https://www.google.com/recaptcha/api2/anchor", true, PopupLoad::browser},
      {sign_in, "https://example.com/after-sign-in", true, PopupLoad::browser},
      {"http://accounts.google.com/", "https://example.com/", false, PopupLoad::browser},
      // Nothing else at all.
      {"about:blank", "file:///etc/passwd", false, PopupLoad::refuse},
      {"about:blank", "data:text/html,<title>Tavrin</title>", true, PopupLoad::refuse},
      {sign_in, "about:srcdoc", false, PopupLoad::allow},
      {sign_in, "file:///etc/passwd", true, PopupLoad::refuse},
  };
  for (const auto& c : cases) EXPECT_EQ(popup_load(c.shown, c.uri, c.top), c.load) << c.shown << " -> " << c.uri << (c.top ? " (top)" : "");
}

}  // namespace
}  // namespace tavrin::frame
