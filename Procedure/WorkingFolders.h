// What the working folders keep after a run ended, success or failure: only what a later run
// reuses. The patch engine's working folder goes unless a step waits in the commit journal for
// the files staged there; install packages go once a game is installed. Verified packages of a
// patch step or an install that did not finish, and files a repair staged, stay (the next run
// keeps each one whose MD5 still matches); so do partial downloads in "temp_d".
#pragma once

// Called by the last run leaving the launcher folder, while it still holds the folders.
void CleanWorkingFolders();
