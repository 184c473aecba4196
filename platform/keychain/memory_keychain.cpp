/*
 * Keeps items in one map and injected faults in another, both guarded by the same mutex. Each
 * Keychain operation takes the lock, returns the fault set for it if there is one, and only then
 * looks at the items. Clearing the faults leaves the items alone.
 */
#include "keychain/memory_keychain.h"

namespace tavrin::keychain {

MemoryKeychain::Key MemoryKeychain::key_of(const GenericPassword& item) {
  return {item.service, item.account, item.synchronizable};
}

// Takes no lock itself: the callers already hold mutex_, which is not recursive, so it must not be
// locked again here.
std::optional<Status> MemoryKeychain::fault(Operation operation) const {
  auto found = faults_.find(operation);
  if (found == faults_.end()) return std::nullopt;
  return found->second;
}

Status MemoryKeychain::add(const GenericPassword& item, std::string_view data) {
  std::lock_guard lock(mutex_);
  if (auto status = fault(Operation::add)) return *status;
  // try_emplace leaves an existing value alone, so a refused add keeps the old data.
  auto [it, inserted] = items_.try_emplace(key_of(item), data);
  return inserted ? Status::success : Status::duplicate_item;
}

Status MemoryKeychain::update(const GenericPassword& item, std::string_view data) {
  std::lock_guard lock(mutex_);
  if (auto status = fault(Operation::update)) return *status;
  auto found = items_.find(key_of(item));
  if (found == items_.end()) return Status::item_not_found;
  found->second.assign(data);
  return Status::success;
}

Status MemoryKeychain::copy(const GenericPassword& item, std::string& data) {
  std::lock_guard lock(mutex_);
  if (auto status = fault(Operation::copy)) return *status;
  auto found = items_.find(key_of(item));
  if (found == items_.end()) return Status::item_not_found;
  data = found->second;
  return Status::success;
}

Status MemoryKeychain::remove(const GenericPassword& item) {
  std::lock_guard lock(mutex_);
  if (auto status = fault(Operation::remove)) return *status;
  return items_.erase(key_of(item)) ? Status::success : Status::item_not_found;
}

void MemoryKeychain::inject(Operation operation, Status status) {
  std::lock_guard lock(mutex_);
  // A second injection for the same operation replaces the first.
  faults_[operation] = status;
}

void MemoryKeychain::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

std::size_t MemoryKeychain::size() const {
  std::lock_guard lock(mutex_);
  return items_.size();
}

}  // namespace tavrin::keychain
