// Test helper: performs the request given as the first argument once a byte arrives on stdin,
// so a test can release several processes at the same moment, and prints the reply.
#include <unistd.h>

#include <cstdio>

#include "TavrinCloudKit/tavrin_cloudkit.h"

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  char go = 0;
  if (read(0, &go, 1) != 1) return 3;
  char* reply = tavrin_cloudkit_request(argv[1]);
  if (reply == nullptr) return 4;
  std::fputs(reply, stdout);
  tavrin_cloudkit_free(reply);
  return 0;
}
