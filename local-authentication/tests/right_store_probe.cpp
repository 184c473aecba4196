// A program that uses nothing but the bridge module's exported functions, so that a test can save a
// right in one process and use it in another.
//
//   la_right_store_probe save <identifier> <secret>
//   la_right_store_probe use <identifier> <data file> <signature file> <public key file>
//       prints "state <before> <after>" and "secret <hex>", writes the signature of the data and the
//       exported public key
//   la_right_store_probe save-bound <identifier>
//       saves a right that holds only while the enrolled biometric set stays the one of now
//   la_right_store_probe authorize <identifier>
//       finds the right and authorizes it, printing "authorized"
//   la_right_store_probe domain-hash
//       prints "hash <hex>" of the domain state's biometry, or "hash none"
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

// The status is taken before the error text is read: the call is what writes it.
#define CALL(what, ...)                       \
  do {                                        \
    char* error = nullptr;                    \
    const int32_t call_status = __VA_ARGS__;  \
    check(what, call_status, error);          \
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

int save_bound(void* store, const char* identifier) {
  void* requirement = nullptr;
  void* right = nullptr;
  void* persisted = nullptr;
  CALL("requirement", la_authentication_requirement_biometry_current_set(&requirement, &error));
  CALL("new right", la_right_new_with_requirement(requirement, &right, &error));
  CALL("save", la_right_store_save_right(store, right, identifier, &persisted, &error));
  for (void* handle : {persisted, right, requirement}) la_right_release(handle);
  std::puts("saved");
  return 0;
}

int authorize(void* store, const char* identifier) {
  void* right = nullptr;
  CALL("find", la_right_store_right_for_identifier(store, identifier, &right, &error));
  CALL("authorize", la_persisted_right_authorize(right, "Open the locked book", &error));
  la_persisted_right_release(right);
  std::puts("authorized");
  return 0;
}

int domain_hash() {
  void* context = nullptr;
  uint8_t* bytes = nullptr;
  size_t length = 0;
  CALL("context", la_context_new(&context, &error));
  CALL("domain hash", la_context_get_domain_state_biometry_hash(context, &bytes, &length, &error));
  la_context_release(context);
  std::printf("hash ");
  if (bytes == nullptr) std::printf("none");
  for (size_t i = 0; i < length; ++i) std::printf("%02x", bytes[i]);
  std::printf("\n");
  std::free(bytes);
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
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s save|save-bound|authorize|use|remove <identifier> ... | domain-hash\n", argv[0]);
    return 2;
  }
  const std::string command = argv[1];
  if (command == "domain-hash" && argc == 2) return domain_hash();
  void* store = nullptr;
  CALL("store", la_right_store_shared(&store, &error));
  int status = 2;
  if (command == "save" && argc == 4) status = save(store, argv[2], argv[3]);
  else if (command == "save-bound" && argc == 3) status = save_bound(store, argv[2]);
  else if (command == "authorize" && argc == 3) status = authorize(store, argv[2]);
  else if (command == "use" && argc == 6) status = use(store, argv[2], argv[3], argv[4], argv[5]);
  else if (command == "remove" && argc == 3) {
    CALL("remove", la_right_store_remove_right_for_identifier(store, argv[2], &error));
    status = 0;
  }
  la_right_store_release(store);
  return status;
}
