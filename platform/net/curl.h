#pragma once
// libcurl pieces every outgoing HTTPS client of the app shares.

#include <curl/curl.h>

#include <memory>

namespace tavrin::net {

/// Frees a libcurl string list.
struct CurlListFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

/// An owned libcurl string list; a handle that refers to one must not outlive it.
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

/// Runs libcurl's global set-up once per process; call it before the first easy handle.
void curl_global_init_once();

/// Points `easy` at the test route when one is switched on (see test_route()): the connect-to entry,
/// kept alive in `connect_to`, and the CA file when one is given. Answers false when libcurl refuses
/// an option; with no route it changes nothing and answers true.
bool apply_test_route(CURL* easy, CurlList& connect_to);

}  // namespace tavrin::net
