/*
 * Sets up libcurl for the process and redirects single handles to the test route.
 */
#include "net/curl.h"

#include "net/test_route.h"

namespace tavrin::net {

void curl_global_init_once() {
  // A static local is initialised once, even when several threads arrive together.
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  (void)code;
}

bool apply_test_route(CURL* easy, CurlList& connect_to) {
  auto route = test_route();
  if (!route) return true;
  connect_to.reset(curl_slist_append(nullptr, route->connect_to.c_str()));
  return connect_to && curl_easy_setopt(easy, CURLOPT_CONNECT_TO, connect_to.get()) == CURLE_OK &&
         (route->ca_file.empty() || curl_easy_setopt(easy, CURLOPT_CAINFO, route->ca_file.c_str()) == CURLE_OK);
}

}  // namespace tavrin::net
