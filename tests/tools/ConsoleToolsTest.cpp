// qmupdate and qmpublish run as programs, as a publisher and an administrator run them: each
// failure's sentence and exit status, the README's install-then-patch line, and interruptions
// (SIGINT) followed by the same command.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/HttpTestServer.h"
#include "support/ScratchDir.h"

// posix_spawn is handed this environment so every child sees QM_EVENT_LOG_BASE as SetUp set it.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// status stays -1 unless the child exits normally, so a tool ended by a signal shows as -1 rather
// than as 130.
struct Ran {
  int status = -1;
  std::string out, err;
};

// The shell then takes a path or argument holding spaces, '#', ',' or '&&' as one word.
std::string Quote(const std::string& text) {
  return "'" + text + "'";
}

// Each test gets a scratch folder and an HTTP server that serves its srv subfolder. The root
// qmpublish writes (srv/GH/PCOB) is therefore what Base() reaches. qmupdate runs in game/Launcher,
// and the client it installs is read back from game/ by DiffAgainst.
class ConsoleTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // Stops the test here if the server could not start, because every later URL would be dead.
    ASSERT_TRUE(m_server.ok());
    m_root = m_dir.path() + "/srv/GH/PCOB";
    m_launcher = m_dir.path() + "/game/Launcher";
    fs::create_directories(m_launcher);
    m_server.ServeFolder(m_dir.path() + "/srv");
    // Telemetry uploads get a 200 answer from this server, so the tools' event log never depends
    // on another host.
    m_server.SetPostReply("/qm-bi-log-service/UploadHttpServlet", {200, "0"});
    ::setenv("QM_EVENT_LOG_BASE", m_server.BaseUrl().c_str(), 1);
  }
  // Removes the variable so the base URL of a stopped server does not reach a later test in the
  // same process.
  void TearDown() override { ::unsetenv("QM_EVENT_LOG_BASE"); }

  std::string Base() const { return m_server.Url("/GH/PCOB"); }
  std::string Tool(const std::string& name) const { return Quote(qmtest::BinDir() + "/" + name); }

  // Starts "sh -c 'cd DIR && exec COMMAND'" with its output in files; the pid is the program's
  // (a list of commands joined by && runs in the shell).
  pid_t Start(const std::string& command, const std::string& dir) {
    // One command is exec'd, so the shell is replaced and the pid posix_spawn returns is the
    // tool's own; SIGINT sent to it reaches the tool. A chain joined by && is wrapped as "{ A &&
    // B; }" so that the redirections cover both commands; the pid is then the shell's.
    const std::string run = command.find("&&") == std::string::npos ? "exec " + command : "{ " + command + "; }";
    // Every Start writes the same out and err files and truncates them, so Finish only ever reads
    // the most recently started command.
    const std::string line =
        "cd " + Quote(dir) + " && " + run + " >" + Quote(m_dir.path() + "/out") + " 2>" + Quote(m_dir.path() + "/err");
    const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
    pid_t pid = -1;
    posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ);
    return pid;
  }
  Ran Finish(pid_t pid) {
    Ran ran;
    int status = 0;
    // Only a normal exit sets the status; waitpid also reaps the child here, so the output files
    // are complete before they are read.
    if (::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) ran.status = WEXITSTATUS(status);
    ran.out = qmtest::ReadFile(m_dir.path() + "/out");
    ran.err = qmtest::ReadFile(m_dir.path() + "/err");
    return ran;
  }
  Ran Run(const std::string& command, const std::string& dir = "") {
    return Finish(Start(command, dir.empty() ? m_dir.path() : dir));
  }
  // Run from the launcher folder, so paths the updater resolves relative to it (such as
  // ../GameInfo.ini) land in game/.
  Ran Update(const std::string& args) { return Run(Tool("qmupdate") + " " + args, m_launcher); }

  // A release folder: a client program and data files of the given sizes.
  std::string Release(const std::string& version, const std::map<std::string, std::string>& files) {
    const std::string folder = m_dir.path() + "/releases/" + version;
    for (const auto& [path, content] : files) qmtest::WriteFile(folder + "/" + path, content);
    return folder;
  }
  // Three files are made. The client text names the version. level.pak is bigBytes of noise plus
  // the version, so every release differs. only_<version>.txt exists in just one release, so a
  // patch step has to add one file and drop another.
  std::map<std::string, std::string> Files(const std::string& version, size_t bigBytes = 200000) {
    // Bytes that do not compress, so that the packages are as large as the files.
    std::string big(bigBytes, '\0');
    // Xorshift steps from a fixed seed give the same bytes on every run. Two releases' level.pak
    // files therefore differ only in their version suffix.
    uint32_t state = 2463534242u;
    for (char& c : big) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      // Only the low byte of each state is kept.
      c = static_cast<char>(state);
    }
    return {{"client/Gearhollow.exe", "game " + version + "\n"},
            {"client/Data/level.pak", big + version},
            {"client/Data/only_" + version + ".txt", version}};
  }
  // --init lets qmpublish create a root that does not exist yet; without it a missing root is
  // refused (see the "add --init" case). extra goes last on the line.
  std::string ReleaseCommand(const std::string& version, const std::string& extra = "") {
    return Tool("qmpublish") + " release " + Quote(m_dir.path() + "/releases/" + version) + " --init --version " +
           version + " --root " + Quote(m_root) + " " + extra;
  }
  // ASSERT_EQ inside a void helper returns from the helper only; the stderr of a failed publish is
  // printed with it.
  void Publish(const std::string& version, const std::string& extra = "") {
    Release(version, Files(version));
    Ran ran = Run(ReleaseCommand(version, extra));
    ASSERT_EQ(ran.status, 0) << ran.err;
  }
  void PinInstallPage(const std::string& version) {
    // The install page is pinned with a CRLF line end, the same form the test below expects in
    // GameVersion/version.
    qmtest::WriteFile(m_root + "/InstallVersion/version", version + "\r\n");
  }

  // The client below the launcher equals the published release.
  std::string DiffAgainst(const std::string& version) const {
    std::string diff;
    const std::string release = m_root + "/GameVersion/Game_" + version;
    for (const auto& entry : fs::recursive_directory_iterator(release)) {
      if (!entry.is_regular_file()) continue;
      const std::string relative = fs::relative(entry.path(), release).string();
      if (qmtest::ReadFile(m_dir.path() + "/game/" + relative) != qmtest::ReadFile(entry.path().string())) {
        diff += relative + " ";
      }
    }
    return diff;
  }

  // Members are destroyed in reverse order, so the server stops before the scratch folder is
  // removed.
  qmtest::ScratchDir m_dir;
  qmtest::HttpTestServer m_server;
  std::string m_root, m_launcher;
};

