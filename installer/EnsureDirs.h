// Making the folders of an install path level by level.
#pragma once

#include <string>

// Makes sure the folder exists: the path itself, or the folder of a file path (isFile). "/"
// counts as "\\" and trailing separators are dropped. When the folder is missing, every prefix
// before a "\\" ("C:", "C:\\Gearhollow", "C:\\Gearhollow\\Launcher", ...) is created in turn when
// it does not exist. True when the last level exists or was created; a path of fewer than two
// characters gives false.
bool EnsureDirs(const std::string& path, bool isFile);
