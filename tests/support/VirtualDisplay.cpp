/*
 * Runs Xvfb as a child process, learns its display number through a pipe passed with -displayfd,
 * and drives the display by running xdotool through the shell with DISPLAY set to that name. The
 * constructor waits for the number; the destructor sends SIGTERM and reaps the child.
 */
#include "VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

extern char** environ;

namespace qmtest {
namespace {

bool OnPath(const char* program) {
  const std::string command = std::string("command -v ") + program + " >/dev/null 2>&1";
  // Zero only when the shell's command -v finds the program.
  return std::system(command.c_str()) == 0;
}

}  // namespace

bool VirtualDisplayAvailable() {
  return OnPath("Xvfb") && OnPath("xdotool");
}

VirtualDisplay::VirtualDisplay(const std::string& screen) {
  int fds[2];
  if (::pipe(fds) != 0) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  // The child keeps only the write end, whose number is handed to -displayfd, and its error output
  // is discarded.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const std::string fd = std::to_string(fds[1]);
  // -noreset: otherwise the server starts anew whenever its last client leaves and refuses
  // connections meanwhile (a program that restarts itself may then find no display).
  std::vector<std::string> args = {"Xvfb", "-displayfd", fd, "-screen", "0", screen, "-nolisten", "tcp", "-noreset"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&m_pid, "Xvfb", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (spawned != 0) {
    m_pid = -1;
    ::close(fds[0]);
    return;
  }
  // Xvfb writes the display number it took once it accepts connections.
  std::string number;
  pollfd pfd{fds[0], POLLIN, 0};
  // Reads one character at a time until a newline, end of file, or ten seconds without input; a
  // report of "1\n" yields the name ":1".
  while (::poll(&pfd, 1, 10000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number += c;
  }
  ::close(fds[0]);
  // With no number the name stays empty, while a child that did start is still stopped by the
  // destructor.
  if (!number.empty()) m_name = ":" + number;
}

VirtualDisplay::~VirtualDisplay() {
  if (m_pid > 0) {
    ::kill(m_pid, SIGTERM);
    ::waitpid(m_pid, nullptr, 0);
  }
}

bool VirtualDisplay::XdoTool(const std::string& args, std::string* output) const {
  // The arguments reach the shell unquoted, so quoting is up to the caller, as WaitForWindow does
  // for its pattern; only standard output is captured.
  const std::string command = "DISPLAY=" + m_name + " xdotool " + args + " 2>/dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return false;
  std::string text;
  char buffer[256];
  while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
  const int status = ::pclose(pipe);
  if (output) *output = text;
  return status == 0;
}

std::string VirtualDisplay::WaitForWindow(const std::string& titlePattern, int timeoutMs) const {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::string found;
    if (XdoTool("search --onlyvisible --name '" + titlePattern + "'", &found) && !found.empty()) {
      // xdotool prints one window id per line; the first is returned.
      return found.substr(0, found.find('\n'));
    }
    if (std::chrono::steady_clock::now() >= end) return std::string();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool VirtualDisplay::Click(const std::string& window, int x, int y) const {
  // --sync waits until the pointer has reached the point, given relative to the window, before
  // button 1 is clicked.
  return XdoTool("mousemove --sync --window " + window + " " + std::to_string(x) + " " + std::to_string(y)) &&
         XdoTool("click 1");
}

}  // namespace qmtest