// A port nothing listens on: bound, then closed.
int ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

// Each case gives the exit status and a sentence that must appear in the output. Traced: patch
// with nothing installed exits 5 and names result 8. Adding --result-code makes the exit status
// that result code, 8. A closed port exits 3. A 404 on the install page exits 3 with a hint about
// --base. --json turns the same patch failure into a result object.
TEST_F(ConsoleTools, UpdaterSaysEveryFailureInWordsWithItsStatus) {
  Publish("1.0");
  const std::string closed = "127.0.0.1:" + std::to_string(ClosedPort());
  struct Case {
    std::string args;
    int status;
    std::string sentence;
  } cases[] = {
      {"frobnicate", 64, "unknown procedure 'frobnicate'"},
      {"patch --base " + Base(), 5,
       "qmupdate patch: failed: no game is installed here (../GameInfo.ini is missing): run 'qmupdate install' first "
       "(result 8)"},
      {"patch --result-code --base " + Base(), 8, "no game is installed here"},
      {"install --base http://" + closed + "/GH/PCOB", 3,
       "qmupdate install: failed: cannot reach " + closed + " (connection refused)"},
      {"install --base " + m_server.Url("/wrong"), 3,
       "failed: the server answered HTTP 404 Not Found for " + m_server.Url("/wrong/InstallVersion/version") +
           ": is --base right?"},
      {"patch --json --base " + Base(), 5, "{\"event\":\"result\",\"command\":\"patch\",\"result\":8,\"status\":5"},
  };
  // The backup base is one nothing answers, whatever else runs on this machine.
  const std::string backup = " --backup-base http://" + closed + "/GH/PCOB";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran ran = Update(c.args + backup);
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    // The sentence may be on either stream, so the two are searched together.
    EXPECT_NE((ran.out + ran.err).find(c.sentence), std::string::npos) << ran.out << ran.err;
    // The run log and the telemetry stay off the console without -v.
    EXPECT_EQ(ran.out.find("FILE="), std::string::npos) << ran.out;
    EXPECT_EQ(ran.out.find("appkey="), std::string::npos) << ran.out;
  }
  // The switch to the backup base is said once, however many files fail there.
  Ran wrong = Update("install --base " + m_server.Url("/wrong") + backup);
  const std::string note = "trying the backup base http://" + closed + "/GH/PCOB";
  const size_t first = wrong.out.find(note);
  EXPECT_NE(first, std::string::npos) << wrong.out;
  // Searching again from just past the first match must find nothing, so the note appears exactly
  // once.
  EXPECT_EQ(wrong.out.find(note, first + 1), std::string::npos) << wrong.out;

  Ran help = Update("--help");
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status (in brackets the procedure result codes"), std::string::npos);
  // 130 is the status the interrupted runs below must end with.
  EXPECT_NE(help.out.find("130"), std::string::npos);
  Ran verbose = Update("patch -v --base " + Base());
  // -v puts run log lines on stdout, prefixed "log: ".
  EXPECT_NE(verbose.out.find("log: FILE="), std::string::npos) << verbose.out;
}

