/*
 * Builds the installer window from skinned buttons, text labels and a progress bar, all kept by id
 * in m_controls, and switches between the choice view and the installing view by showing and
 * hiding them. Clicks on buttons and link labels arrive in OnCommand, which minimises, closes,
 * opens the agreement pages, picks a folder or starts the installation. The install root exists
 * only as the text of the kIdRoot label: ShowInstallRoot writes it and InstallRoot reads it back.
 * The InstallerWindow methods are called from the installation worker and do their work on the UI
 * thread through RunOnUiThread, waiting for it to finish.
 */
#include "installer/CQMDownloadDlg.h"

#include <QFileDialog>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <thread>

#include "build_config.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CProgressCtrlST.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/QtMessagePump.h"
#include "common/controls/UiFont.h"
#include "installer/CQMMsgBox.h"
#include "installer/ClickableLabel.h"
#include "installer/DiskSizeText.h"
#include "installer/InstallRoot.h"
#include "installer/InstallSteps.h"
#include "platform/codepage.h"
#include "platform/path.h"
#include "platform/shell.h"

namespace {

const QColor kLinkColour(186, 38, 41);
const QColor kLabelColour(197, 194, 188);

QString Wide(const std::string& cp936) {
  return QString::fromStdU16String(platform::Cp936ToUtf16(cp936));
}

QString PickFolder(QWidget* owner) {
  return QFileDialog::getExistingDirectory(owner, QStringLiteral("选择一个游戏根目录"));
}

}  // namespace

CQMDownloadDlg::CQMDownloadDlg(const CarriedResources* resources, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::FramelessWindowHint),
      m_resources(resources),
      m_drag(this),
      m_folderPicker(PickFolder) {
  setWindowTitle(QStringLiteral("QMDownloader"));
  setWindowIcon(LoadAppIcon());
  m_background = LoadBitmap(BitmapSet::Installer, kChoiceBackground);
  // Without the background picture the window stays 1280 x 720; otherwise it takes the picture's
  // size.
  setFixedSize(m_background.isNull() ? QSize(1280, 720) : m_background.size());

  AddButton(kIdMinimise, 1145, 0, 135, 136, 135, 135, 134);
  AddButton(kIdClose, 1210, 0, 132, 133, 132, 132, 131);
  AddButton(kIdInstall, 537, 461, 139, 140, 139, 139, 138);
  // Only this button is checkable, and StartInstallation reads its checked state as the user's
  // consent.
  AddButton(kIdAgree, 495, 560, 142, 143, 142, 142, 141)->setCheckable(true);
  AddLabel(kIdAgreedLabel, QRect(525, 560, 50, 17), QStringLiteral("已同意"), 17, 600, false);
  AddLabel(kIdUserAgreement, QRect(575, 560, 70, 17), QStringLiteral("用户协议"), 17, 600, true);
  AddLabel(kIdAndLabel, QRect(640, 560, 17, 17), QStringLiteral("和"), 17, 600, false);
  AddLabel(kIdPrivacy, QRect(660, 560, 80, 17), QStringLiteral("隐私协议"), 17, 600, true);
  AddLabel(kIdRootCaption, QRect(420, 620, 71, 17), QStringLiteral("安装地址"), 20, 600, false);
  AddLabel(kIdRequiredSpace, QRect(500, 622, 130, 15), QStringLiteral("需要硬盘空间:20GB "), 15, 500, false);
  AddLabel(kIdFreeSpace, QRect(650, 622, 200, 15), QStringLiteral("所剩硬盘空间:"), 15, 500, false);
  // Starts empty; ShowInstallRoot fills it with the default root at the end of the constructor.
  AddLabel(kIdRoot, QRect(430, 655, 400, 17), QString(), 17, 600, false);
  AddButton(kIdChooseRoot, 744, 650, 145, 146, 145, 145, 144);
  AddLabel(kIdInstallingLabel, QRect(58, 589, 100, 25), QStringLiteral("正在安裝"), 25, 600, false);

  auto* progress = new CProgressCtrlST(this);
  progress->setGeometry(58, 633, 1165, 10);
  progress->SetBackgroundColour(Qt::black);
  progress->SetBitmap(LoadBitmap(BitmapSet::Installer, 157));
  progress->SetRange(0, 100);
  // The bar is registered by hand because it is not made by AddButton or AddLabel; its 0 to 100
  // range matches the values the worker passes to SetProgress.
  m_controls[kIdProgress] = progress;

  // Both calls index m_controls with operator[], so every control they touch must already be added
  // above.
  ShowInstallRoot(kDefaultInstallRoot);
  ApplyInstallingMode(false);
}

