// The launcher's main window: a frameless window shaped from its artwork, with the status and
// progress labels, the bitmap progress bar, the start, close and side buttons, the QR-code
// picture and the tray icon. What it shows and does on every notification, command, timer
// tick and tray click is decided by LauncherController; this class only draws and forwards.
#pragma once

#include <QEventLoop>
#include <QPixmap>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>

#include "common/controls/WindowDrag.h"
#include "launcher/ui/LauncherBackend.h"
#include "launcher/ui/LauncherController.h"
#include "launcher/ui/LauncherView.h"
#include "platform/message_window.h"

class CProgressCtrlST;
class CxSkinButton;
class QLabel;
class QMenu;
class QSystemTrayIcon;
class QTimer;

class CQMLauncherDlg : public QWidget, public LauncherView {
  Q_OBJECT

 public:
  // Shows the box and returns its result; tests answer instead of a person.
  using BoxFunction = std::function<int(QWidget* parent, const std::u16string& title, const std::u16string& text,
                                        int layout)>;

  explicit CQMLauncherDlg(LauncherBackend& backend, QWidget* parent = nullptr);
  ~CQMLauncherDlg() override;

  void SetBoxFunction(BoxFunction box) { box_ = std::move(box); }
  // Creates the window's message window, binds the procedures to it and starts the self-patch.
  void InitDialog();
  // Shows the window and runs until it is closed (hiding it to the tray does not end it).
  void DoModal();
  bool Ended() const { return ended_; }

  platform::WindowHandle WindowHandle() const { return hwnd_; }
  LauncherController& Controller() { return controller_; }
  QLabel* Label(int labelId) const;
  CProgressCtrlST* ProgressBar() const { return progress_; }
  CxSkinButton* Button(int controlId) const;
  QSystemTrayIcon* TrayIcon() const { return tray_; }
  QMenu* TrayMenu() const { return trayMenu_; }
  bool TimerActive(uint32_t timerId) const;

  // LauncherView; callable from any thread (the game start acts from its own).
  void SetLabelText(int labelId, const std::u16string& text) override;
  void InvalidateLabel(int labelId) override;
  void SetProgressPos(int position) override;
  void EnableStartButton(bool enable) override;
  void StartTimer(uint32_t timerId, uint32_t periodMs) override;
  void StopTimer(uint32_t timerId) override;
  int ShowBox(const std::u16string& title, const std::u16string& text, int layout) override;
  void CloseWindow() override;
  void HideWindow() override;
  void ShowWindow() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void LayOutLabels();
  void SetUpButtons();
  void SetUpTrayIcon();
  CxSkinButton* AddButton(int controlId, const QPoint& position, int normal, int pressed, int hover, int disabled,
                          int mask);
  platform::LResult OnMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam);
  // Runs work on the window's thread (directly when already there).
  void OnUiThread(const std::function<void()>& work);

  LauncherController controller_;
  BoxFunction box_;
  QPixmap background_;
  WindowDrag drag_;
  std::map<int, QLabel*> labels_;
  std::map<int, CxSkinButton*> buttons_;
  CProgressCtrlST* progress_ = nullptr;
  QTimer* remainingTimer_ = nullptr;
  QSystemTrayIcon* tray_ = nullptr;
  QMenu* trayMenu_ = nullptr;
  platform::WindowHandle hwnd_ = 0;
  QEventLoop loop_;
  bool ended_ = false;
};
