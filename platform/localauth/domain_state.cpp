/*
 * Condenses a profile's biometry and paired companions into hashes that can be compared for
 * change. `domain_state_of` hashes the biometry, the companions of each type and all companions
 * together, then combines the biometry and overall companion hashes into one. The functions keep
 * no state, so equal profiles give equal results.
 */
#include "platform/localauth/domain_state.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "platform/localauth/state_hash.h"

namespace tavrin::platform::localauth {
namespace {

// The view does not own the bytes, so they must outlive it.
std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// Hash of a list of companions, independent of the order they were paired in.
Bytes companions_hash(std::vector<const Companion*> companions) {
  // Each companion becomes a "type:pairing" text, and sorting removes the pairing order: (2, "b"),
  // (1, "a") and the reverse both give "1:a", "2:b". The views in `parts` point into `keys`, so
  // they are made only after the sort.
  std::vector<std::string> keys;
  for (const Companion* c : companions) keys.push_back(std::to_string(c->type) + ":" + c->pairing);
  std::sort(keys.begin(), keys.end());
  std::vector<std::string_view> parts(keys.begin(), keys.end());
  return state_hash("tavrin.localauth.companions", parts);
}

}  // namespace

std::optional<Bytes> DomainState::companion_hash_for(std::int64_t type) const {
  auto it = companion_hash_by_type.find(type);
  if (it == companion_hash_by_type.end()) return std::nullopt;
  return it->second;
}

std::optional<Bytes> biometry_state_hash(const Profile& profile) {
  // A locked-out sensor still gets a hash, because its enrolment remains.
  if (profile.hardware == Hardware::NoSensor || profile.hardware == Hardware::NotEnrolled) return std::nullopt;
  const std::string type = std::to_string(raw_biometry_type(profile));
  return state_hash("tavrin.localauth.biometry", {type, profile.enrolment});
}

// Uses the list hash with one entry, so the result equals the type's hash in
// `companion_hash_by_type` when this is the only companion of its type.
Bytes companion_state_hash(const Companion& companion) { return companions_hash({&companion}); }

DomainState domain_state_of(const Profile& profile) {
  DomainState state;
  state.biometry_type = raw_biometry_type(profile);
  state.biometry_hash = biometry_state_hash(profile);
  std::map<std::int64_t, std::vector<const Companion*>> by_type;
  std::vector<const Companion*> all;
  for (const Companion& c : profile.companions) {
    by_type[c.type].push_back(&c);
    all.push_back(&c);
  }
  for (auto& [type, companions] : by_type) {
    state.companion_types.push_back(type);
    state.companion_hash_by_type.emplace(type, companions_hash(companions));
  }
  if (!all.empty()) state.companion_hash = companions_hash(all);
  if (state.biometry_hash || state.companion_hash) {
    const Bytes none;
    // An absent part is passed as empty bytes in its own position, so biometry alone and
    // companions alone remain distinct inputs. The temporaries from `value_or` live until the end
    // of this statement, which keeps the views valid during the call.
    state.hash = state_hash("tavrin.localauth.domain",
                            {as_text(state.biometry_hash.value_or(none)), as_text(state.companion_hash.value_or(none))});
  }
  return state;
}

}  // namespace tavrin::platform::localauth
