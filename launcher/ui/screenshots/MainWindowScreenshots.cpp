// Writes PNG pictures of the launcher's main window in its main states, for review:
//   qm_main_window_screenshots [output folder]
// Runs on any Qt platform; QT_QPA_PLATFORM=offscreen needs no display.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>
#include <string>

#include "common/controls/CxSkinButton.h"
#include "common/controls/QMMsgBox.h"
#include "common/controls/ShowMessageBox.h"
#include "common/notifications/Notifications.h"
#include "launcher/ui/CQMLauncherDlg.h"
#include "launcher/ui/LauncherIds.h"
#include "platform/codepage.h"

namespace {

// Nothing runs behind the window: the pictures show only what the notifications make of it.
class IdleBackend : public LauncherBackend {
 public:
  // Every start reports success and no procedure is ever busy, so the window takes whatever path
  // follows a successful start.
  void ReportEvent(const char*, const std::u16string&, EventDelivery) override {}
  void InitProcedures(platform::WindowHandle) override {}
  bool StartSelfPatch() override { return true; }
  bool StartGamePatch(const std::string&) override { return true; }
  bool StartGameRepair(const std::string&) override { return true; }
  bool StartGameInstall(const std::string&) override { return true; }
  bool ProcedureBusy() override { return false; }
  bool StartProgram(const std::string&, const std::string&, int*) override { return true; }
  void RunProgramAndWait(const std::string&, const std::string&, uint32_t) override {}
  void OpenPage(const std::string&) override {}
};

class Scene {
 public:
  // m_backend is declared before m_window, so it is constructed before the window takes a
  // reference to it.
  Scene() : m_window(m_backend) {
    // Every box the window asks for is answered with cancel at once, so setup and the
    // notifications never wait on a modal box.
    m_window.SetBoxFunction([](QWidget*, const std::u16string&, const std::u16string&, int) { return kBoxCancel; });
    m_window.InitDialog();
  }
  // Sent synchronously, so pointers to locals passed in a parameter stay valid until the window
  // has handled the message.
  void Send(uint32_t message, platform::WParam wParam = 0, platform::LParam lParam = 0) {
    platform::SendMessage(m_window.WindowHandle(), message, wParam, lParam);
  }
  void SendText(uint32_t message, const std::string& utf8) {
    // Converted to code page 936 before sending; the buffer lives only until Send returns.
    std::string text = platform::Utf8ToCp936(utf8);
    Send(message, reinterpret_cast<platform::WParam>(text.c_str()), 0);
  }
  void SendTextL(uint32_t message, const std::string& text, platform::WParam wParam = 0) {
    // Here the text goes in lParam, and wParam carries an optional number beside it.
    Send(message, wParam, reinterpret_cast<platform::LParam>(text.c_str()));
  }
  void SendBytes(uint32_t message, double bytes) {
    char text[64];
    // Written with "%lf", the same format ParseByteText reads back.
    std::snprintf(text, sizeof text, "%lf", bytes);
    SendTextL(message, text);
  }
  // The count is passed as a pointer to the local parameter, which stays valid because the send is
  // synchronous.
  void SendCount(uint32_t message, int32_t count) { Send(message, 0, reinterpret_cast<platform::LParam>(&count)); }
  CQMLauncherDlg& Window() { return m_window; }

