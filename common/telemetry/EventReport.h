// Reporting an event to the event log service: the record is built once and uploaded with up
// to five immediate attempts. The outcome is never returned; reporting must not influence
// what the programs do.
#pragma once

#include <cstdint>
#include <string>

// Its own count, not the procedures' download policy: an event goes to the log service, not the
// update server, has no bases or file to verify, and is shared by the installer, which has no
// procedures.
constexpr int kEventUploadAttempts = 5;

// Reports on the calling thread; returns when an attempt succeeded or all have failed.
void ReportEvent(const std::u16string& name, const std::u16string& parameter);
// Copies both texts and reports on a new thread; returns at once.
void ReportEventAsync(const std::u16string& name, const std::u16string& parameter);
// Waits until every report started by ReportEventAsync has ended (a program about to exit, or
// a test); false when some still run after timeoutMs.
bool WaitForPendingReports(uint32_t timeoutMs);
