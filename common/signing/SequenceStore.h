// The highest release sequence the launcher accepted per area, kept in the registry store below
// the game's key ("ReleaseSequence_<area>"), so that an older signed release served again is
// refused (rollback).
#pragma once

#include <cstdint>
#include <string>

namespace signing {

// 0 when none was recorded.
uint64_t AcceptedSequence(const std::string& place);
// Records sequence when it is above the stored one; false when the store cannot be written.
bool RecordAcceptedSequence(const std::string& place, uint64_t sequence);

}  // namespace signing
