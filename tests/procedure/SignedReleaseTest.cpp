// Signed releases against a real HTTP server: with a release key every procedure accepts a root
// signed by qmpublish, and refuses each attack with its usual failure result and nothing written
// to the game root or the launcher folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "Procedure/ProcedureGameInstall.h"
#include "Procedure/ProcedureGamePatch.h"
#include "Procedure/ProcedureRepair.h"
#include "ProcedureFixture.h"
#include "common/base/LauncherConfig.h"
#include "common/notifications/Notifications.h"
#include "common/signing/MinisignKeys.h"
#include "common/signing/MinisignSignature.h"
#include "common/signing/ReleaseManifest.h"
#include "download/CAutoDownload_Curl.h"
#include "platform/registry.h"

namespace qmtest {
namespace {

namespace fs = std::filesystem;

// Path of the demo secret key in the source tree. qmpublish gets it through SignArgs, and Resign
// parses it with an empty passphrase.
std::string DemoSecretKeyPath() {
  return SourceDir() + "/scripts/demo/demo-signing-key.UNENCRYPTED-DEMO-ONLY.key";
}
// Public half of the demo key. SetUp hands it to the manager so that manifests signed by qmpublish
// or Resign verify.
std::string DemoPublicKeyText() {
  return ReadFile(SourceDir() + "/scripts/demo/demo-signing-key.pub");
}

// Makes size reproducible pseudo-random bytes. The seed is spread by a multiplier, then each byte
// is the top eight bits of the next step of a linear congruential generator. Seed 1 starts the
// state at 2654435762, and equal seeds give equal content, so the release tables can reuse
// Bytes(200000, 1) and Bytes(100000, 2) across versions.
std::string Bytes(size_t size, unsigned seed) {
  std::string s(size, '\0');
  uint32_t x = seed * 2654435761u + 1;
  for (char& c : s) {
    x = x * 1103515245u + 12345u;
    c = static_cast<char>(x >> 24);
  }
  return s;
}

// Game release 1.0. The empty cfg checks that a zero-length file is published, signed and
// installed like any other.
const std::map<std::string, std::string> kGame10 = {
    {"client/Gearhollow.exe", Bytes(200000, 1)}, {"client/data/a.pak", Bytes(100000, 2)}, {"client/empty.cfg", ""}};
// Game release 1.1. The executable differs from 1.0 only in four bytes at offset 500, replaced by
// four, so its size stays 200000. a.pak is unchanged and b.pak is new, which gives the patch step
// a changed, a kept and an added file.
const std::map<std::string, std::string> kGame11 = {{"client/Gearhollow.exe", Bytes(200000, 1).replace(500, 4, "v1.1")},
                                                    {"client/data/a.pak", Bytes(100000, 2)},
                                                    {"client/data/b.pak", Bytes(50000, 3)},
                                                    {"client/empty.cfg", ""}};
// Launcher release 1.1. QMLauncher.exe is 30000 bytes, the signed size that the size-limit cases
// name in their expected log lines.
const std::map<std::string, std::string> kLauncher11 = {{"QMLauncher.exe", Bytes(30000, 7)},
                                                        {"bin/tool.dll", "tool v2"}};

// Publishes signed releases into the test server's root and drives each procedure to its end. The
// Attack table's lambdas call Area, Resign and FlipByte on it.
class SignedRelease : public ProcedureFixture {
 public:  // the attack table changes the served root through these
  void SetUp() override {
    ProcedureFixture::SetUp();
    // The registry store lives as long as the test process: every test starts without an
    // accepted sequence.
    for (const char* area : {"LauncherVersion", "GameVersion", "InstallVersion", "AutoPatch"}) {
      // Clears the accepted release sequence of each signed area, so a sequence stored by an
      // earlier test cannot make this test's releases look older and get them refused.
      platform::RegDeleteValue(platform::Hive::CurrentUser, GameRegistryKey(), std::string("ReleaseSequence_") + area);
    }
    // Runs after the fixture's own SetUp. With the key set, each procedure checks the served
    // manifest against the demo public key.
    m_manager->SetUpdatePublicKey(DemoPublicKeyText());
  }

