// The commit journal on its own: what a commit refuses before any change, what a journal left
// behind does at the next start, and a target on another file system.
#include "patch/CommitJournal.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "platform/files.h"
#include "support/ScratchDir.h"

namespace {

namespace fs = std::filesystem;
using qmtest::ReadFile;
using qmtest::WriteFile;

class CommitJournalTest : public ::testing::Test {
 protected:
  qmtest::ScratchDir dir;
  qmtest::ChangeDir cwd{dir.path()};
  std::string Log() { return ReadFile(dir / "Launch.log"); }
};

TEST_F(CommitJournalTest, MovesDeletesAndTheVersionFileLastTheLastChangeOfATargetWinning) {
  WriteFile(dir / "stage/a", "new a");
  WriteFile(dir / "stage/a2", "newer a");
  WriteFile(dir / "stage/list", "list 2");
  WriteFile(dir / "game/a", "old a");
  WriteFile(dir / "game/gone", "old");
  WriteFile(dir / "game/GameInfo.ini", "list 1");
  fs::permissions(dir / "game/a", fs::perms::owner_write, fs::perm_options::remove);  // read-only: replaced
  CommitJournal journal;
  journal.AddMove("stage\\a", "game\\a");
  journal.AddDelete("game\\gone");
  journal.AddMove("stage\\a2", "game\\a");
  journal.AddMove("stage\\list", "game\\GameInfo.ini");  // the version file's own entry gives way
  journal.SetVersionFile("stage\\list", "game\\GameInfo.ini");
  ASSERT_TRUE(journal.Commit("Test")) << Log();
  EXPECT_EQ(ReadFile(dir / "game/a"), "newer a");
  EXPECT_FALSE(fs::exists(dir / "game/gone"));
  EXPECT_EQ(ReadFile(dir / "game/GameInfo.ini"), "list 2");
  EXPECT_FALSE(fs::exists(dir / kCommitJournalPath));
}

TEST_F(CommitJournalTest, ACommitThatCannotBeJournalledChangesNothing) {
  WriteFile(dir / "game/GameInfo.ini", "list 1");
  WriteFile(dir / "stage/list", "list 2");
  struct Case {
    const char* name;
    std::string staged, target;
  };
  const Case cases[] = {
      {"staged file missing", "stage\\none", "game\\x"},
      {"tab in a path", "stage\\list", "game\\a\tb"},
      {"line break in a path", "stage\\list", "game\\a\nb"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CommitJournal journal;
    journal.AddMove(c.staged, c.target);
    journal.SetVersionFile("stage\\list", "game\\GameInfo.ini");
    EXPECT_FALSE(journal.Commit("Test"));
    EXPECT_EQ(ReadFile(dir / "game/GameInfo.ini"), "list 1");
    EXPECT_TRUE(fs::exists(dir / "stage/list"));
    EXPECT_FALSE(fs::exists(dir / kCommitJournalPath));
  }
}

TEST_F(CommitJournalTest, AJournalLeftBehindIsCompletedOrDroppedWithoutItsVersionFile) {
  EXPECT_TRUE(CommitJournal::RollForward("Test"));  // none: nothing to do

  // Killed after the first move: the moved file is gone from the stage, the rest follows.
  WriteFile(dir / "game/a", "new a");
  WriteFile(dir / "stage/b", "new b");
  WriteFile(dir / "stage/list", "list 2");
  WriteFile(dir / "game/GameInfo.ini", "list 1");
  WriteFile(dir / "game/gone", "old");
  WriteFile(dir / kCommitJournalPath,
            "QMCOMMIT 1\nM\tstage\\a\tgame\\a\nM\tstage\\b\tgame\\b\nD\t\tgame\\gone\nV\tstage\\list\tgame\\GameInfo.ini\nEND\n");
  EXPECT_TRUE(CommitJournal::RollForward("Test"));
  EXPECT_EQ(ReadFile(dir / "game/a"), "new a");
  EXPECT_EQ(ReadFile(dir / "game/b"), "new b");
  EXPECT_FALSE(fs::exists(dir / "game/gone"));
  EXPECT_EQ(ReadFile(dir / "game/GameInfo.ini"), "list 2");
  EXPECT_FALSE(fs::exists(dir / kCommitJournalPath));
  EXPECT_NE(Log().find("rolling forward an interrupted step"), std::string::npos);

  // Journals that cannot be completed: the folder keeps naming its old version.
  const std::string unfinishable[] = {
      "QMCOMMIT 1\nM\tstage\\lost\tgame\\lost\nV\tstage\\list\tgame\\GameInfo.ini\nEND\n",  // staged file removed
      "QMCOMMIT 1\nV\tstage\\list\tgame\\GameInfo.ini\n",                                    // no end line
      "<html>not a journal</html>\n",
      "",
  };
  for (const std::string& text : unfinishable) {
    SCOPED_TRACE(text);
    WriteFile(dir / "game/GameInfo.ini", "list 1");
    WriteFile(dir / "stage/list", "list 2");
    WriteFile(dir / kCommitJournalPath, text);
    EXPECT_FALSE(CommitJournal::RollForward("Test"));
    EXPECT_EQ(ReadFile(dir / "game/GameInfo.ini"), "list 1");
    EXPECT_FALSE(fs::exists(dir / kCommitJournalPath));
    EXPECT_NE(Log().find("interrupted step cannot be completed"), std::string::npos);
  }
}

TEST_F(CommitJournalTest, ATargetOnAnotherFileSystemIsCopiedAndItsStagedFileDropped) {
  // /dev/shm is a memory file system: a rename from there to the scratch folder fails (EXDEV).
  char pattern[] = "/dev/shm/qmcommit-XXXXXX";
  if (!fs::is_directory("/dev/shm") || !::mkdtemp(pattern)) GTEST_SKIP() << "no second file system";
  const std::string other = pattern;
  WriteFile(other + "/staged", "moved across");
  WriteFile(other + "/list", "list 2");
  CommitJournal journal;
  journal.AddMove(other + "/staged", "game\\client\\x.bin");
  journal.SetVersionFile(other + "/list", "game\\GameInfo.ini");
  const bool committed = journal.Commit("Test");
  EXPECT_TRUE(committed) << Log();
  EXPECT_EQ(ReadFile(dir / "game/client/x.bin"), "moved across");
  EXPECT_EQ(ReadFile(dir / "game/GameInfo.ini"), "list 2");
  EXPECT_FALSE(fs::exists(other + "/staged"));
  fs::remove_all(other);
}

}  // namespace
