/*
 * Starts, finds, waits for and ends processes named by system command lines. Spawn splits the
 * line, converts the arguments from code page 936, resolves the program, routes "MZ" images
 * through wine, and calls posix_spawn in a new process group with an empty signal mask, optionally
 * sending standard output and error to one descriptor. StartProcess and RunHidden both go through
 * Spawn. Lookup and liveness checks read /proc. RecordCommandLine stores the text that
 * OwnCommandLine returns.
 */
#include "platform/process.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/codepage.h"
#include "platform/file_descriptor.h"
#include "platform/file_handle.h"
#include "platform/path.h"

extern char** environ;

namespace platform {
namespace {

// Empty until RecordCommandLine fills it.
std::string g_commandLine;

// Only regular files count; the execute bit is checked elsewhere, and Spawn may add it.
bool IsExecutableFile(const std::string& native) {
  struct stat st;
  return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Resolves the program: a name with a folder is used as it is; a bare name is looked up in the
// working directory first, then in PATH.
std::string ResolveProgram(const std::string& program, const std::string& workingDirNative) {
  // "bin/tool" with working folder "/w" gives "/w/bin/tool", which is not checked here.
  if (program.find('/') != std::string::npos) {
    if (program[0] == '/' || workingDirNative.empty()) return program;
    return workingDirNative + "/" + program;
  }
  std::string local = (workingDirNative.empty() ? std::string(".") : workingDirNative) + "/" + program;
  if (IsExecutableFile(local)) return local;
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  size_t start = 0;
  // Using <= also visits an empty last PATH entry, such as after a trailing ":", whose candidate
  // is "/program". An unset PATH falls back to "/usr/bin:/bin"; an empty result means not found.
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0 && IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return std::string();
}

// Only the first two bytes are read.
bool IsWindowsImage(const std::string& native) {
  FileHandle f(std::fopen(native.c_str(), "rb"));
  if (!f) return false;
  char magic[2] = {0, 0};
  return std::fread(magic, 1, 2, f.get()) == 2 && magic[0] == 'M' && magic[1] == 'Z';
}

}  // namespace

// Inside quotes, a doubled quote gives one literal quote, so "x""y" gives x"y. A bare "" gives an
// empty argument, which is kept.
std::vector<std::string> SplitCommandLine(std::string_view line) {
  std::vector<std::string> args;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size()) {
      char c = line[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      if (c == '\\') {
        size_t n = 0;
        while (i < line.size() && line[i] == '\\') {
          ++n;
          ++i;
        }
        // Four backslashes and a quote give two backslashes and a quote that toggles quoting;
        // three give one backslash and a literal quote.
        if (i < line.size() && line[i] == '"') {
          arg.append(n / 2, '\\');
          if (n % 2) {
            arg += '"';
            ++i;
          }
        } else {
          arg.append(n, '\\');
        }
        continue;
      }
      if (c == '"') {
        if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
          arg += '"';
          i += 2;
          continue;
        }
        quoted = !quoted;
        ++i;
        continue;
      }
      arg += c;
      ++i;
    }
    args.push_back(arg);
  }
  return args;
}

// Failures set errno to ENOENT when no program is found, ENOEXEC when wine is missing, or the code
// posix_spawn returns. A working folder that cannot be mapped returns false without setting errno.
static bool Spawn(const std::string& commandLine, const std::string& workingDirectory, ProcessId* pid, int outputFd) {
  std::vector<std::string> args = SplitCommandLine(commandLine);
  if (args.empty()) return false;
  std::string workingNative;
  if (!workingDirectory.empty() && !ToNativePath(workingDirectory, &workingNative)) return false;
  for (std::string& a : args) a = Cp936ToUtf8(a);
  std::string first;
  ToNativePath(args[0], &first);
  std::string program = ResolveProgram(first, workingNative);
  if (program.empty() || !IsExecutableFile(program)) {
    errno = ENOENT;
    return false;
  }
  std::vector<std::string> argv = args;
  // "game.exe -x" becomes argv {wine, resolved game.exe, -x}.
  if (IsWindowsImage(program)) {
    std::string wine = ResolveProgram("wine", std::string());
    if (wine.empty()) {
      errno = ENOEXEC;
      return false;
    }
    argv.insert(argv.begin(), wine);
    argv[1] = program;
    program = wine;
  } else if (::access(program.c_str(), X_OK) != 0) {
    // Zip packages carry no file modes: give the owner the execute bit.
    struct stat st;
    if (::stat(program.c_str(), &st) == 0) ::chmod(program.c_str(), (st.st_mode & 07777) | S_IXUSR);
  }
  std::vector<char*> cargv;
  for (std::string& a : argv) cargv.push_back(a.data());
  cargv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!workingNative.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingNative.c_str());
  if (outputFd >= 0) {
    // Standard output and error both go to outputFd, which RunHidden uses to capture them
    // together.
    posix_spawn_file_actions_adddup2(&actions, outputFd, 1);
    posix_spawn_file_actions_adddup2(&actions, outputFd, 2);
  }
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  // A started program is a process group of its own, so that signals to us do not reach it.
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  posix_spawnattr_setpgroup(&attr, 0);
  // Children inherit the signal mask, and WatchInterrupts blocks SIGINT and SIGTERM, so an empty
  // mask gives children default signal behaviour.
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  pid_t child = 0;
  int rc = posix_spawn(&child, program.c_str(), &actions, &attr, cargv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    errno = rc;
    return false;
  }
  if (pid) *pid = child;
  return true;
}

