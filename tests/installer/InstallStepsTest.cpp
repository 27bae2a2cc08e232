// The installation worker against a window, resources and a reporter of the test's own.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "installer/CarriedResources.h"
#include "installer/InfoTable.h"
#include "installer/InstallSteps.h"
#include "installer/InstallerWindow.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "support/ScratchDir.h"

namespace fs = std::filesystem;

namespace {

// Records every request the worker makes of the window, instead of drawing anything.
class FakeWindow : public InstallerWindow {
 public:
  std::string root;
  std::vector<int> progress;
  bool installing = false;
  bool ended = false;
  void SetInstallingMode(bool value) override { installing = value; }
  std::string InstallRoot() override { return root; }
  // Each position is appended, so the test sees the whole sequence of progress values in order.
  void SetProgress(int position) override { progress.push_back(position); }
  void EndInstaller() override { ended = true; }
};

class MapResources : public CarriedResources {
 public:
  std::map<std::string, std::string> items;
  void Add(uint16_t id, const std::string& type, std::string bytes) {
    // Adding under an existing key replaces the stored bytes, which the tests use to swap the
    // table.
    items[CarriedResourceKey(id, type)] = std::move(bytes);
  }
  bool Find(uint16_t id, const std::string& type, std::string* bytes) const override {
    auto it = items.find(CarriedResourceKey(id, type));
    if (it == items.end()) return false;
    *bytes = it->second;
    return true;
  }
};

using Events = std::vector<std::pair<std::u16string, std::u16string>>;

// Five records, so each written file moves the bar by 100 / 5 = 20.
const std::vector<InfoRecord> kTable = {
    {189, "Launcher\\GameInfo.ini"},
    {190, "Launcher\\QMLauncher.exe"},
    {191, "Launcher\\repair.bat"},
    {192, "Launcher\\vcredist.exe"},
    {193, "client\\Gearhollow_Data\\StreamingAssets\\cpsid"},
};

class InstallStepsTest : public ::testing::Test {
 public:
  InstallStepsTest() {
    // The root mixes the platform's form of the scratch folder with a backslash-joined Gearhollow,
    // as the dialog would give it.
    window.root = platform::SystemPath(scratch / "games") + "\\Gearhollow";
    fs::create_directories(scratch / "Desktop");
    // The table sits under id 188 with a mixed-case type, which the worker finds through its
    // case-blind key. Each file is stored under its id's low 16 bits with its relative path as the
    // type, and its bytes name the full id.
    resources.Add(188, "InFo", SerializeInfoTable(kTable));
    for (const InfoRecord& record : kTable) {
      resources.Add(record.ResourceId16(), record.relativePath, "bytes of " + std::to_string(record.resourceId));
    }
    steps.window = &window;
    steps.resources = &resources;
    steps.report = [this](const std::u16string& name, const std::u16string& parameter) {
      events.emplace_back(name, parameter);
    };
    // The desktop is redirected into the scratch folder, and starting the launcher only records
    // the path.
    steps.desktopFolder = [this] { return platform::SystemPath(scratch / "Desktop"); };
    steps.startLauncher = [this](const std::string& path) { started.push_back(path); };
  }

  std::string Installed(const std::string& relative) const {
    // Relative paths here use '/', joined below scratch/games/Gearhollow.
    return qmtest::ReadFile(scratch / "games/Gearhollow/" + relative);
  }

  qmtest::ScratchDir scratch;
  FakeWindow window;
  MapResources resources;
  InstallSteps steps;
  Events events;
  std::vector<std::string> started;
};

}  // namespace

TEST_F(InstallStepsTest, WritesEveryCarriedFileThenShortcutsAndStartsTheLauncher) {
  // An earlier installation is overwritten file by file.
  qmtest::WriteFile(scratch / "games/Gearhollow/Launcher/repair.bat", std::string(5000, 'o'));
  InstallThread(steps);

  EXPECT_TRUE(window.installing);
  // One position per record: 20, 40, 60, 80, 100.
  EXPECT_EQ(window.progress, (std::vector<int>{20, 40, 60, 80, 100}));
  EXPECT_EQ(Installed("Launcher/GameInfo.ini"), "bytes of 189");
  EXPECT_EQ(Installed("Launcher/QMLauncher.exe"), "bytes of 190");
  EXPECT_EQ(Installed("Launcher/repair.bat"), "bytes of 191");
  EXPECT_EQ(Installed("Launcher/vcredist.exe"), "bytes of 192");
  EXPECT_EQ(Installed("client/Gearhollow_Data/StreamingAssets/cpsid"), "bytes of 193");
  EXPECT_EQ(events, (Events{{u"QM_DOWNLOAD_INSTALL_SUCCESS", u""}}));
  const std::string shortcut = platform::Cp936ToUtf8(kShortcutName) + ".desktop";
  EXPECT_TRUE(fs::exists(scratch / "Desktop/" + shortcut));
  EXPECT_TRUE(fs::exists(scratch / "games/Gearhollow/" + shortcut));
  // The launcher is started once, at a backslash path below the window's root.
  EXPECT_EQ(started, (std::vector<std::string>{window.root + "\\Launcher\\QMLauncher.exe"}));
  EXPECT_TRUE(window.ended);
}

