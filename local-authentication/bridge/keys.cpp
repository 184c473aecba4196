// The secret and key functions: load a persisted right's secret; sign, decrypt and exchange keys
// with its private key; export, encrypt and verify with the public key. Private key material never
// crosses the boundary, only results do.

#include <string>

#include "local-authentication/bridge/bridge_error.h"
#include "local-authentication/bridge/handles.h"
#include "local-authentication/bridge/la_await.h"
#include "local-authentication/bridge/local_authentication.h"
#include "local-authentication/bridge/outputs.h"
#include "platform/localauth/keys.h"

using namespace tavrin::la_bridge;

namespace {

using Bytes = la::Bytes;

// Called ahead of the data and key checks, so when several arguments are bad the algorithm is the
// one reported.
std::string algorithm_in(const char* algorithm) { return required_string_in(algorithm, "algorithm"); }

// A capability query: output pointer, algorithm, key, then the platform's yes or no.
template <class Handle, class Ask>
int32_t capability(void* key, const char* algorithm, uint8_t* out, const char* what, char** error, Ask ask) {
  return guarded(error, [&] {
    // Checked first, so a call with nowhere to put the answer fails before the key is looked up or
    // the platform asked.
    if (out == nullptr) fail(LABridgeError::invalidArgument, std::string("missing output pointer for ") + what);
    // `*out` is assigned only after the lookup and the query have both returned, so a failure
    // leaves it untouched. The handle returned by the lookup lives to the end of that statement
    // and keeps the key alive during the query, even if another thread releases it meanwhile.
    const std::string name = algorithm_in(algorithm);
    *out = byte_of(ask(*require_handle<Handle>(key)->value, name));
  });
}

// Waits for a byte result and stores it; the pointers are examined only now, after the platform
// has done its work (and wiped copies of what may be secret are not left behind).
template <class Start>
void bytes_result(uint8_t** out_bytes, size_t* out_len, Start start) {
  // Blocks for at most 30 seconds. A time-out, a platform error or an answer without a value
  // leaves the function here, before the output pointers are touched.
  Bytes result = await_platform<Bytes>(start);
  try {
    bytes_out(result, out_bytes, out_len);
  } catch (...) {
    // Storing can fail after the platform has succeeded, for instance when a non-empty result
    // meets a NULL `out_len`. The local bytes are cleared on this path too before the error
    // travels on.
    la::wipe_memory(result.data(), result.size());
    throw;
  }
  // The caller has its own malloc'ed copy by now, so clearing the local buffer does not affect
  // what was handed out.
  la::wipe_memory(result.data(), result.size());
}

// A data operation of a key of class `Handle`: algorithm, the copied data, the key, the operation.
template <class Handle, class Operation>
int32_t data_operation(void* key, const uint8_t* data, size_t data_len, const char* algorithm, uint8_t** out_bytes,
                       size_t* out_len, char** error, Operation operation) {
  return guarded(error, [&] {
    std::string name = algorithm_in(algorithm);
    // A timed-out operation keeps running after this function has returned, when the caller may
    // already have freed `data`. The operation is therefore given this copy and not the caller's
    // buffer.
    Bytes input = bytes_in(data, data_len, "data");
    // Holds the platform object itself, not the handle. If another thread releases the handle
    // during the wait, this reference still keeps the key alive.
    auto target = require_handle<Handle>(key)->value;
    // la_await runs this lambda once, on the calling thread, before it starts waiting. That is why
    // it can capture locals by reference and move `input` and `name` out of them.
    bytes_result(out_bytes, out_len, [&](Report<Bytes> report) {
      operation(*target, std::move(input), std::move(name), report);
    });
  });
}

}  // namespace