// Failures that need an installed client: one nothing patches, and a running game.
TEST_F(ConsoleTools, UpdaterSaysWhatStandsInTheWayOfAPatch) {
  Publish("1.0");
  PinInstallPage("1.0");
  ASSERT_EQ(Update("install --base " + Base()).status, 0);
  Publish("1.1");
  const std::string list = m_dir.path() + "/game/GameInfo.ini";
  const std::string installed = qmtest::ReadFile(list);

  // An installed version no patch step starts at.
  qmtest::WriteFile(m_dir.path() + "/old/client/x", "x");
  ASSERT_EQ(Run(Tool("qmpublish") + " filelist " + Quote(m_dir.path() + "/old") + " --version 0.9 --encipher -o " +
                Quote(list))
                .status,
            0);
  Ran ran = Update("patch --base " + Base());
  EXPECT_EQ(ran.status, 5) << ran.out;
  EXPECT_NE(ran.out.find("failed: no patch step starts at the installed version 0.9 (the newest is 1.1): run "
                         "'qmupdate repair' (result 12)"),
            std::string::npos)
      << ran.out;

  // A running game that the updater may not close (no --yes; nobody answers).
  qmtest::WriteFile(list, installed);
  fs::create_directories(m_dir.path() + "/game/running");
  fs::copy_file("/bin/sleep", m_dir.path() + "/game/running/Gearhollow.exe");
  pid_t game = Start("./Gearhollow.exe 60", m_dir.path() + "/game/running");
  // The pid belongs to sh until its exec; polling /proc/<pid>/exe until it names Gearhollow.exe
  // ensures the game is really running before the updater looks for it.
  while (!fs::exists("/proc/" + std::to_string(game) + "/exe") ||
         fs::read_symlink("/proc/" + std::to_string(game) + "/exe").filename() != "Gearhollow.exe") {
    ::usleep(1000);
  }
  ran = Update("patch --base " + Base() + " </dev/null");
  EXPECT_EQ(ran.status, 8) << ran.out;
  EXPECT_NE(ran.out.find("failed: the game is running and was not closed: close it and run again (result 13)"),
            std::string::npos)
      << ran.out;
  EXPECT_NE(ran.err.find("the game is running; close it to continue? [y/N]"), std::string::npos) << ran.err;
  ::kill(game, SIGKILL);
  ::waitpid(game, nullptr, 0);
}

