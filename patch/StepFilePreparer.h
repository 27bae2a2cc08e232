// Prepares one new or changed file of a patch step from its unpacked package copy, in one pass
// where it can: an LZMA container is decoded straight through the marker removal into the
// prepared copy, and the MD5 is taken from the bytes on their way instead of reading them again.
// Safe to run for different files on several threads at once: it keeps no state between files
// and leaves reporting a failure to its caller, who does it in the step's file order.
#pragma once

#include <string>

#include "patch/PatchRecords.h"

struct StepFilePlaces {
  std::string unpacked;   // "TempUpdata\\Unzip\\" + p
  std::string prepared;   // "TempUpdata\\" + p
  std::string installed;  // client folder + "\\" + p
};

struct StepFileOutcome {
  bool ok = false;
  std::string failureLine;   // the run-log line of the failure, when not ok
  bool deltaFailed = false;  // the delta tool did not succeed (the caller may explain a missing tool)
};

// A new file (kind 1) ends prepared in places.prepared, a changed one (kind 2) in
// places.unpacked, each checked against file.m_md5Check; a delta's installed source is checked
// against file.m_md5Source first. The run log gets the same "Start ..." lines as the steps it
// stands for.
StepFileOutcome PrepareStepFile(const PatchFileInfo& file, const StepFilePlaces& places);