extern "C" {

// A "no" from the platform is still a success: the status is 0 and `*out` is 0. The label passed
// along is used just for the message about a missing output pointer.
int32_t la_private_key_can_decrypt_using_algorithm(void* key, const char* algorithm, uint8_t* out, char** error) {
  return capability<LAPrivateKeyHandle>(key, algorithm, out, "decrypt capability", error,
                                        [](const la::PrivateKey& k, const std::string& a) { return k.can_decrypt(a); });
}

int32_t la_private_key_can_exchange_keys_using_algorithm(void* key, const char* algorithm, uint8_t* out,
                                                         char** error) {
  return capability<LAPrivateKeyHandle>(
      key, algorithm, out, "key-exchange capability", error,
      [](const la::PrivateKey& k, const std::string& a) { return k.can_exchange_keys(a); });
}

int32_t la_private_key_can_sign_using_algorithm(void* key, const char* algorithm, uint8_t* out, char** error) {
  return capability<LAPrivateKeyHandle>(key, algorithm, out, "sign capability", error,
                                        [](const la::PrivateKey& k, const std::string& a) { return k.can_sign(a); });
}

int32_t la_private_key_decrypt_data(void* key, const uint8_t* data, size_t data_len, const char* algorithm,
                                    uint8_t** out_bytes, size_t* out_len, char** error) {
  return data_operation<LAPrivateKeyHandle>(
      key, data, data_len, algorithm, out_bytes, out_len, error,
      [](const la::PrivateKey& k, Bytes in, std::string a, Report<Bytes> r) { k.decrypt(std::move(in), a, r); });
}

// Follows the same steps as data_operation, written out here because the exchange takes two
// optional parameters besides its input bytes.
int32_t la_private_key_exchange_keys_with_public_key(void* key, const uint8_t* public_key, size_t public_key_len,
                                                     const char* algorithm, int64_t requested_size,
                                                     const uint8_t* shared_info, size_t shared_info_len,
                                                     uint8_t has_shared_info, uint8_t** out_bytes, size_t* out_len,
                                                     char** error) {
  return guarded(error, [&] {
    std::string name = algorithm_in(algorithm);
    Bytes peer = bytes_in(public_key, public_key_len, "public key");
    auto target = require_handle<LAPrivateKeyHandle>(key)->value;
    la::KeyExchangeParameters parameters;
    // A negative size leaves the entry out; 0 is a requested size of 0.
    if (requested_size >= 0) parameters.requested_size = requested_size;
    // The flag decides, not the pointer or the length: with `has_shared_info` 0, a non-NULL
    // `shared_info` of 16 bytes is never read.
    if (has_shared_info != 0) parameters.shared_info = bytes_in(shared_info, shared_info_len, "shared info");
    bytes_result(out_bytes, out_len, [&](Report<Bytes> report) {
      target->exchange_keys(std::move(peer), std::move(name), std::move(parameters), report);
    });
  });
}

int32_t la_private_key_get_public_key(void* key, void** out, char** error) {
  return guarded(error, [&] {
    // Checked before new_handle runs, since a handle registered without a place to store its
    // pointer could not be released by the caller. Each successful call registers a separate
    // handle, to be released independently of the private key's.
    if (out == nullptr) fail(LABridgeError::invalidArgument, "missing output pointer for LAPublicKey");
    *out = new_handle<LAPublicKeyHandle>(require_handle<LAPrivateKeyHandle>(key)->value->public_key());
  });
}

// The key signs before the output pointers are examined, so a call with a NULL `out_len` still
// performs the signing and then fails when a non-empty signature is to be stored.
int32_t la_private_key_sign_data(void* key, const uint8_t* data, size_t data_len, const char* algorithm,
                                 uint8_t** out_bytes, size_t* out_len, char** error) {
  return data_operation<LAPrivateKeyHandle>(
      key, data, data_len, algorithm, out_bytes, out_len, error,
      [](const la::PrivateKey& k, Bytes in, std::string a, Report<Bytes> r) { k.sign(std::move(in), a, r); });
}

// The handle class sets which kind is accepted: a live private-key handle passed here is refused
// with "not an `LAPublicKey` handle".
int32_t la_public_key_can_encrypt_using_algorithm(void* key, const char* algorithm, uint8_t* out, char** error) {
  return capability<LAPublicKeyHandle>(key, algorithm, out, "encryption capability", error,
                                       [](const la::PublicKey& k, const std::string& a) { return k.can_encrypt(a); });
}

int32_t la_public_key_can_verify_using_algorithm(void* key, const char* algorithm, uint8_t* out, char** error) {
  return capability<LAPublicKeyHandle>(key, algorithm, out, "verification capability", error,
                                       [](const la::PublicKey& k, const std::string& a) { return k.can_verify(a); });
}

int32_t la_public_key_encrypt_data(void* key, const uint8_t* data, size_t data_len, const char* algorithm,
                                   uint8_t** out_bytes, size_t* out_len, char** error) {
  return data_operation<LAPublicKeyHandle>(
      key, data, data_len, algorithm, out_bytes, out_len, error,
      [](const la::PublicKey& k, Bytes in, std::string a, Report<Bytes> r) { k.encrypt(std::move(in), a, r); });
}

// Export goes through the same blocking wait as the data operations, so it can time out as well.
int32_t la_public_key_export_bytes(void* key, uint8_t** out_bytes, size_t* out_len, char** error) {
  return guarded(error, [&] {
    auto target = require_handle<LAPublicKeyHandle>(key)->value;
    bytes_result(out_bytes, out_len, [&](Report<Bytes> report) { target->export_bytes(report); });
  });
}

// The verdict is the status alone: 0 means the platform accepted the signature, and a rejection
// arrives as the platform's error.
int32_t la_public_key_verify_data(void* key, const uint8_t* signed_data, size_t signed_data_len,
                                  const uint8_t* signature, size_t signature_len, const char* algorithm,
                                  char** error) {
  return guarded(error, [&] {
    std::string name = algorithm_in(algorithm);
    Bytes data = bytes_in(signed_data, signed_data_len, "signed data");
    Bytes sig = bytes_in(signature, signature_len, "signature");
    auto target = require_handle<LAPublicKeyHandle>(key)->value;
    // Success must be reported as a Nothing value. An answer with neither value nor error becomes
    // `unknown`, so it is not mistaken for a valid signature.
    await_platform<la::Nothing>([&](Report<la::Nothing> report) {
      target->verify(std::move(data), std::move(sig), std::move(name), report);
    });
  });
}

// An empty secret is a success that stores NULL and 0. Otherwise the caller receives a malloc'ed
// copy, which the wipe in bytes_result does not reach.
int32_t la_secret_load_data(void* secret, uint8_t** out_bytes, size_t* out_len, char** error) {
  return guarded(error, [&] {
    auto target = require_handle<LASecretHandle>(secret)->value;
    bytes_result(out_bytes, out_len, [&](Report<Bytes> report) { target->load_data(report); });
  });
}

}  // extern "C"
