/*
 * Reads and raises the highest accepted release sequence of each area, kept as a text value below
 * the game's key for the current user. RecordAcceptedSequence reads the stored number through
 * AcceptedSequence first and writes only a larger one.
 */
#include "common/signing/SequenceStore.h"

#include <cstdlib>

#include "common/base/LauncherConfig.h"
#include "platform/codepage.h"
#include "platform/registry.h"

namespace signing {
namespace {

std::string ValueName(const std::string& place) {
  return "ReleaseSequence_" + place;
}

}  // namespace

uint64_t AcceptedSequence(const std::string& place) {
  platform::RegValue value;
  if (!platform::RegReadValue(platform::Hive::CurrentUser, GameRegistryKey(), ValueName(place), &value) ||
      value.type != platform::RegType::String) {
    // A missing value, or one of any type but text, counts as 0, so any sequence passes the
    // rollback check.
    return 0;
  }
  // strtoull gives 0 for text that does not start with digits.
  return std::strtoull(platform::Utf16ToUtf8(value.Text()).c_str(), nullptr, 10);
}

bool RecordAcceptedSequence(const std::string& place, uint64_t sequence) {
  // An equal or lower sequence writes nothing and still reports success.
  if (sequence <= AcceptedSequence(place)) return true;
  return platform::RegWriteValue(platform::Hive::CurrentUser, GameRegistryKey(), ValueName(place),
                                 platform::RegValue::FromText(platform::Utf8ToUtf16(std::to_string(sequence))));
}

}  // namespace signing