  // Server folder of one area (LauncherVersion, GameVersion, InstallVersion or AutoPatch) under
  // the served GH/PCOB root.
  std::string Area(const std::string& area) const { return ServerRoot() + "/GH/PCOB/" + area; }
  // The quotes keep a key path with spaces as one shell argument.
  std::string SignArgs() const { return "--sign-key '" + DemoSecretKeyPath() + "'"; }

  // Writes the files into a scratch folder per version, then runs qmpublish to publish them as a
  // signed launcher release. An ASSERT in this void method ends only the method: the test is
  // marked failed and the caller keeps running.
  void PublishLauncher(const std::string& version, const std::map<std::string, std::string>& files) {
    const std::string source = m_scratch / ("launcher-releases/" + version);
    for (const auto& [path, content] : files) WriteFile(source + "/" + path, content);
    const std::string command = "'" + BinDir() + "/qmpublish' launcher '" + source + "' --version " + version +
                                " --root '" + ServerRoot() + "/GH/PCOB' --init " + SignArgs() + " > /dev/null";
    // A non-zero exit status fails the test and shows the command. qmpublish's own output is
    // discarded.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
  }
  // Uses the same signing arguments as the launcher, through the fixture's PublishRelease.
  void PublishSignedGame(const std::string& version, const std::map<std::string, std::string>& files) {
    PublishRelease(version, files, SignArgs());
  }

  // Rewrites an area's manifest through edit and signs it with the demo key (or another key).
  void Resign(const std::string& area, const std::function<void(signing::ReleaseManifest*)>& edit,
              const signing::SecretKey* otherKey = nullptr) {
    const std::string manifestPath = Area(area) + "/" + signing::kManifestName;
    signing::ReleaseManifest manifest;
    std::string error;
    // Starts from the manifest qmpublish wrote, so the edit changes only what it touches.
    ASSERT_TRUE(signing::ParseManifest(ReadFile(manifestPath), &manifest, &error)) << error;
    edit(&manifest);
    signing::SecretKey key;
    // An explicit key gives a signature that is well formed but comes from a key the manager does
    // not hold.
    if (otherKey) {
      key = *otherKey;
    } else {
      ASSERT_TRUE(signing::ParseSecretKey(ReadFile(DemoSecretKeyPath()), "", &key, &error)) << error;
    }
    // The signature is made over exactly the text that is written. The pair therefore verifies
    // unless one of them is changed later.
    const std::string text = signing::FormatManifest(manifest);
    std::string signature;
    ASSERT_TRUE(signing::SignMessage(key, text, "test", &signature));
    WriteFile(manifestPath, text);
    WriteFile(manifestPath + signing::kSignatureSuffix, signature);
  }

  // Every file of the game root and the launcher folder but the procedures' working folders and
  // the run log: what an attack must leave as it was.
  std::map<std::string, std::string> Installed() const {
    std::map<std::string, std::string> files;
    // Walks the whole game root, which holds the Launcher folder. generic_string gives forward
    // slashes, so the prefix tests below match on any platform.
    for (const auto& entry : fs::recursive_directory_iterator(Game())) {
      const std::string relative = fs::relative(entry.path(), Game()).generic_string();
      // rfind at position 0 is a prefix test. The temp_ working folders and the run log are left
      // out. Comparing two maps then catches any other file that was added, removed or changed.
      if (!entry.is_regular_file() || relative.rfind("Launcher/temp_", 0) == 0 ||
          relative.rfind("Launcher/Launch.log", 0) == 0) {
        continue;
      }
      files[relative] = ReadFile(entry.path().string());
    }
    return files;
  }

  // Starts a procedure, runs it until it ends and returns the manager's last result. Using EXPECT
  // rather than ASSERT still returns a result after a failed start, for the caller's own check.
  int32_t RunToEnd(const std::function<bool()>& start) {
    EXPECT_TRUE(start());
    EXPECT_TRUE(RunUntil(0));
    return m_manager->LastResult();
  }
  int32_t SelfPatch() {
    return RunToEnd([this] { return m_manager->StartSelfPatch(); });
  }
  int32_t Install() {
    return RunToEnd([this] { return m_manager->StartGameInstall(Base()); });
  }
  int32_t Patch() {
    return RunToEnd([this] { return m_manager->StartGamePatch(Base()); });
  }
  int32_t Repair() {
    return RunToEnd([this] { return m_manager->StartGameRepair(Base()); });
  }

