// A program that uses nothing but the bridge module's exported functions, so that a test can save a
// right in one process and use it in another.
//
//   la_right_store_probe save <identifier> <secret>
//   la_right_store_probe use <identifier> <data file> <signature file> <public key file>
//       prints "state <before> <after>" and "secret <hex>", writes the signature of the data and the
//       exported public key
//   la_right_store_probe remove <identifier>
// Exits 0 on success; otherwise prints the failing call's status and message and exits 1.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "local-authentication/bridge/local_authentication.h"

namespace {

// Ends the program when `status` is a failure.
void check(const char* what, int32_t status, char* error) {
  if (status == 0) return;
  std::fprintf(stderr, "%s failed: %d %s\n", what, status, error ? error : "");
  std::free(error);
  std::exit(1);
}

#define CALL(what, ...)               \
  do {                                \
    char* error = nullptr;            \
    check(what, __VA_ARGS__, error);  \
  } while (0)

std::vector<uint8_t> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const char* path, const uint8_t* bytes, size_t length) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes), static_cast<std::streamsize>(length));
}

int32_t state_of(void* right) {
  int32_t state = -1;
  CALL("state", la_persisted_right_get_state(right, &state, &error));
  return state;
}

int save(void* store, const char* identifier, const std::string& secret) {
  void* right = nullptr;
  void* persisted = nullptr;
  CALL("new right", la_right_new(&right, &error));
  CALL("save", la_right_store_save_right_with_secret(store, right, identifier,
                                                     reinterpret_cast<const uint8_t*>(secret.data()), secret.size(),
                                                     &persisted, &error));
  la_persisted_right_release(persisted);
  la_right_release(right);
  std::puts("saved");
  return 0;
}

int use(void* store, const char* identifier, const char* data_path, const char* signature_path,
        const char* public_key_path) {
  void* right = nullptr;
  CALL("find", la_right_store_right_for_identifier(store, identifier, &right, &error));
  const int32_t before = state_of(right);
  CALL("authorize", la_persisted_right_authorize(right, "Sign the export", &error));
  std::printf("state %d %d\n", before, state_of(right));

  void* secret = nullptr;
  uint8_t* bytes = nullptr;
  size_t length = 0;
  CALL("secret", la_persisted_right_get_secret(right, &secret, &error));
  CALL("load secret", la_secret_load_data(secret, &bytes, &length, &error));
  std::printf("secret ");
  for (size_t i = 0; i < length; ++i) std::printf("%02x", bytes[i]);
  std::printf("\n");
  std::free(bytes);

  void* key = nullptr;
  void* public_key = nullptr;
  const std::vector<uint8_t> data = read_file(data_path);
  CALL("key", la_persisted_right_get_key(right, &key, &error));
  CALL("sign", la_private_key_sign_data(key, data.data(), data.size(), "algid:sign:ECDSA:message-X962:SHA256", &bytes,
                                        &length, &error));
  write_file(signature_path, bytes, length);
  std::free(bytes);
  CALL("public key", la_private_key_get_public_key(key, &public_key, &error));
  CALL("export", la_public_key_export_bytes(public_key, &bytes, &length, &error));
  write_file(public_key_path, bytes, length);
  std::free(bytes);
  for (void* handle : {public_key, key, secret, right}) la_persisted_right_release(handle);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s save|use|remove <identifier> ...\n", argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  void* store = nullptr;
  CALL("store", la_right_store_shared(&store, &error));
  int status = 2;
  if (command == "save" && argc == 4) status = save(store, argv[2], argv[3]);
  else if (command == "use" && argc == 6) status = use(store, argv[2], argv[3], argv[4], argv[5]);
  else if (command == "remove" && argc == 3) {
    CALL("remove", la_right_store_remove_right_for_identifier(store, argv[2], &error));
    status = 0;
  }
  la_right_store_release(store);
  return status;
}