// Loads the five pictures by their numbers from the installer bitmap set, places the button at (x,
// y) and routes its Command signal to OnCommand.
CxSkinButton* CQMDownloadDlg::AddButton(int id, int x, int y, int normal, int pressed, int hover, int disabled,
                                        int mask) {
  auto* button = new CxSkinButton(this, id);
  button->SetPictures(LoadBitmap(BitmapSet::Installer, normal), LoadBitmap(BitmapSet::Installer, pressed),
                      LoadBitmap(BitmapSet::Installer, hover), LoadBitmap(BitmapSet::Installer, disabled),
                      LoadBitmapImage(BitmapSet::Installer, mask));
  button->move(x, y);
  button->setFocusPolicy(Qt::NoFocus);
  connect(button, &CxSkinButton::Command, this, &CQMDownloadDlg::OnCommand);
  m_controls[id] = button;
  return button;
}

// Only link labels are ClickableLabel and send commands; plain labels just show text. Both kinds
// get a translucent background so the window picture shows through behind them.
QLabel* CQMDownloadDlg::AddLabel(int id, const QRect& geometry, const QString& text, int fontHeight, int fontWeight,
                                 bool link) {
  QLabel* label;
  if (link) {
    auto* clickable = new ClickableLabel(id, this);
    connect(clickable, &ClickableLabel::Command, this, &CQMDownloadDlg::OnCommand);
    label = clickable;
  } else {
    label = new QLabel(this);
  }
  label->setGeometry(geometry);
  label->setText(text);
  label->setFont(MakeDefaultFaceFont(fontHeight, fontWeight));  // the face is left to the system
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->setAutoFillBackground(false);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, link ? kLinkColour : kLabelColour);
  label->setPalette(palette);
  m_controls[id] = label;
  return label;
}

// Uses find, so an unknown id gives null without inserting an entry, unlike the operator[] lookups
// elsewhere.
QWidget* CQMDownloadDlg::Control(int id) const {
  auto it = m_controls.find(id);
  return it == m_controls.end() ? nullptr : it->second;
}

// Each choice-view control is shown exactly when not installing, and the installing label and bar
// the other way round; a background that fails to load keeps the previous one.
void CQMDownloadDlg::ApplyInstallingMode(bool installing) {
  m_installing = installing;
  for (int id : {kIdInstall, kIdAgree, kIdChooseRoot, kIdUserAgreement, kIdAgreedLabel, kIdPrivacy, kIdAndLabel,
                 kIdRootCaption, kIdRequiredSpace, kIdFreeSpace, kIdRoot}) {
    m_controls[id]->setVisible(!installing);
  }
  m_controls[kIdInstallingLabel]->setVisible(installing);
  m_controls[kIdProgress]->setVisible(installing);
  QPixmap picture = LoadBitmap(BitmapSet::Installer, installing ? kInstallingBackground : kChoiceBackground);
  if (!picture.isNull()) m_background = picture;
  update();
}

// Sets the root label and queries the free space again for that root, so "D:\\Gearhollow" asks
// about drive D:; a failed query leaves nothing after the caption.
void CQMDownloadDlg::ShowInstallRoot(const std::string& root) {
  static_cast<QLabel*>(m_controls[kIdRoot])->setText(Wide(root));
  static_cast<QLabel*>(m_controls[kIdFreeSpace])->setText(QStringLiteral("所剩硬盘空间:") + Wide(FreeSpaceText(root)));
  update();
}

// The lambda captures by reference, which holds only because RunOnUiThread waits for it to finish
// before this returns.
void CQMDownloadDlg::SetInstallingMode(bool installing) {
  RunOnUiThread([&] {
    ApplyInstallingMode(installing);
    return 0;
  });
}

