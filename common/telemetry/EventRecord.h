// The event record: 18 fields joined by the character 0x01, carrying the time, the device
// identifier, the install attribution and the "qmbiID" file besides the event's name and
// parameter.
#pragma once

#include <string>

#include "common/telemetry/EventContext.h"

// Builds the record with the current event context.
std::u16string BuildEventRecord(const std::u16string& name, const std::u16string& parameter);
std::u16string BuildEventRecord(const std::u16string& name, const std::u16string& parameter,
                                const EventContext& context);
