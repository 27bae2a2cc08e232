// A game root, client versions and published steps for the patch engine's tests, and a message
// window that records the engine's notifications while the engine runs on a worker thread.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "support/ScratchDir.h"

namespace patchtest {

// Files by OS-relative path (UTF-8, "/"); the bytes of each file.
using Tree = std::map<std::string, std::string>;

// An enciphered game information file naming the version.
std::string GameInfoFor(const std::string& version);
void WriteTree(const std::string& osRoot, const Tree& tree);
// Every regular file below the folder, with its bytes.
Tree ReadTree(const std::string& osRoot);
std::string PseudoRandom(size_t size, uint32_t seed);
std::string Deciphered(const std::string& osPath);

// Two versions of a game root: new, deleted, changed (by delta and whole) and unchanged files,
// nested folders, Chinese names, an empty file, a file over 10 MiB; each names its version in
// its game information file.
Tree Version1();
Tree Version2();

struct Notification {
  uint32_t id;
  uintptr_t wParam;
  intptr_t lParam;  // for the count notifications: the count the pointer named during the send
};

// Runs work on a worker thread with a message window of the calling thread as the engine's
// window; returns work's result and records the notifications in order.
int RunRecorded(const std::function<int(uintptr_t window)>& work, std::vector<Notification>* notifications);

// The "i/n" positions a window would show, as texts: "total=n" and "index=i" in order.
std::vector<std::string> Positions(const std::vector<Notification>& notifications);

}  // namespace patchtest
