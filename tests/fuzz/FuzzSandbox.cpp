/*
 * Keeps one folder per fuzzing process, with a work subfolder made the current directory so that
 * relative paths land there. The constructor points TMPDIR and HOME inside the work folder and
 * registers removal of the folder at normal exit. Reset runs before each input, WriteFile,
 * ReadFile and Exists resolve against the work folder, and CheckContained checks both levels,
 * calling Fail on any stray entry.
 */
#include "FuzzSandbox.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

namespace fs = std::filesystem;

namespace qmfuzz {

namespace {

void RemoveSandbox() {
  std::error_code ignored;
  // Errors are ignored here: the process is already exiting.
  fs::remove_all(Sandbox::Instance().root(), ignored);
}

}  // namespace

void Fail(const std::string& reason) {
  std::fprintf(stderr, "qmfuzz: %s\n", reason.c_str());
  // abort does not run atexit handlers, so a failing input leaves its sandbox behind.
  std::abort();
}

Sandbox& Sandbox::Instance() {
  // Never destroyed: the exit handler that removes the folder still needs it.
  static Sandbox* sandbox = new Sandbox;
  return *sandbox;
}

Sandbox::Sandbox() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qmfuzz.XXXXXX";
  // mkdtemp replaces the Xs in place, which is why the pattern lives in a writable string.
  if (!mkdtemp(pattern.data())) Fail("cannot make the sandbox below " + pattern);
  m_root = pattern;
  m_work = m_root + "/work";
  fs::create_directories(m_work);
  if (chdir(m_work.c_str()) != 0) Fail("cannot enter " + m_work);
  // The platform layer's temporary folder and "C:" drive must lie inside the sandbox too.
  setenv("TMPDIR", (m_work + "/tmp/").c_str(), 1);
  setenv("HOME", (m_work + "/home").c_str(), 1);
  std::atexit(RemoveSandbox);
  // Reset also makes the "tmp" folder that TMPDIR now names.
  Reset();
}

void Sandbox::Reset() {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(m_work, error)) {
    // Permissions are restored first: a parser may leave a read-only file or folder behind.
    fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, error);
    fs::remove_all(entry.path(), error);
    if (error) Fail("cannot empty the work folder: " + error.message());
  }
  // The loop removed "tmp" too, so it is made again.
  fs::create_directories(m_work + "/tmp");
}

void Sandbox::WriteFile(const std::string& relative, const uint8_t* data, size_t size) const {
  const fs::path path = fs::path(m_work) / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out.flush()) Fail("cannot write " + path.string());
}

std::string Sandbox::ReadFile(const std::string& relative) const {
  // A missing or unreadable file yields an empty string.
  std::ifstream in(fs::path(m_work) / relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Sandbox::Exists(const std::string& relative) const {
  std::error_code error;
  // With the error-code overload, a failed check counts as absent instead of throwing.
  return fs::exists(fs::path(m_work) / relative, error);
}

void Sandbox::CheckContained(std::initializer_list<const char*> allowed) const {
  for (const fs::directory_entry& entry : fs::directory_iterator(m_root)) {
    if (entry.path().filename() != "work") Fail("written outside the work folder: " + entry.path().string());
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(m_work)) {
    const std::string name = entry.path().filename().string();
    // "tmp" and the run log are always allowed beside the target's own names.
    bool known = name == "tmp" || name == "Launch.log";
    for (const char* a : allowed) known = known || name == a;
    if (!known) Fail("unexpected entry in the work folder: " + name);
  }
}

}  // namespace qmfuzz
