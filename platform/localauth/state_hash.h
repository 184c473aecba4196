#pragma once
// The opaque state hashes the platform hands out for enrolled biometry and paired companions.

#include <string_view>
#include <vector>

#include "platform/localauth/bytes.h"

namespace tavrin::platform::localauth {

/// SHA-256 of `label` and `parts`, each length-prefixed so that two different lists never hash
/// alike. Equal inputs give equal hashes in every process, so a stored hash can be compared later.
Bytes state_hash(std::string_view label, const std::vector<std::string_view>& parts);

/// SHA-256 of `data`.
Bytes sha256(std::string_view data);

}  // namespace tavrin::platform::localauth