TEST_F(InstallStepsTest, AnEmptyTableInstallsNothingAndSucceeds) {
  // Replaces the table with zero bytes: no records, so no progress, yet the install is reported as
  // a success.
  resources.Add(188, "InFo", "");
  InstallThread(steps);
  EXPECT_TRUE(window.progress.empty());
  EXPECT_EQ(events, (Events{{u"QM_DOWNLOAD_INSTALL_SUCCESS", u""}}));
  EXPECT_TRUE(window.ended);
}

TEST_F(InstallStepsTest, AMissingTableFillsTheBarAndReportsReadFile) {
  resources.items.erase(CarriedResourceKey(188, "InFo"));
  InstallThread(steps);
  // A missing table still pushes the bar to 100 and reports a single failure with the word "read
  // file". The installer is not ended.
  EXPECT_EQ(window.progress, (std::vector<int>{100}));
  EXPECT_EQ(events, (Events{{u"QM_DOWNLOAD_INSTALL_FAIL", u"read file"}}));
  EXPECT_FALSE(window.ended);
  EXPECT_TRUE(started.empty());
  EXPECT_TRUE(fs::is_directory(scratch / "games/Gearhollow"));  // the root is made first
}

// Each broken step reports its own word first, followed by a second failure with "write file".
TEST_F(InstallStepsTest, EachFailingStepGivesItsWordThenWriteFile) {
  struct Case {
    const char* what;
    std::function<void(InstallStepsTest&)> arrange;
    const char16_t* word;
  } cases[] = {
      {"folder cannot be made",
       [](InstallStepsTest& t) { qmtest::WriteFile(t.scratch / "games/Gearhollow/client", "a file in the way"); },
       u"create dir"},
      {"resource missing",
       [](InstallStepsTest& t) { t.resources.items.erase(CarriedResourceKey(192, "LAUNCHER\\VCREDIST.EXE")); },
       u"find resource"},
      {"file cannot be created",
       [](InstallStepsTest& t) { fs::create_directories(t.scratch / "games/Gearhollow/Launcher/vcredist.exe"); },
       u"read resource"},
      {"path leaves the root",
       [](InstallStepsTest& t) {
         std::vector<InfoRecord> table = kTable;
         // A table path that climbs out of the root is refused before anything is written, with
         // the word "create dir".
         table[3].relativePath = "..\\..\\escaped.exe";
         t.resources.Add(188, "InFo", SerializeInfoTable(table));
         t.resources.Add(192, "..\\..\\escaped.exe", "evil");
       },
       u"create dir"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture is shared by every case, so files, events, progress and the end flag are reset
    // before each one.
    fs::remove_all(scratch / "games");
    events.clear();
    window.progress.clear();
    window.ended = false;
    // Restores the table and every file, since an earlier case may have erased or replaced them.
    resources.Add(188, "InFo", SerializeInfoTable(kTable));
    for (const InfoRecord& record : kTable) {
      resources.Add(record.ResourceId16(), record.relativePath, "bytes of " + std::to_string(record.resourceId));
    }
    c.arrange(*this);
    InstallThread(steps);
    EXPECT_EQ(events, (Events{{u"QM_DOWNLOAD_INSTALL_FAIL", c.word}, {u"QM_DOWNLOAD_INSTALL_FAIL", u"write file"}}));
    EXPECT_FALSE(window.ended);
    EXPECT_TRUE(started.empty());
    EXPECT_FALSE(fs::exists(scratch / "escaped.exe"));
    // The files written before the failure stay.
    EXPECT_EQ(Installed("Launcher/GameInfo.ini"), "bytes of 189");
  }
}

// Empty paths, ".." components with either separator, leading separators and drive-qualified paths
// are refused. Dots inside a name, such as "a..b" or "..name", are accepted.
TEST(InstallPaths, ATablePathMustStayBelowTheRoot) {
  for (const char* good : {"Launcher\\QMLauncher.exe", "a..b\\c", "client/x", "..name"})
    EXPECT_TRUE(IsPathBelowRoot(good)) << good;
  for (const char* bad : {"", "..", "..\\x", "a\\..\\..\\x", "a/../x", "\\abs", "/abs", "C:\\x", "C:x"}) {
    EXPECT_FALSE(IsPathBelowRoot(bad)) << bad;
  }
}