// The result is the kIdRoot label's text converted back to code page 936, so the worker installs
// into whatever the label shows at that moment.
std::string CQMDownloadDlg::InstallRoot() {
  std::string root;
  RunOnUiThread([&] {
    root = platform::Utf16ToCp936(static_cast<QLabel*>(m_controls[kIdRoot])->text().toStdU16String());
    return 0;
  });
  return root;
}

void CQMDownloadDlg::SetProgress(int position) {
  RunOnUiThread([&] {
    static_cast<CProgressCtrlST*>(m_controls[kIdProgress])->SetPos(position);
    m_controls[kIdProgress]->update();
    return 0;
  });
}

// Ending the modal loop returns from exec() in CQMDownloadApp::Run, which then ends the whole
// process.
void CQMDownloadDlg::EndInstaller() {
  RunOnUiThread([&] {
    done(QDialog::Rejected);
    return 0;
  });
}

// Ids come from skin buttons and link labels, and any other id is ignored. Close rejects the
// dialog, which also ends the program.
void CQMDownloadDlg::OnCommand(int id) {
  switch (id) {
    case kIdMinimise:
      showMinimized();
      break;
    case kIdClose:
      reject();
      break;
    case kIdUserAgreement:
      platform::OpenWithDefaultHandler(QM_USER_AGREEMENT_URL);
      break;
    case kIdPrivacy:
      platform::OpenWithDefaultHandler(QM_PRIVACY_URL);
      break;
    case kIdChooseRoot:
      ChooseInstallRoot();
      break;
    case kIdInstall:
      StartInstallation();
      break;
    default:
      break;
  }
}

void CQMDownloadDlg::ChooseInstallRoot() {
  // An empty result means the chooser was cancelled, and the root already shown stays.
  const QString picked = m_folderPicker(this);
  if (picked.isEmpty()) return;
  const std::string utf8 = picked.toStdString();
  const std::string folder = platform::SystemPath(utf8);
  if (platform::Cp936ToUtf8(folder) != utf8) {
    // The system's paths are code page 936 texts; a name outside it would install elsewhere.
    CQMMsgBox::Show(QStringLiteral("所选文件夹的路径含有不支持的字符，请另选一个文件夹"), QStringLiteral("提示"), this);
    return;
  }
  // The shown root becomes the picked folder with the install folder name appended, and its free
  // space is queried again.
  ShowInstallRoot(JoinInstallRoot(folder));
}

void CQMDownloadDlg::StartInstallation() {
  auto* agree = static_cast<CxSkinButton*>(m_controls[kIdAgree]);
  if (!agree->isChecked()) {
    // The reminder only ticks the box; the user presses install again.
    if (CQMMsgBox::Show(QStringLiteral("请同意用户协议和隐私协议"), QStringLiteral("提示"), this) == 1) {
      agree->setChecked(true);
    }
    return;
  }
  // Both are disabled before the worker starts, so a second press cannot start another worker
  // before the view switches.
  m_controls[kIdChooseRoot]->setEnabled(false);
  m_controls[kIdInstall]->setEnabled(false);
  // Tests can supply their own starter; otherwise the real worker thread is started.
  if (m_installStarter) {
    m_installStarter();
  } else {
    StartInstallThread();
  }
}

void CQMDownloadDlg::StartInstallThread() {
  // The worker may outlive the dialog only while the process ends (closing ends the process).
  std::thread([steps = InstallSteps::Default(this, m_resources)] { InstallThread(steps); }).detach();
}

// Draws only the background; the child controls paint themselves on top of it.
void CQMDownloadDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, m_background);
}

// The drag helper sees each mouse event first, and QDialog's own handling runs only for events it
// does not take.
void CQMDownloadDlg::mousePressEvent(QMouseEvent* event) {
  if (!m_drag.Press(event)) QDialog::mousePressEvent(event);
}

void CQMDownloadDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!m_drag.Move(event)) QDialog::mouseMoveEvent(event);
}

void CQMDownloadDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_drag.Release(event)) QDialog::mouseReleaseEvent(event);
}