// install (result 1) and patch (result 17) run as one && chain, and the chain's status is that of
// the last command that ran. The client must then match release 1.1 file for file.
TEST_F(ConsoleTools, InstallThenPatchAsTheReadmeSays) {
  Publish("1.0");
  Publish("1.1");
  PinInstallPage("1.0");
  Ran ran = Update("install --base " + Base() + " && " + Tool("qmupdate") + " patch --yes --base " + Base());
  EXPECT_EQ(ran.status, 0) << ran.out << ran.err;
  EXPECT_NE(ran.out.find("qmupdate install: installed game version 1.0 (result 1)"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("qmupdate patch: updated the client from 1.0 to 1.1 (result 17)"), std::string::npos)
      << ran.out;
  EXPECT_EQ(DiffAgainst("1.1"), "");
  // Into a file, the progress comes as plain lines: no carriage returns.
  EXPECT_EQ(ran.out.find('\r'), std::string::npos);
  EXPECT_NE(ran.out.find("100%"), std::string::npos) << ran.out;

  // --json: one object per line, for every event, the result last.
  Ran json = Update("repair --json --base " + Base());
  EXPECT_EQ(json.status, 0) << json.out;
  std::string line, last;
  // Splits stdout at each newline. Each line must start with {"event":" and end with }, and the
  // last line is kept so the result object can be checked after the loop.
  for (size_t at = 0, end; at < json.out.size(); at = end + 1) {
    end = json.out.find('\n', at);
    line = json.out.substr(at, end - at);
    EXPECT_EQ(line.rfind("{\"event\":\"", 0), 0u) << line;
    EXPECT_EQ(line.back(), '}') << line;
    last = line;
  }
  EXPECT_NE(json.out.find("{\"event\":\"progress\",\"percent\":100"), std::string::npos) << json.out;
  // The repair run's last line is its result: result 14, status 0, success true.
  EXPECT_EQ(last.rfind("{\"event\":\"result\",\"command\":\"repair\",\"result\":14,\"status\":0,\"success\":true", 0),
            0u)
      << last;
}

// The first word of each line is the tool, run from its quoted path with the rest appended. "sage:
// " matches both "Usage: " and "usage: ".
TEST_F(ConsoleTools, EveryHelpExitsZero) {
  for (const char* line :
       {"qmupdate --help", "qmupdate -h", "qmpublish --help", "qmpublish release --help", "qmpublish launcher --help",
        "qmpublish status --help", "qmpublish verify --help", "qmpublish patch --help", "qmpublish apply --help"}) {
    const std::string command = line;
    SCOPED_TRACE(command);
    const size_t blank = command.find(' ');
    Ran ran = Run(Tool(command.substr(0, blank)) + command.substr(blank));
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.out.find("sage: "), std::string::npos) << ran.out;
  }
}

TEST_F(ConsoleTools, InterruptedInstallSaysWhatIsKeptAndTheSameCommandFinishes) {
  // 3 << 20 is 3145728 bytes. With --package-size 1 the release is split into the 3 install
  // packages that the kept text below counts.
  Release("1.0", Files("1.0", 3 << 20));
  ASSERT_EQ(Run(ReleaseCommand("1.0", "--package-size 1")).status, 0);
  const std::string package = "/GH/PCOB/InstallVersion/InstallPage_1.0/page_1.0_0.zip";
  m_server.SetBehaviour(package, qmtest::HttpPathBehaviour::Paced(256 << 10));
  pid_t pid = Start(Tool("qmupdate") + " install --base " + Base(), m_launcher);
  // While qmupdate runs, waitpid with WNOHANG returns 0. Any other value means it ended before the
  // paced package was requested, and the test stops.
  while (m_server.RequestsFor(package).empty()) {
    ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "qmupdate ended before the second package";
    ::usleep(10000);
  }
  ::kill(pid, SIGINT);
  // The same command is run again once pacing is cleared; it must exit 0 and leave a client equal
  // to release 1.0.
  Ran interrupted = Finish(pid);
  EXPECT_EQ(interrupted.status, 130) << interrupted.out;
  EXPECT_NE(interrupted.out.find("qmupdate install: interrupted; run the same command again to continue ("),
            std::string::npos)
      << interrupted.out;
  EXPECT_NE(interrupted.out.find(" of 3 packages kept)"), std::string::npos) << interrupted.out;
  m_server.ClearBehaviour(package);
  Ran again = Update("install --base " + Base());
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(DiffAgainst("1.0"), "");
}

