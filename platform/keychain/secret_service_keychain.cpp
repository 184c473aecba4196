#include "keychain/secret_service_keychain.h"

#include <libsecret/secret.h>

#include <memory>

namespace tavrin::keychain {
namespace {

struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct HashTableUnref {
  void operator()(GHashTable* table) const { g_hash_table_unref(table); }
};
struct ValueUnref {
  void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorFree>;
using AttributesPtr = std::unique_ptr<GHashTable, HashTableUnref>;
using ValuePtr = std::unique_ptr<SecretValue, ValueUnref>;

// One schema for every generic password; the schema name is matched too, so items of other
// programs with the same attribute names are never touched.
const SecretSchema* schema() {
  static const SecretSchema* const generic_password = secret_schema_new(
      "com.holbek.tavrin.GenericPassword", SECRET_SCHEMA_NONE, "service",
      SECRET_SCHEMA_ATTRIBUTE_STRING, "account", SECRET_SCHEMA_ATTRIBUTE_STRING, "synchronizable",
      SECRET_SCHEMA_ATTRIBUTE_BOOLEAN, nullptr);
  return generic_password;
}

AttributesPtr attributes(const GenericPassword& item) {
  // Keys and values are borrowed: the table never outlives `item` or the literals.
  AttributesPtr table(g_hash_table_new(g_str_hash, g_str_equal));
  g_hash_table_insert(table.get(), const_cast<char*>("service"), const_cast<char*>(item.service.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("account"), const_cast<char*>(item.account.c_str()));
  g_hash_table_insert(table.get(), const_cast<char*>("synchronizable"),
                      const_cast<char*>(item.synchronizable ? "true" : "false"));
  return table;
}

// Looks the item up: success with its value, item_not_found, or not_available.
Status lookup(const GenericPassword& item, ValuePtr& value) {
  GError* raw_error = nullptr;
  value.reset(secret_password_lookupv_binary_sync(schema(), attributes(item).get(), nullptr, &raw_error));
  ErrorPtr error(raw_error);
  if (error) return Status::not_available;
  return value ? Status::success : Status::item_not_found;
}

// Writes the item, replacing the data of an item with the same attributes.
Status write(const GenericPassword& item, std::string_view data) {
  // A non-null pointer even for empty data: libsecret treats null as "no secret".
  ValuePtr value(secret_value_new(data.empty() ? "" : data.data(), static_cast<gssize>(data.size()),
                                  "application/octet-stream"));
  const std::string label = item.service + " (" + item.account + ")";
  GError* raw_error = nullptr;
  const gboolean stored = secret_password_storev_binary_sync(
      schema(), attributes(item).get(), SECRET_COLLECTION_DEFAULT, label.c_str(), value.get(), nullptr,
      &raw_error);
  ErrorPtr error(raw_error);
  return stored && !error ? Status::success : Status::not_available;
}

}  // namespace

// The Secret Service has no "add unless present": look first. Two processes adding the same item
// at once may both succeed, the later data winning, which is what a replace would give anyway.
Status SecretServiceKeychain::add(const GenericPassword& item, std::string_view data) {
  ValuePtr existing;
  const Status found = lookup(item, existing);
  if (found == Status::success) return Status::duplicate_item;
  if (found != Status::item_not_found) return found;
  return write(item, data);
}

Status SecretServiceKeychain::update(const GenericPassword& item, std::string_view data) {
  ValuePtr existing;
  const Status found = lookup(item, existing);
  if (found != Status::success) return found;
  return write(item, data);
}

Status SecretServiceKeychain::copy(const GenericPassword& item, std::string& data) {
  ValuePtr value;
  const Status found = lookup(item, value);
  if (found != Status::success) return found;
  gsize length = 0;
  const gchar* bytes = secret_value_get(value.get(), &length);
  data.assign(bytes, length);
  return Status::success;
}

Status SecretServiceKeychain::remove(const GenericPassword& item) {
  GError* raw_error = nullptr;
  const gboolean removed = secret_password_clearv_sync(schema(), attributes(item).get(), nullptr, &raw_error);
  ErrorPtr error(raw_error);
  if (error) return Status::not_available;
  return removed ? Status::success : Status::item_not_found;
}

Keychain& system_keychain() {
  static SecretServiceKeychain keychain;
  return keychain;
}

}  // namespace tavrin::keychain
