// Whether the Visual C++ 2013 runtime (x64) the game needs is installed, by the uninstall
// entries of the local machine.
#pragma once

constexpr char kUninstallKey[] = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
constexpr char kVcRuntimeDisplayName[] = "Microsoft Visual C++ 2013 Redistributable (x64)";

// True when a subkey whose name begins with "{" has a "DisplayName" containing the runtime's
// name; false when the key cannot be read.
bool HasVcRuntime2013x64();