// Ctrl-C while the engine changes the client lets that step end: the client is a whole release.
TEST_F(ConsoleTools, InterruptedPatchEndsAfterTheStepBeingApplied) {
  Publish("1.0");
  Publish("1.1");
  // 2 << 20 is 2097152 bytes of noise in 1.2's level.pak.
  Release("1.2", Files("1.2", 2 << 20));
  ASSERT_EQ(Run(ReleaseCommand("1.2")).status, 0);
  PinInstallPage("1.0");
  ASSERT_EQ(Update("install --base " + Base()).status, 0);
  // The second step's package comes slowly, so the run is still in the chain when Ctrl-C is seen.
  const std::string slow = "/GH/PCOB/AutoPatch/AutoPatch_1.1_1.2/patch_1.1_1.2_0.zip";
  m_server.SetBehaviour(slow, qmtest::HttpPathBehaviour::Paced(128 << 10));
  pid_t pid = Start(Tool("qmupdate") + " patch --yes --base " + Base(), m_launcher);
  // The engine's working folder appears when it starts on the first step.
  while (!fs::exists(m_launcher + "/TempUpdata")) {
    ASSERT_EQ(::waitpid(pid, nullptr, WNOHANG), 0) << "qmupdate ended before applying";
    ::usleep(1000);
  }
  ::kill(pid, SIGINT);
  Ran ran = Finish(pid);
  EXPECT_EQ(ran.status, 130) << ran.out;
  EXPECT_NE(ran.out.find("qmupdate patch: interrupted; run the same command again to continue (1 of 2 patch steps "
                         "applied"),
            std::string::npos)
      << ran.out;
  EXPECT_EQ(DiffAgainst("1.1"), "");
  m_server.ClearBehaviour(slow);
  Ran again = Update("patch --yes --base " + Base());
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(DiffAgainst("1.2"), "");
}

