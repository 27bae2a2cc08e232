// What the main window is following: the procedure it waits for, or ready.
#pragma once

enum LauncherOperation : int {
  OP_SELF_UPDATE = 0,        // launcher self-patch
  OP_GAME_INSTALL = 1,       // install from packages
  OP_INSTALL_BY_REPAIR = 2,  // install file by file through the repair run
  OP_GAME_UPDATE = 3,        // patch chain
  OP_GAME_REPAIR = 4,
  OP_READY = 5,
};
