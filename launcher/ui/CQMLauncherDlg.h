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
  using BoxFunction =
      std::function<int(QWidget* parent, const std::u16string& title, const std::u16string& text, int layout)>;

  explicit CQMLauncherDlg(LauncherBackend& backend, QWidget* parent = nullptr);
  ~CQMLauncherDlg() override;

  void SetBoxFunction(BoxFunction box) { m_box = std::move(box); }
  // Creates the window's message window, binds the procedures to it and starts the self-patch.
  void InitDialog();
  // Shows the window and runs until it is closed (hiding it to the tray does not end it).
  void DoModal();
  bool Ended() const { return m_ended; }

  platform::WindowHandle WindowHandle() const { return m_hwnd; }
  LauncherController& Controller() { return m_controller; }
  QLabel* Label(int labelId) const;
  CProgressCtrlST* ProgressBar() const { return m_progress; }
  CxSkinButton* Button(int controlId) const;
  QSystemTrayIcon* TrayIcon() const { return m_tray; }
  QMenu* TrayMenu() const { return m_trayMenu; }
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

  LauncherController m_controller;
  BoxFunction m_box;
  QPixmap m_background;
  WindowDrag m_drag;
  std::map<int, QLabel*> m_labels;
  std::map<int, CxSkinButton*> m_buttons;
  CProgressCtrlST* m_progress = nullptr;
  QTimer* m_remainingTimer = nullptr;
  QSystemTrayIcon* m_tray = nullptr;
  QMenu* m_trayMenu = nullptr;
  platform::WindowHandle m_hwnd = 0;
  QEventLoop m_loop;
  bool m_ended = false;
};