bool StartProcess(const std::string& commandLine, const std::string& workingDirectory, ProcessId* pid) {
  return Spawn(commandLine, workingDirectory, pid, -1);
}

std::vector<ProcessId> FindProcessesByExeName(const std::string& exeName, const std::string& insideFolder) {
  std::vector<ProcessId> found;
  std::string wanted = Cp936ToUtf8(exeName);
  std::string folderPrefix;
  if (!insideFolder.empty()) {
    // realpath resolves links and relative parts. The added "/" keeps "/a/b" from matching
    // executables under "/a/bc".
    char* resolved = ::realpath(NativePath(insideFolder).c_str(), nullptr);
    if (!resolved) return found;  // no such folder: nothing can run from it
    folderPrefix = resolved;
    std::free(resolved);
    if (folderPrefix.back() != '/') folderPrefix += '/';
  }
  DIR* proc = ::opendir("/proc");
  if (!proc) return found;
  while (dirent* e = ::readdir(proc)) {
    char* end = nullptr;
    long pid = std::strtol(e->d_name, &end, 10);
    // Skips entries that are not process numbers, such as "self".
    if (*end != '\0' || pid <= 0) continue;
    char link[64], target[4096];
    std::snprintf(link, sizeof link, "/proc/%ld/exe", pid);
    ssize_t n = ::readlink(link, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = '\0';
    std::string path(target);
    // The kernel appends " (deleted)" to the link of a removed or replaced executable; stripping
    // it still matches such processes.
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0) {
      path.resize(path.size() - deleted.size());
    }
    if (!folderPrefix.empty() && path.compare(0, folderPrefix.size(), folderPrefix) != 0) continue;
    // Only the file name after the last "/" is compared.
    if (path.substr(path.rfind('/') + 1) == wanted && ProcessIsRunning(static_cast<ProcessId>(pid))) {
      found.push_back(static_cast<ProcessId>(pid));
    }
  }
  ::closedir(proc);
  return found;
}

// The state letter follows the last ")", because the command name in parentheses may itself
// contain ")" or blanks: "12 (a) b) S ..." gives S.
bool ProcessIsRunning(ProcessId pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/stat", pid);
  char buf[512] = {0};
  size_t n = 0;
  {
    FileHandle f(std::fopen(path, "r"));
    if (!f) return false;
    n = std::fread(buf, 1, sizeof buf - 1, f.get());
  }
  buf[n] = '\0';
  const char* close = std::strrchr(buf, ')');
  // A zombie has ended; it only waits to be reaped.
  return close && close[1] == ' ' && close[2] != 'Z' && close[2] != 'X';
}

bool TerminateProcess(ProcessId pid) {
  return pid > 0 && ::kill(pid, SIGKILL) == 0;
}

// Polls every 10 ms with WNOHANG; timeoutMs 0 checks once. A process that is not our child gives
// ECHILD and is then watched through /proc.
bool WaitProcess(ProcessId pid, int timeoutMs, int* exitCode) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
  for (;;) {
    int status = 0;
    pid_t r = ::waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      // A signal death maps to 128 plus the signal number: SIGKILL (9) gives 137.
      if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    }
    if (r < 0 && errno == ECHILD && !ProcessIsRunning(pid)) {
      if (exitCode) *exitCode = 0;
      return true;
    }
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool RunHidden(const std::string& commandLine, const std::string& workingDirectory, std::string* output,
               int* exitCode) {
  int fds[2];
  // O_CLOEXEC keeps both pipe ends out of the child; dup2 onto descriptors 1 and 2 makes copies
  // without the flag, so only those stay open there.
  if (::pipe2(fds, O_CLOEXEC) != 0) return false;
  FileDescriptor readEnd(fds[0]);
  FileDescriptor writeEnd(fds[1]);
  ProcessId pid = 0;
  const bool started = Spawn(commandLine, workingDirectory, &pid, writeEnd.get());
  // Only the child keeps the write end open: its exit ends the reads below.
  writeEnd.Close();
  if (!started) return false;
  char buf[4096];
  ssize_t n;
  // read returns 0 once every write end is closed, including copies held by processes the child
  // started. Other errors end the reads, but the wait still happens.
  while ((n = ::read(readEnd.get(), buf, sizeof buf)) != 0) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (output) output->append(buf, static_cast<size_t>(n));
  }
  readEnd.Close();
  // Waits without limit, so the exit code is the child's.
  return WaitProcess(pid, -1, exitCode);
}

// Each argument is converted to code page 936; empty arguments and those with blanks are quoted.
// {"tool", "a b", ""} gives tool "a b" "".
void RecordCommandLine(int argc, char** argv) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    std::string arg = Utf8ToCp936(argv[i]);
    if (i) line += ' ';
    if (arg.find_first_of(" \t") != std::string::npos || arg.empty()) {
      line += '"' + arg + '"';
    } else {
      line += arg;
    }
  }
  g_commandLine = line;
}

std::string OwnCommandLine() {
  return g_commandLine;
}

}  // namespace platform
