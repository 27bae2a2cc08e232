// The subcommands of qmpublish. To add one: write <Name>Command.cpp with its Run function and
// usage text, declare the function here and add a line to the table in main.cpp.
#pragma once

#include <string>
#include <vector>

namespace qmpublish {

using CommandFunction = int (*)(const std::vector<std::string>& args);

struct Command {
  const char* name;
  const char* summary;
  CommandFunction run;
};

// Exit statuses shared by every subcommand.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;  // the work could not be done
constexpr int kExitUsage = 2;    // the command line was wrong

int RunFileList(const std::vector<std::string>& args);
int RunEncipher(const std::vector<std::string>& args);
int RunDecipher(const std::vector<std::string>& args);
int RunVersion(const std::vector<std::string>& args);
int RunInstallPage(const std::vector<std::string>& args);
int RunPatch(const std::vector<std::string>& args);
int RunApply(const std::vector<std::string>& args);
int RunRelease(const std::vector<std::string>& args);
int RunLauncherRelease(const std::vector<std::string>& args);
int RunStatus(const std::vector<std::string>& args);
int RunVerify(const std::vector<std::string>& args);
int RunKeygen(const std::vector<std::string>& args);
int RunSign(const std::vector<std::string>& args);

}  // namespace qmpublish