// Each refusal must exit 1 and say its sentence on stderr. "same" holds the same files as 1.0, so
// only --allow-empty publishes it. The three "names" cases run the same command and check one bad
// name each; fine.txt is not reported. After --allow-empty (1.1) and --allow-older (2.0 as 0.9),
// status must show the chain 1.0 -> 1.1 -> 0.9.
TEST_F(ConsoleTools, PublisherRefusesWhatWouldHurtPlayersInWords) {
  Publish("1.0");
  Release("same", Files("1.0"));
  Release("2.0", Files("2.0"));
  Release("empty", {});
  // Release("empty", {}) writes no file, so its folder is made here.
  fs::create_directories(m_dir.path() + "/releases/empty");
  Release("names", {{"a,b.txt", "1"}, {"sub/c#d.txt", "2"}, {"fine.txt", "3"}, {"sub/\xF0\x9F\x98\x80.txt", "4"}});
  const std::string publish = Tool("qmpublish") + " release ";
  const std::string root = " --root " + Quote(m_root);
  const std::string releases = m_dir.path() + "/releases/";
  struct Case {
    std::string args;
    int status;
    std::string sentence;
  } cases[] = {
      {publish + Quote(releases + "2.0") + " --version 2.0 --root " + Quote(m_dir.path() + "/typo"), 1,
       "does not exist; check the path, or add --init"},
      {publish + Quote(releases + "2.0") + " --version 版本2" + root, 1, "'版本2' is not printable ASCII"},
      {publish + Quote(releases + "2.0") + " --version 2_0" + root, 1, "contains '_'"},
      {publish + Quote(releases + "2.0") + " --version 0.9" + root, 1,
       "version 0.9 is older than the newest release 1.0: players on 1.0 would be patched back to 0.9"},
      {publish + Quote(releases + "same") + " --version 1.1" + root, 1, "nothing changed since 1.0"},
      {publish + Quote(releases + "2.0") + " --version 1.0" + root, 1, "version 1.0 is already the newest release"},
      {publish + Quote(releases + "empty") + " --version 2.0" + root, 1,
       "the folder to publish, " + releases + "empty, holds no files"},
      {publish + Quote(releases + "names") + " --version 2.0" + root, 1,
       "3 names in " + releases + "names cannot be published:\n  a,b.txt: the name holds ','"},
      {publish + Quote(releases + "names") + " --version 2.0" + root, 1,
       "sub/\xF0\x9F\x98\x80.txt: the name cannot be written in code page 936"},
      {publish + Quote(releases + "names") + " --version 2.0" + root, 1, "sub/c#d.txt: the name holds '#'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    Ran ran = Run(c.args);
    EXPECT_EQ(ran.status, c.status) << ran.out << ran.err;
    EXPECT_NE(ran.err.find(c.sentence), std::string::npos) << ran.err;
  }
  // The refused run without --init must not have created the mistyped root.
  EXPECT_FALSE(fs::exists(m_dir.path() + "/typo"));
  // --dry-run writes nothing; --allow-older and --allow-empty publish.
  Ran dry = Run(publish + Quote(releases + "2.0") + " --version 2.0 --dry-run" + root);
  EXPECT_EQ(dry.status, 0) << dry.err;
  EXPECT_NE(dry.out.find("AutoPatch_1.0_2.0/  the patch step from 1.0"), std::string::npos) << dry.out;
  EXPECT_FALSE(fs::exists(m_root + "/GameVersion/Game_2.0"));
  EXPECT_EQ(Run(publish + Quote(releases + "same") + " --version 1.1 --allow-empty" + root).status, 0);
  EXPECT_EQ(Run(publish + Quote(releases + "2.0") + " --version 0.9 --allow-older" + root).status, 0);
  Ran status = Run(Tool("qmpublish") + " status " + Quote(m_root));
  EXPECT_EQ(status.status, 0) << status.out << status.err;
  EXPECT_NE(status.out.find("1.0 -> 1.1"), std::string::npos) << status.out;
  EXPECT_NE(status.out.find("1.1 -> 0.9"), std::string::npos) << status.out;
}

// A clean root verifies with status 0. After Game_1.1's client is overwritten with "tampered" (8
// bytes) and an install package is deleted, verify must exit 1. It must report the size mismatch,
// the missing package, and the 1.0 -> 1.1 step whose file no longer matches.
TEST_F(ConsoleTools, VerifyListsEveryProblemOfARoot) {
  Publish("1.0");
  Publish("1.1");
  EXPECT_EQ(Run(Tool("qmpublish") + " verify " + Quote(m_root)).status, 0);
  qmtest::WriteFile(m_root + "/GameVersion/Game_1.1/client/Gearhollow.exe", "tampered");
  fs::remove(m_root + "/InstallVersion/InstallPage_1.0/page_1.0_0.zip");
  Ran ran = Run(Tool("qmpublish") + " verify " + Quote(m_root));
  EXPECT_EQ(ran.status, 1);
  EXPECT_NE(ran.out.find("Game_1.1/client/Gearhollow.exe: 8 bytes, the list says"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("page_1.0_0.zip: missing"), std::string::npos) << ran.out;
  EXPECT_NE(ran.out.find("the patch step 1.0 -> 1.1: client/Gearhollow.exe differs"), std::string::npos) << ran.out;
}

// A release stopped by SIGINT at several points, then the same command: the root is whole and a
// launcher patches through it.
TEST_F(ConsoleTools, InterruptedReleaseRunAgainGivesAWholeRoot) {
  Publish("1.0");
  PinInstallPage("1.0");
  ASSERT_EQ(Update("install --base " + Base()).status, 0);
  const std::string staging = m_root + "/.qmpublish-staging";
  const std::vector<std::string> points = {staging, staging + "/Game_1.1/GameInfo.ini", staging + "/InstallVersion",
                                           m_root + "/GameVersion/Game_1.1"};
  Release("1.1", Files("1.1", 6 << 20));
  for (const std::string& point : points) {
    SCOPED_TRACE(point);
    pid_t pid = Start(ReleaseCommand("1.1"), m_dir.path());
    bool ended = false;
    while (!fs::exists(point) && !ended) {
      // WNOHANG reaps a child that has already ended, which is why the loop breaks instead of
      // calling Finish for it.
      ended = ::waitpid(pid, nullptr, WNOHANG) == pid;
      ::usleep(1000);  // between looks at the file system, not a wait for an outcome
    }
    if (ended) break;  // the release finished before this point was seen
    ::kill(pid, SIGINT);
    // Reaps the interrupted run; its output is not checked, only the root it left.
    Finish(pid);
    // Launchers see release 1.0, or 1.1 with nothing of the publish left behind.
    const std::string seen = qmtest::ReadFile(m_root + "/GameVersion/version");
    EXPECT_TRUE(seen == "1.0\r\n" || (seen == "1.1\r\n" && !fs::exists(staging))) << seen;
  }
  // Run after the interrupted attempts, the same command must give a root that verify accepts and
  // that the launcher patches to 1.1.
  Ran again = Run(ReleaseCommand("1.1"));
  EXPECT_EQ(again.status, 0) << again.err;
  Ran verify = Run(Tool("qmpublish") + " verify " + Quote(m_root));
  EXPECT_EQ(verify.status, 0) << verify.out << verify.err;
  Ran patch = Update("patch --yes --base " + Base());
  EXPECT_EQ(patch.status, 0) << patch.out;
  EXPECT_EQ(DiffAgainst("1.1"), "");
}

}  // namespace