  // Changes one byte by XOR with 0x5A, which never leaves it equal. The file keeps its size, so
  // only a hash shows the change. An offset past the end fails the test and writes nothing.
  static void FlipByte(const std::string& path, size_t at) {
    std::string bytes = ReadFile(path);
    ASSERT_LT(at, bytes.size()) << path;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
    WriteFile(path, bytes);
  }
};

// Publishes launcher 1.1 and game 1.0 and 1.1, all signed. Self-patch, install, repair and patch
// must each end done and leave the release's exact files.
TEST_F(SignedRelease, EveryProcedureAcceptsASignedRoot) {
  PublishLauncher("1.1", kLauncher11);
  PublishSignedGame("1.0", kGame10);
  PublishSignedGame("1.1", kGame11);
  EXPECT_EQ(SelfPatch(), ProcedureRepair::kDone);
  for (const auto& [path, content] : kLauncher11) EXPECT_EQ(ReadFile(Launcher(path)), content) << path;

  // Install the newest page, then repair a damaged file.
  EXPECT_EQ(Install(), ProcedureInstall::kDone);
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  // Repair must see that b.pak no longer matches the signed release and fetch it again.
  WriteFile(Game("client/data/b.pak"), "damaged");
  EXPECT_EQ(Repair(), ProcedureRepair::kDone);
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");

  // A client of 1.0 follows the signed patch step.
  fs::remove_all(Game("client"));
  InstallReleaseByCopy("1.0");
  EXPECT_EQ(Patch(), ProcedureGamePatch::kDone);
  EXPECT_EQ(DiffAgainstRelease("1.1"), "");
  // Game 1.1 is the second signed game release, hence sequence 2 for the AutoPatch area.
  EXPECT_NE(Log().find("signed release accepted: AutoPatch release 1.1 sequence 2"), std::string::npos) << Log();
}

// One attack on a served file, the procedure that fetches it and the result it must end with.
struct Attack {
  const char* name;
  const char* procedure;  // "self-patch", "install", "patch", "repair"
  // Changes the published root after publishing and before the snapshot of installed files.
  std::function<void(SignedRelease*)> change;
  // The failure result the procedure must end with.
  int32_t result;
  const char* logged;  // a part of the run-log line that says why
};

// The parameter is an index into Attacks(), used both for the test body and for the test name.
class SignedReleaseAttack : public SignedRelease, public ::testing::WithParamInterface<size_t> {};

// Tampering keeps the size, so that only the SHA-256 tells.
const std::vector<Attack>& Attacks() {
  // Built once on the first call and shared by the test body and the instantiation, so indices and
  // names stay in step.
  static const std::vector<Attack> attacks = {
      {"LauncherFileChanged", "self-patch",
       [](SignedRelease* t) { t->FlipByte(t->Area("LauncherVersion") + "/Launcher_1.1/QMLauncher.exe", 100); },
       ProcedureRepair::kDownFile, "QMLauncher.exe does not match its signed SHA-256"},
      {"LauncherFileListChanged", "self-patch",
       [](SignedRelease* t) { t->FlipByte(t->Area("LauncherVersion") + "/Launcher_1.1/GameInfo.ini", 20); },
       ProcedureRepair::kDownGameInfo, "GameInfo.ini does not match its signed SHA-256"},
      {"LauncherVersionFileChanged", "self-patch",
       [](SignedRelease* t) { WriteFile(t->Area("LauncherVersion") + "/version", "1.9\r\n"); },
       ProcedureRepair::kDownVersion, "version does not match its signed SHA-256"},
      {"LauncherFileLongerThanSigned", "self-patch",
       [](SignedRelease* t) {
         const std::string path = t->Area("LauncherVersion") + "/Launcher_1.1/QMLauncher.exe";
         // Appends 1 MiB past the signed 30000 bytes, which the download must refuse by size.
         WriteFile(path, ReadFile(path) + std::string(1 << 20, 'x'));
       },
       ProcedureRepair::kDownFile, "body longer than 30000 bytes"},
      {"UnsignedRoot", "self-patch",
       [](SignedRelease* t) { fs::remove(t->Area("LauncherVersion") + "/release.manifest.minisig"); },
       ProcedureRepair::kDownVersion, "signed release refused: no base delivered"},
      {"SignedWithAnotherKey", "self-patch",
       [](SignedRelease* t) {
         // A freshly generated pair: the manifest is signed correctly, but not by the key set in
         // SetUp.
         signing::SecretKey other;
         signing::PublicKey otherPublic;
         ASSERT_TRUE(signing::GenerateKeyPair(&other, &otherPublic));
         t->Resign(
             "LauncherVersion", [](signing::ReleaseManifest*) {}, &other);
       },
       ProcedureRepair::kDownVersion, "manifest refused: signed with another key"},
      {"ManifestChangedAfterSigning", "self-patch",
       [](SignedRelease* t) {
         const std::string path = t->Area("LauncherVersion") + "/release.manifest";
         // Appends a line to the manifest after signing, so its text no longer matches the
         // detached signature.
         WriteFile(path, ReadFile(path) + "File=" + std::string(64, 'a') + " 1 extra\n");
       },
       ProcedureRepair::kDownVersion, "manifest refused: signature does not verify"},
      {"Expired", "self-patch",
       [](SignedRelease* t) { t->Resign("LauncherVersion", [](signing::ReleaseManifest* m) { m->expires = 1000; }); },
       ProcedureRepair::kDownVersion, "expired"},
      {"ManifestOfAnotherPlace", "self-patch",
       [](SignedRelease* t) {
         // Puts the game area's manifest and signature, both valid, into the launcher area. Only
         // the area named inside the manifest tells them apart.
         for (const char* name : {"/release.manifest", "/release.manifest.minisig"}) {
           fs::copy_file(t->Area("GameVersion") + name, t->Area("LauncherVersion") + name,
                         fs::copy_options::overwrite_existing);
         }
       },
       ProcedureRepair::kDownVersion, "signed for GameVersion, not LauncherVersion"},
      {"FileListSignedForAnotherRelease", "repair",
       [](SignedRelease* t) {
         // Serves 1.0's file list in 1.1's folder, where the signed manifest expects 1.1's own
         // list.
         fs::copy_file(t->Area("GameVersion") + "/Game_1.0/GameInfo.ini",
                       t->Area("GameVersion") + "/Game_1.1/GameInfo.ini", fs::copy_options::overwrite_existing);
       },
       ProcedureRepair::kDownGameInfo, "GameInfo.ini has"},
      {"FileNotInTheManifest", "repair",
       [](SignedRelease* t) {
         // Re-signs the game manifest validly but without b.pak, which is the file the repair case
         // damages and must fetch.
         t->Resign("GameVersion", [](signing::ReleaseManifest* m) {
           auto& files = m->files;
           files.erase(
               std::remove_if(files.begin(), files.end(),
                              [](const signing::ManifestFile& f) { return f.path == "Game_1.1/client/data/b.pak"; }),
               files.end());
         });
       },
       ProcedureRepair::kDownFile, "is not signed for GameVersion release 1.1"},
      {"InstallPackageChanged", "install",
       [](SignedRelease* t) {
         // Changes byte 200 of each package in the install page.
         for (const auto& entry : fs::directory_iterator(t->Area("InstallVersion") + "/InstallPage_1.1")) {
           if (entry.path().extension() == ".zip") t->FlipByte(entry.path().string(), 200);
         }
       },
       ProcedureInstall::kDownPage, "does not match its signed SHA-256"},
      {"InstallDescriptionChanged", "install",
       [](SignedRelease* t) { t->FlipByte(t->Area("InstallVersion") + "/InstallPage_1.1/intallinfo_1.1.ini", 3); },
       ProcedureInstall::kDownIni, "intallinfo_1.1.ini does not match its signed SHA-256"},
      {"PatchStepPackageChanged", "patch",
       [](SignedRelease* t) {
         for (const auto& entry : fs::directory_iterator(t->Area("AutoPatch") + "/AutoPatch_1.0_1.1")) {
           if (entry.path().extension() == ".zip") t->FlipByte(entry.path().string(), 200);
         }
       },
       ProcedureGamePatch::kPatchFile, "does not match its signed SHA-256"},
      {"PatchDescriptionChanged", "patch",
       [](SignedRelease* t) { t->FlipByte(t->Area("AutoPatch") + "/AutoPatch_1.0_1.1/patchinfo_1.0_1.1.ini", 3); },
       ProcedureGamePatch::kDownPatchFile, "patchinfo_1.0_1.1.ini does not match its signed SHA-256"},
      {"HistoryChanged", "patch",
       [](SignedRelease* t) {
         // Edits the patch history so it claims 1.0 is current, and the file's signed SHA-256 no
         // longer matches. The searched text and its replacement are both 14 characters.
         const std::string path = t->Area("AutoPatch") + "/AutoPatch.ini";
         std::string text = ReadFile(path);
         text.replace(text.find("VersionNow=1.1"), 14, "VersionNow=1.0");
         WriteFile(path, text);
       },
       ProcedureGamePatch::kPatchFile, "AutoPatch.ini does not match its signed SHA-256"},
  };
  return attacks;
}

// For each Attack entry: publish a signed root, prepare the game folder the procedure needs, apply
// the change, and run the procedure. It must end with the entry's result, leave the installed
// files unchanged and log the reason.
TEST_P(SignedReleaseAttack, IsRefusedWithNothingWritten) {
  const Attack& attack = Attacks()[GetParam()];
  PublishLauncher("1.1", kLauncher11);
  PublishSignedGame("1.0", kGame10);
  PublishSignedGame("1.1", kGame11);
  const std::string procedure = attack.procedure;
  // Patch needs an installed 1.0 to step from. Repair needs 1.1 with a damaged file, so it has
  // something to fetch.
  if (procedure == "patch") InstallReleaseByCopy("1.0");
  if (procedure == "repair") {
    InstallReleaseByCopy("1.1");
    WriteFile(Game("client/data/b.pak"), "damaged");
  }
  // A launcher file that self-patch would replace, so the snapshot shows whether it was
  // overwritten.
  WriteFile(Launcher("QMLauncher.exe"), "old launcher");
  attack.change(this);
  // Taken after the change, so only what the procedure writes can make the two snapshots differ.
  const auto before = Installed();

  // The value -1 stays only if the procedure name matches none of the names below, which fails the
  // result check.
  int32_t result = -1;
  if (procedure == "self-patch") result = SelfPatch();
  if (procedure == "install") result = Install();
  if (procedure == "patch") result = Patch();
  if (procedure == "repair") result = Repair();

  EXPECT_EQ(result, attack.result);
  EXPECT_EQ(Installed(), before);
  EXPECT_NE(Log().find(attack.logged), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(Attacks, SignedReleaseAttack, ::testing::Range<size_t>(0, Attacks().size()),
                         [](const ::testing::TestParamInfo<size_t>& param) { return Attacks()[param.param].name; });

TEST_F(SignedRelease, ABodyLongerThanItsSignedSizeIsStoppedAtTheSize) {
  PublishLauncher("1.1", kLauncher11);
  const std::string path = Area("LauncherVersion") + "/Launcher_1.1/QMLauncher.exe";
  // Appends 4 MiB past the signed size. The transfer must stop at 30000 bytes rather than stage
  // the rest.
  WriteFile(path, ReadFile(path) + std::string(4 << 20, 'x'));
  EXPECT_EQ(SelfPatch(), ProcedureRepair::kDownFile);
  // What the transfer staged (and left in the downloader's working folder) never passed the
  // signed size, and nothing reached the download path.
  const std::string staged = Launcher(CAutoDownload_Curl::TempFileNameFor("temp_launcher\\launcher\\QMLauncher.exe"));
  ASSERT_TRUE(fs::exists(staged));
  EXPECT_LE(fs::file_size(staged), 30000u);
  EXPECT_NE(Log().find("body longer than 30000 bytes"), std::string::npos) << Log();
  EXPECT_FALSE(fs::exists(Launcher("temp_launcher/launcher/QMLauncher.exe")));
}

// Serves an older signed release after a newer one was accepted, once for the launcher and once
// for the patch history. The lower sequence must be refused each time.
TEST_F(SignedRelease, AnOlderSignedReleaseServedAgainIsRefused) {
  // Launcher: version file and list of 1.0 (sequence 1) after 1.1 (sequence 2) was accepted.
  PublishLauncher("1.0", {{"QMLauncher.exe", "launcher 1.0"}});
  const std::string saved = m_scratch / "saved";
  // Keeps 1.0's published launcher area so it can be served again after 1.1 replaces it.
  fs::copy(Area("LauncherVersion"), saved, fs::copy_options::recursive);
  PublishLauncher("1.1", kLauncher11);
  EXPECT_EQ(SelfPatch(), ProcedureRepair::kDone);
  // The whole area is replaced rather than merged, so no 1.1 file remains beside the restored 1.0.
  fs::remove_all(Area("LauncherVersion"));
  fs::copy(saved, Area("LauncherVersion"), fs::copy_options::recursive);
  const auto before = Installed();
  EXPECT_EQ(SelfPatch(), ProcedureRepair::kDownVersion);
  EXPECT_EQ(Installed(), before);
  EXPECT_NE(Log().find("sequence 1 is below 2 accepted before"), std::string::npos) << Log();

  // Game: the history of 1.1 (sequence 2) served again after that of 1.2 (sequence 3).
  PublishSignedGame("1.0", kGame10);
  PublishSignedGame("1.1", kGame11);
  const std::string savedHistory = m_scratch / "saved-history";
  fs::copy(Area("AutoPatch"), savedHistory, fs::copy_options::recursive);
  auto game12 = kGame11;
  game12["client/data/c.pak"] = "new in 1.2";
  PublishSignedGame("1.2", game12);
  InstallReleaseByCopy("1.2");
  // No patch is needed, but this run accepts the 1.2 history (sequence 3), which the refusal below
  // is measured against.
  EXPECT_EQ(Patch(), ProcedureGamePatch::kNoNeed);
  // Only the history and its signed manifest go back to 1.1's versions; the step folders of 1.2
  // stay served.
  for (const char* name : {"AutoPatch.ini", "release.manifest", "release.manifest.minisig"}) {
    fs::copy_file(savedHistory + "/" + name, Area("AutoPatch") + "/" + name, fs::copy_options::overwrite_existing);
  }
  EXPECT_EQ(Patch(), ProcedureGamePatch::kPatchFile);
  EXPECT_NE(Log().find("sequence 2 is below 3 accepted before"), std::string::npos) << Log();
}

// A package left in temp_patch by an earlier run still matches its description's MD5, but the
// re-signed manifest gives it a different SHA-256. The patch fails, and the package is deleted
// instead of being reused.
TEST_F(SignedRelease, APackageLeftByAnEarlierRunIsKeptOnlyWhenTheManifestSignsIt) {
  PublishSignedGame("1.0", kGame10);
  PublishSignedGame("1.1", kGame11);
  InstallReleaseByCopy("1.0");
  // The left-over package matches its description's MD5, but the signed manifest names another
  // SHA-256 for it: it is neither kept nor replaced by the served one.
  const std::string step = "AutoPatch_1.0_1.1";
  std::string package;
  // Takes the package's file name from what qmpublish wrote into the step folder.
  for (const auto& entry : fs::directory_iterator(Area("AutoPatch") + "/" + step)) {
    if (entry.path().extension() == ".zip") package = entry.path().filename().string();
  }
  ASSERT_FALSE(package.empty());
  fs::create_directories(Launcher("temp_patch/" + step));
  fs::copy_file(Area("AutoPatch") + "/" + step + "/" + package, Launcher("temp_patch/" + step + "/" + package));
  Resign("AutoPatch", [&](signing::ReleaseManifest* m) {
    for (auto& file : m->files) {
      if (file.path == step + "/" + package) file.sha256 = std::string(64, '0');
    }
  });
  const auto before = Installed();
  EXPECT_EQ(Patch(), ProcedureGamePatch::kPatchFile);
  EXPECT_EQ(Installed(), before);
  // temp_ folders are outside Installed, so the deletion of the left-over package is checked here
  // on its own.
  EXPECT_FALSE(fs::exists(Launcher("temp_patch/" + step + "/" + package)));
}

}  // namespace
}  // namespace qmtest