  // The window as the screen shows it: the artwork's white parts are cut away.
  QImage Picture() {
    // Showing the window and processing events lets it lay out and set its mask before it is
    // rendered.
    m_window.show();
    QApplication::processEvents();
    QImage image(m_window.size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // Pixels outside the mask stay transparent; with no mask the whole window is drawn.
    if (!m_window.mask().isEmpty()) painter.setClipRegion(m_window.mask());
    m_window.render(&painter);
    return image;
  }

 private:
  IdleBackend m_backend;
  CQMLauncherDlg m_window;
};

// Draws a message box centred over the window picture.
void AddBox(QImage& picture, const QString& title, const QString& text, int layout) {
  // The box has no parent, so it is rendered on its own and then pasted onto the picture.
  QMMsgBox box(nullptr, layout);
  box.SetTitle(title);
  box.SetMessage(text);
  box.show();
  QApplication::processEvents();
  QImage boxImage(box.size(), QImage::Format_ARGB32);
  boxImage.fill(Qt::transparent);
  {
    QPainter painter(&boxImage);
    if (!box.mask().isEmpty()) painter.setClipRegion(box.mask());
    box.render(&painter);
  }
  QPainter painter(&picture);
  // Centred: a 900-pixel-wide picture and a 400-pixel-wide box put the box at x = 250.
  painter.drawImage((picture.width() - boxImage.width()) / 2, (picture.height() - boxImage.height()) / 2, boxImage);
  box.hide();
}

bool Save(const QImage& image, const QString& folder, const char* name) {
  QString path = folder + "/" + name + ".png";
  bool ok = image.save(path);
  // Each file is reported on standard output, whether or not it was written.
  std::printf("%s %s\n", ok ? "wrote" : "could not write", path.toLocal8Bit().constData());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  InstallMessageBoxHandler();
  // Without an argument the pictures go to "screenshots" under the working directory.
  QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString("screenshots");
  // Creates any missing parent folders as well; if this fails, the saves below report it.
  QDir().mkpath(folder);
  // Accumulated with &=, so any failed save makes the program exit with 1 after the rest have
  // still been tried.
  bool ok = true;

  {  // The self-patch checks for a new launcher.
    // Each state gets a fresh scene, so counters and labels from one picture never carry into the
    // next.
    Scene scene;
    scene.Send(NM_LAUNCHER_SELF_PATCH_START);
    ok &= Save(scene.Picture(), folder, "main-window-1-checking");
  }
  {  // The package install downloads.
    Scene scene;
    scene.Send(NM_GAME_INSTALL_START);
    scene.SendText(NM_VERSION_NEW, "1.2.0.3");
    scene.SendText(NM_VERSION_CURRENT, "");
    scene.SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 13207024435.0);
    // The package count travels in lParam: 6 packages.
    scene.Send(NM_GAME_INSTALL_PACKAGE_COUNT, 0, 6);
    scene.Send(NM_GAME_INSTALL_DOWNLOAD_BEGIN);
    // wParam 5452595 is 5.2 × 1048576 truncated, matching the "5.2M" text.
    scene.SendTextL(NM_DOWNLOAD_SPEED, "5.2M", 5452595);
    // The values exceed INT32_MAX, so they are written as unsigned literals.
    scene.Send(NM_DOWNLOAD_PROGRESS, 2201170739u, 2201170739u);
    scene.SendBytes(NM_GAME_INSTALL_DOWNLOADED_SIZE, 4402341478.0);
    scene.Send(NM_GAME_INSTALL_PACKAGE_DONE, 0, 2);
    scene.Send(NM_DOWNLOAD_PROGRESS, 734003200, 2201170739u);
    // Calls the remaining-time handler directly instead of waiting one second for the timer.
    scene.Window().Controller().OnTimer(IDT_REMAINING_TIME);
    ok &= Save(scene.Picture(), folder, "main-window-2-install-download");
  }
  {  // A patch step is applied.
    Scene scene;
    scene.Send(NM_GAME_PATCH_START);
    scene.SendText(NM_VERSION_NEW, "1.2.0.4");
    scene.SendText(NM_VERSION_CURRENT, "1.2.0.3");
    scene.Send(NM_GAME_PATCH_DOWNLOAD_START);
    scene.Send(NM_PATCH_UPDATE_START);
    // The file total travels by pointer, through SendCount.
    scene.SendCount(NM_PATCH_FILE_TOTAL, 43);
    scene.Send(NM_PATCH_UNZIP);
    scene.Send(NM_PATCH_ANALYSE);
    // The file index is passed by value in lParam, unlike the total above.
    scene.Send(NM_PATCH_FILE_INDEX, 0, 17);
    ok &= Save(scene.Picture(), folder, "main-window-3-patching");
  }
  {  // A game repair goes through the file list.
    Scene scene;
    scene.Send(NM_GAME_REPAIR_START);
    scene.SendText(NM_VERSION_NEW, "1.2.0.4");
    scene.SendText(NM_VERSION_CURRENT, "1.2.0.3");
    // The repair's file count is passed by value in wParam.
    scene.Send(NM_REPAIR_FILE_COUNT, 120);
    scene.SendText(NM_REPAIR_FILE_NAME, "..\\client\\Gearhollow_Data\\level12.assets");
    // Step 3 in wParam and file index 45 in lParam.
    scene.Send(NM_REPAIR_FILE_STEP, 3, 45);
    scene.SendTextL(NM_DOWNLOAD_SPEED, "812.4K", 831898);
    ok &= Save(scene.Picture(), folder, "main-window-4-repairing");
  }
  {  // Ready to play, then with the QR code and with the close question.
    Scene scene;
    scene.SendText(NM_VERSION_NEW, "1.2.0.4");
    scene.SendText(NM_VERSION_CURRENT, "1.2.0.4");
    scene.Send(NM_GAME_PATCH_NONEED);
    ok &= Save(scene.Picture(), folder, "main-window-5-ready");
    // The QR picture is shown directly instead of by hovering over the messenger button.
    scene.Window().Button(IDC_QR_PICTURE)->show();
    ok &= Save(scene.Picture(), folder, "main-window-6-qr-code");
    scene.Window().Button(IDC_QR_PICTURE)->hide();
    // Captured after the QR picture is hidden again, so the close box sits over the plain ready
    // state.
    QImage withBox = scene.Picture();
    AddBox(withBox, QString::fromUtf8("提示"), QString::fromUtf8("\r\n是否确认退出?"), QMMsgBox::kLayoutStandard);
    ok &= Save(withBox, folder, "main-window-7-close-ready");
  }
  {  // Closing while a download runs: exit or minimise to the tray.
    Scene scene;
    // No download-begin notification is sent here, so the remaining-time timer plays no part in
    // this picture.
    scene.Send(NM_GAME_INSTALL_START);
    scene.SendBytes(NM_GAME_INSTALL_TOTAL_SIZE, 13207024435.0);
    scene.SendBytes(NM_GAME_INSTALL_DOWNLOADED_SIZE, 1320702443.0);
    QImage withBox = scene.Picture();
    AddBox(withBox, QString::fromUtf8("提示"), QString::fromUtf8("\r\n直接退出会中断游戏资源下载，是否确认退出?"),
           QMMsgBox::kLayoutExit);
    ok &= Save(withBox, folder, "main-window-8-close-busy");
  }
  // Exit code 0 only when every picture was saved.
  return ok ? 0 : 1;
}
