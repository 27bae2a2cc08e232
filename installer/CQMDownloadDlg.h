// The installer's one window: a borderless 1280 x 720 picture with the agreement tick box and
// links, the install root with its folder chooser, the required and free disk space and the
// install button (choice view), and the progress of the installation (installing view).
#pragma once

#include <QDialog>
#include <QPixmap>
#include <functional>
#include <map>

#include "common/controls/WindowDrag.h"
#include "installer/InstallerWindow.h"

class CarriedResources;
class CProgressCtrlST;
class CxSkinButton;
class QLabel;

class CQMDownloadDlg : public QDialog, public InstallerWindow {
  Q_OBJECT

 public:
  enum ControlId {
    kIdMinimise = 1000,
    kIdClose = 1001,
    kIdInstall = 1002,
    kIdAgree = 1003,
    kIdUserAgreement = 1004,
    kIdAgreedLabel = 1005,
    kIdPrivacy = 1006,
    kIdAndLabel = 1007,
    kIdRootCaption = 1008,
    kIdRequiredSpace = 1009,
    kIdFreeSpace = 1010,
    kIdRoot = 1012,
    kIdChooseRoot = 1013,
    kIdProgress = 1017,
    kIdInstallingLabel = 1018
  };
  enum Background { kChoiceBackground = 129, kInstallingBackground = 158 };

  // The resources must outlive the dialog (the installation reads them on its worker).
  explicit CQMDownloadDlg(const CarriedResources* resources, QWidget* parent = nullptr);

  // InstallerWindow, callable from any thread (each call waits for the UI thread).
  void SetInstallingMode(bool installing) override;
  std::string InstallRoot() override;
  void SetProgress(int position) override;
  void EndInstaller() override;

  // The control with this id (a CxSkinButton, QLabel or CProgressCtrlST), or null.
  QWidget* Control(int id) const;
  bool IsInstallingView() const { return m_installing; }
  // Replaces the folder browser (tests): returns the picked folder's path, empty when cancelled.
  void SetFolderPicker(std::function<QString(QWidget*)> picker) { m_folderPicker = std::move(picker); }
  // Replaces the start of the installation worker (tests).
  void SetInstallStarter(std::function<void()> starter) { m_installStarter = std::move(starter); }

 public slots:
  void OnCommand(int id);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  CxSkinButton* AddButton(int id, int x, int y, int normal, int pressed, int hover, int disabled, int mask);
  QLabel* AddLabel(int id, const QRect& geometry, const QString& text, int fontHeight, int fontWeight, bool link);
  void ApplyInstallingMode(bool installing);
  void ShowInstallRoot(const std::string& root);
  void ChooseInstallRoot();
  void StartInstallation();
  void StartInstallThread();

  const CarriedResources* m_resources;
  std::map<int, QWidget*> m_controls;
  QPixmap m_background;
  bool m_installing = false;
  WindowDrag m_drag;
  std::function<QString(QWidget*)> m_folderPicker;
  std::function<void()> m_installStarter;
};
