/*
 * Implements the procedure test fixture and its recording window. SetUp makes the launcher and
 * server folders, serves the server root over HTTP, moves the working directory into the launcher
 * folder and writes a launcher.ini whose launcher and install bases are the test server. It then
 * builds a window and a manager bound to its handle. Tests publish data either directly, as files
 * plus an enciphered GameInfo.ini, or through the built qmpublish tool. They then start a
 * procedure and block in RunUntil while the window callback records every notification, copying
 * texts that travel by pointer during the send.
 */
#include "ProcedureFixture.h"

#include <cstdlib>
#include <filesystem>

#include "common/notifications/Notifications.h"
#include "patch/InfoCrypt.h"
#include "patch/checksum/RvChecksum.h"
#include "platform/codepage.h"

namespace fs = std::filesystem;

namespace qmtest {

RecordingWindow::RecordingWindow() {
  // The callback writes into this object's m_seen, so the object must outlive the message window;
  // the destructor destroys the window first.
  m_handle = platform::CreateMessageWindow("MAIN", [this](uint32_t message, platform::WParam w, platform::LParam l) {
    Notification n{message, w, l, std::string()};
    switch (message) {
      case NM_VERSION_NEW:
      case NM_VERSION_CURRENT:
      case NM_REPAIR_FILE_NAME:
        // Here wParam points at a NUL-terminated string that is copied during the send. The size
        // and speed messages below carry their text through lParam, and the two count messages
        // carry a pointer to a 32-bit int.
        n.text = reinterpret_cast<const char*>(w);
        break;
      case NM_DOWNLOAD_SPEED:
      case NM_GAME_PATCH_TOTAL_SIZE:
      case NM_GAME_PATCH_DOWNLOADED_SIZE:
      case NM_GAME_INSTALL_TOTAL_SIZE:
      case NM_GAME_INSTALL_DOWNLOADED_SIZE:
        n.text = reinterpret_cast<const char*>(l);
        break;
      case NM_PATCH_FILE_TOTAL:
      case NM_INSTALL_PAGE_COUNT:
        n.text = std::to_string(*reinterpret_cast<const int32_t*>(l));
        break;
      default:
        break;
    }
    // Appended before the hook runs, so a hook that calls Saw or all() already sees this
    // notification.
    m_seen.push_back(n);
    if (onNotification) onNotification(n);
    return 0;
  });
}

RecordingWindow::~RecordingWindow() {
  platform::DestroyMessageWindow(m_handle);
}

std::vector<uint32_t> RecordingWindow::Messages() const {
  std::vector<uint32_t> out;
  for (const Notification& n : m_seen) out.push_back(n.message);
  return out;
}

// Keeps order and repeats; with filter {A, B}, a seen sequence A, C, B, A yields A, B, A.
std::vector<uint32_t> RecordingWindow::Messages(const std::vector<uint32_t>& filter) const {
  std::vector<uint32_t> out;
  for (const Notification& n : m_seen) {
    if (std::find(filter.begin(), filter.end(), n.message) != filter.end()) out.push_back(n.message);
  }
  return out;
}

bool RecordingWindow::Saw(uint32_t message) const {
  for (const Notification& n : m_seen) {
    if (n.message == message) return true;
  }
  return false;
}

void ProcedureFixture::SetUp() {
  fs::create_directories(Launcher());
  fs::create_directories(ServerRoot());
  m_server.ServeFolder(ServerRoot());
  // Changing into the launcher folder makes relative paths opened by the code under test resolve
  // inside it.
  m_cd = std::make_unique<ChangeDir>(Launcher());
  // Point every base at the test server: the backups too, through launcher.ini and the build
  // option being a dead local port.
  WriteFile(Launcher("launcher.ini"),
            "[launcher]\r\nlauncherUrl=" + Base() + "\r\n[install]\r\ninstallUrl=" + Base() + "\r\n");
  m_window = std::make_unique<RecordingWindow>();
  m_manager = std::make_unique<ProcedureManager>();
  // Every free-space query reports 100 GiB (100 << 30 bytes), so space never stops a run unless a
  // test replaces the query.
  m_manager->SetDiskSpaceQuery([](const std::string&, uint64_t* available) {
    *available = 100ULL << 30;
    return true;
  });
  // Init comes after the query is set and receives the recording window's handle.
  m_manager->Init(m_window->handle());
}

// Teardown runs in reverse order of SetUp: the manager goes before the window whose handle it got,
// and the directory change is undone before the server stops.
void ProcedureFixture::TearDown() {
  m_manager.reset();
  m_window.reset();
  m_cd.reset();
  m_server.Stop();
}

// Builds CRLF text with a [Version] section and a [FileList] section holding FileCount and entries
// "File<n>=path,MD5,CRC,size,0". Entries are numbered from 0 in map key order, that is, UTF-8 byte
// order of the paths.
void ProcedureFixture::WriteGameInfo(const std::string& osPath, const std::string& version,
                                     const std::map<std::string, std::string>& files) {
  std::string text =
      "[Version]\r\nVersion=" + version + "\r\n[FileList]\r\nFileCount=" + std::to_string(files.size()) + "\r\n";
  int index = 0;
  for (const auto& [path, content] : files) {
    std::string md5, crc;
    const auto* bytes = reinterpret_cast<const unsigned char*>(content.data());
    // Empty content takes fixed digest strings instead of passing a zero-length buffer to the
    // checksum helpers.
    if (content.empty()) {
      md5 = "D41D8CD98F00B204E9800998ECF8427E";
      crc = "00000000";
    } else {
      RvChecksum_MD5::Instance()->MakeBufferHex(bytes, static_cast<uint32_t>(content.size()), md5);
      RvChecksum_CRC::Instance()->MakeBufferHex(bytes, static_cast<uint32_t>(content.size()), crc);
    }
    // "client/数据/铁原.txt" becomes the code page 936 bytes of "client\数据\铁原.txt".
    std::string entryPath = platform::Utf8ToCp936(path);
    for (char& c : entryPath) {
      if (c == '/') c = '\\';
    }
    text += "File" + std::to_string(index++) + "=" + entryPath + "," + md5 + "," + crc + "," +
            std::to_string(content.size()) + ",0\r\n";
  }
  unsigned char key[kInfoKeySize];
  MakeInfoKey(key);
  std::string enciphered;
  // ASSERT_TRUE in a void function returns from it on failure, so no file is written if
  // enciphering fails.
  ASSERT_TRUE(EncipherInfoText(key, text, &enciphered));
  WriteFile(osPath, enciphered);
}

void ProcedureFixture::PublishList(const std::string& area, const std::string& prefix, const std::string& version,
                                   const std::map<std::string, std::string>& files) {
  // With area "GameVersion", prefix "Game_" and version "1.2", the files go to
  // GH/PCOB/GameVersion/Game_1.2/ and "1.2\r\n" goes to GH/PCOB/GameVersion/version.
  std::string areaDir = ServerRoot() + "/GH/PCOB/" + area;
  WriteFile(areaDir + "/version", version + "\r\n");
  std::string folder = areaDir + "/" + prefix + version;
  for (const auto& [path, content] : files) WriteFile(folder + "/" + path, content);
  WriteGameInfo(folder + "/GameInfo.ini", version, files);
}

void ProcedureFixture::PublishRelease(const std::string& version, const std::map<std::string, std::string>& files,
                                      const std::string& extraArgs) {
  // Stages the files under scratch releases/<version> and runs qmpublish with --init on that
  // folder, output discarded; a non-zero exit fails the test and prints the command.
  std::string source = m_scratch / ("releases/" + version);
  for (const auto& [path, content] : files) WriteFile(source + "/" + path, content);
  // Created after the writes so that an empty file map still leaves a source folder for qmpublish.
  fs::create_directories(source);
  std::string command = "'" + BinDir() + "/qmpublish' release '" + source + "' --init --version " + version + " --root '" +
                        ServerRoot() + "/GH/PCOB' " + extraArgs + " > /dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void ProcedureFixture::InstallReleaseByCopy(const std::string& version) {
  // overwrite_existing replaces files of the same path; other files already in the game root are
  // left in place.
  fs::copy(ServerRoot() + "/GH/PCOB/GameVersion/Game_" + version, Game(),
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Makes two passes. First, each regular file of the release is compared with the game file at the
// same relative path. Then game files missing from the release are reported, skipping paths that
// start with "Launcher", since the launcher folder lives inside the game root. An empty result
// means a match.
std::string ProcedureFixture::DiffAgainstRelease(const std::string& version) const {
  std::string release = ServerRoot() + "/GH/PCOB/GameVersion/Game_" + version;
  std::string diff;
  for (const auto& entry : fs::recursive_directory_iterator(release)) {
    if (!entry.is_regular_file()) continue;
    std::string relative = fs::relative(entry.path(), release).string();
    if (ReadFile(Game(relative)) != ReadFile(entry.path().string())) diff += "differs: " + relative + "\n";
  }
  for (const auto& entry : fs::recursive_directory_iterator(Game())) {
    std::string relative = fs::relative(entry.path(), Game()).string();
    if (relative.rfind("Launcher", 0) == 0 || !entry.is_regular_file()) continue;
    if (!fs::exists(release + "/" + relative)) diff += "extra: " + relative + "\n";
  }
  return diff;
}

bool ProcedureFixture::RunUntil(uint32_t final, uint32_t timeoutMs) {
  // Waits for both conditions, the result message and the worker's end, so a test continues only
  // once the worker is gone even if the result arrived first.
  return platform::RunMessageLoopUntil(
      [&] { return (final == 0 || m_window->Saw(final)) && !m_manager->WorkerAlive(); }, timeoutMs);
}

}  // namespace qmtest
