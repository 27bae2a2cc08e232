/*
 * Builds the launcher window's widgets from the launcher bitmap set and fixed pixel places, and
 * passes every button command, timer tick, tray click and message-window notification to
 * m_controller, which drives the window back through the LauncherView methods. Those view methods
 * may be called from other threads, so each runs its work on the window's thread through
 * OnUiThread. DoModal runs a local event loop until CloseWindow sets m_ended, hides the window and
 * leaves that loop; after that, notifications and ShowWindow are ignored and close requests pass
 * through. InitDialog must follow construction, since it creates the message window the controller
 * is bound to.
 */
#include "launcher/ui/CQMLauncherDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSystemTrayIcon>
#include <QThread>
#include <QTimer>
#include <algorithm>

#include "common/controls/BitmapRegion.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CProgressCtrlST.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/QtMessagePump.h"
#include "common/controls/ShowMessageBox.h"
#include "common/controls/UiFont.h"
#include "launcher/ui/LauncherIds.h"

namespace {

constexpr int kBackgroundBitmap = 130;
constexpr int kProgressFillBitmap = 131;
const QColor kLabelColour(214, 210, 204);
constexpr int kLabelFontHeight = 18;

struct LabelPlace {
  int id;
  QRect rect;
};
// Each label's id and its place in window pixels; SetLabelText looks up a label's width here again
// when its text changes.
const LabelPlace kLabelPlaces[] = {
    {IDC_CURRENT_VERSION_CAPTION, {33, 633, 70, 20}},
    {IDC_CURRENT_VERSION, {110, 633, 170, 20}},
    {IDC_NEW_VERSION_CAPTION, {430, 633, 70, 20}},
    {IDC_NEW_VERSION, {500, 633, 70, 20}},
    {IDC_COUNTER_CAPTION, {33, 660, 90, 20}},
    {IDC_COUNTER, {110, 660, 170, 20}},
    {IDC_SPEED_CAPTION, {430, 660, 70, 20}},
    {IDC_SPEED, {500, 660, 70, 20}},
    {IDC_STATUS, {33, 580, 180, 20}},
    {IDC_PROGRESS_CAPTION, {430, 580, 70, 20}},
    {IDC_PROGRESS_TEXT, {500, 580, 150, 20}},
};

QString ToQString(const std::u16string& text) {
  return QString::fromStdU16String(text);
}

}  // namespace

CQMLauncherDlg::CQMLauncherDlg(LauncherBackend& backend, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint), m_controller(*this, backend), m_drag(this) {
  setWindowTitle("QMLauncher");
  setWindowIcon(LoadAppIcon());
  // Closing does not delete the window, so closeEvent can accept a close while the owner still
  // holds a valid object.
  setAttribute(Qt::WA_DeleteOnClose, false);
  SetUpTrayIcon();

  m_background = LoadBitmap(BitmapSet::Launcher, kBackgroundBitmap);
  // Without the artwork the window keeps its rectangular shape and paints nothing behind its
  // widgets.
  if (!m_background.isNull()) ApplyBitmapShape(this, m_background);

  LayOutLabels();
  m_progress = new CProgressCtrlST(this);
  m_progress->setObjectName("progress1002");
  m_progress->setGeometry(33, 605, 842, 15);
  m_progress->SetBitmap(BitmapSet::Launcher, kProgressFillBitmap);
  // The bar's minimum is 1, not 0, and it starts there.
  m_progress->SetRange(1, 100);
  m_progress->SetPos(1);
  SetUpButtons();

  m_remainingTimer = new QTimer(this);
  m_remainingTimer->setInterval(static_cast<int>(kRemainingTimePeriodMs));
  // Every tick reaches the controller as IDT_REMAINING_TIME, the only timer this window has.
  connect(m_remainingTimer, &QTimer::timeout, this, [this] { m_controller.OnTimer(IDT_REMAINING_TIME); });
}

CQMLauncherDlg::~CQMLauncherDlg() {
  // Undoes InitDialog in reverse order: the box owner registration is removed before the message
  // window it names is destroyed.
  if (m_hwnd) {
    RegisterMessageBoxOwner(m_hwnd, nullptr);
    platform::DestroyMessageWindow(m_hwnd);
  }
  // A game start still on its way may wait for this thread: keep serving it until it ends.
  while (m_controller.Starter().Starting() && !m_controller.Starter().Finished()) {
    platform::ProcessPendingMessages();
    QThread::msleep(5);
  }
  m_controller.Starter().WaitForStartThread();
  if (m_tray) m_tray->hide();
}

void CQMLauncherDlg::LayOutLabels() {
  QFont font = MakeUiFont(kLabelFontHeight, 400);
  QPalette palette;
  palette.setColor(QPalette::WindowText, kLabelColour);
  for (const LabelPlace& place : kLabelPlaces) {
    auto* label = new QLabel(this);
    label->setObjectName(QString("label%1").arg(place.id));
    label->setGeometry(place.rect);
    label->setFont(font);
    label->setPalette(palette);
    label->setAutoFillBackground(false);  // the artwork shows through
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text, so label texts are never read as rich-text markup.
    label->setTextFormat(Qt::PlainText);
    m_labels[place.id] = label;
  }
}

CxSkinButton* CQMLauncherDlg::AddButton(int controlId, const QPoint& position, int normal, int pressed, int hover,
                                        int disabled, int mask) {
  auto* button = new CxSkinButton(this, controlId);
  button->setObjectName(QString("button%1").arg(controlId));
  button->SetPictures(BitmapSet::Launcher, normal, pressed, hover, disabled, mask);
  button->move(position);
  button->show();
  m_buttons[controlId] = button;
  // The button's control id goes through CommandIdOf before it reaches the controller as a
  // command.
  connect(button, &CxSkinButton::Command, this, [this](int id) { m_controller.OnCommand(CommandIdOf(id)); });
  return button;
}

void CQMLauncherDlg::SetUpButtons() {
  // Pictures come in the order normal, pressed, hover, disabled, mask; the start button uses its
  // pressed picture for hover and starts disabled until the controller enables it.
  AddButton(IDC_START_BUTTON, {985, 574}, 145, 146, 146, 143, 144)->setEnabled(false);
  AddButton(IDC_CLOSE_BUTTON, {1210, 0}, 148, 149, 148, 148, 147);
  AddButton(IDC_SIDE_STORE, {1216, 120}, 154, 155, 154, 154, 153);
  AddButton(IDC_SIDE_CLEAR_CACHE, {1216, 270}, 160, 161, 160, 160, 159);
  CxSkinButton* messenger = AddButton(IDC_SIDE_MESSENGER, {1216, 170}, 157, 158, 157, 157, 156);
  CxSkinButton* qr = AddButton(IDC_QR_PICTURE, {990, 165}, 190, 191, 190, 190, 189);
  AddButton(IDC_SIDE_REPAIR, {1216, 70}, 163, 164, 163, 163, 162);
  AddButton(IDC_SIDE_COMMUNITY, {1216, 220}, 166, 167, 166, 166, 165);
  qr->hide();
  // The QR picture lets mouse events through to whatever lies under it.
  qr->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The QR code is shown while the mouse is over the messenger button.
  connect(messenger, &CxSkinButton::HoverEntered, qr, &QWidget::show);
  connect(messenger, &CxSkinButton::HoverLeft, qr, &QWidget::hide);
}

void CQMLauncherDlg::SetUpTrayIcon() {
  m_tray = new QSystemTrayIcon(LoadAppIcon(), this);
  m_tray->setToolTip("QMLaunhcer");
  m_trayMenu = new QMenu(this);
  // The first menu item shows the window again; the second quits through the close button's
  // command, with its questions.
  connect(m_trayMenu->addAction(QString::fromUtf8("显示")), &QAction::triggered, this, [this] { ShowWindow(); });
  connect(m_trayMenu->addAction(QString::fromUtf8("退出")), &QAction::triggered, this,
          [this] { m_controller.OnCommand(IDC_CLOSE_BUTTON); });
  m_tray->setContextMenu(m_trayMenu);
  connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
    // Only a plain click is forwarded, as WM_TRAY_NOTIFY with kTrayLeftButtonDown through
    // OnMessage, so it too is dropped once the window has ended.
    if (reason == QSystemTrayIcon::Trigger) OnMessage(WM_TRAY_NOTIFY, 0, kTrayLeftButtonDown);
  });
  m_tray->show();
}

void CQMLauncherDlg::InitDialog() {
  // The callback routes every message of the platform message window into OnMessage.
  m_hwnd = platform::CreateMessageWindow("QMLauncherDlg",
                                         [this](uint32_t message, platform::WParam wParam, platform::LParam lParam) {
                                           return OnMessage(message, wParam, lParam);
                                         });
  RegisterMessageBoxOwner(m_hwnd, this);
  m_controller.OnInitDialog(m_hwnd);
}

platform::LResult CQMLauncherDlg::OnMessage(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  // Once the window has closed, a worker's late notifications start nothing more.
  if (m_ended) return 0;
  if (message == WM_TRAY_NOTIFY) {
    // For tray notifications the event code travels in lParam; wParam is not used.
    m_controller.OnTrayNotify(static_cast<uint32_t>(lParam));
    return 0;
  }
  // All other messages reach the controller with their parameters unchanged; the result is always
  // 0.
  m_controller.OnNotification(message, wParam, lParam);
  return 0;
}

void CQMLauncherDlg::DoModal() {
  // A window closed before DoModal is not shown again, and DoModal returns at once.
  if (m_ended) return;
  show();
  // Runs until CloseWindow calls m_loop.exit; hiding the window does not leave the loop.
  m_loop.exec();
}

void CQMLauncherDlg::OnUiThread(const std::function<void()>& work) {
  if (QThread::currentThread() == thread()) {
    work();
    return;
  }
  // The callers' lambdas capture their arguments by reference, and ShowBox reads its result after
  // this call, which holds only while RunOnUiThread has run the work by the time it returns.
  RunOnUiThread([&] {
    work();
    return 0;
  });
}

QLabel* CQMLauncherDlg::Label(int labelId) const {
  auto it = m_labels.find(labelId);
  return it == m_labels.end() ? nullptr : it->second;
}

CxSkinButton* CQMLauncherDlg::Button(int controlId) const {
  auto it = m_buttons.find(controlId);
  return it == m_buttons.end() ? nullptr : it->second;
}

bool CQMLauncherDlg::TimerActive(uint32_t timerId) const {
  // Only the remaining-time timer is known; any other id reads as inactive.
  return timerId == IDT_REMAINING_TIME && m_remainingTimer->isActive();
}

void CQMLauncherDlg::SetLabelText(int labelId, const std::u16string& text) {
  OnUiThread([&] {
    QLabel* label = Label(labelId);
    if (!label) return;
    label->setText(ToQString(text));
    // A text longer than its place runs on to the right instead of being cut off.
    for (const LabelPlace& place : kLabelPlaces) {
      if (place.id == labelId)
        label->resize(std::max(place.rect.width(), label->sizeHint().width()), place.rect.height());
    }
  });
}

void CQMLauncherDlg::InvalidateLabel(int labelId) {
  OnUiThread([&] {
    // Repaints the window area under the label, so the artwork behind the transparent label is
    // redrawn as well.
    if (QLabel* label = Label(labelId)) update(label->geometry());
  });
}

void CQMLauncherDlg::SetProgressPos(int position) {
  OnUiThread([&] { m_progress->SetPos(position); });
}

void CQMLauncherDlg::EnableStartButton(bool enable) {
  // SetUpButtons always adds the start button, so the lookup finds it once construction is done.
  OnUiThread([&] { Button(IDC_START_BUTTON)->setEnabled(enable); });
}

void CQMLauncherDlg::StartTimer(uint32_t timerId, uint32_t periodMs) {
  OnUiThread([&] {
    // Other timer ids are ignored; the period given replaces the one set in the constructor.
    if (timerId != IDT_REMAINING_TIME) return;
    m_remainingTimer->setInterval(static_cast<int>(periodMs));
    m_remainingTimer->start();
  });
}

void CQMLauncherDlg::StopTimer(uint32_t timerId) {
  OnUiThread([&] {
    if (timerId == IDT_REMAINING_TIME) m_remainingTimer->stop();
  });
}

int CQMLauncherDlg::ShowBox(const std::u16string& title, const std::u16string& text, int layout) {
  int result = kBoxCancel;
  OnUiThread([&] {
    result =
        m_box ? m_box(this, title, text, layout) : ::ShowMessageBox(ToQString(text), ToQString(title), this, layout);
  });
  return result;
}

void CQMLauncherDlg::CloseWindow() {
  OnUiThread([&] {
    // m_ended is set before the loop ends so that from here closeEvent lets closes through,
    // OnMessage drops late notifications and ShowWindow does nothing.
    m_ended = true;
    hide();
    // DoModal's loop ends with kBoxCancel as its exit code.
    m_loop.exit(kBoxCancel);
  });
}

void CQMLauncherDlg::HideWindow() {
  OnUiThread([&] {
    // Without a tray (some desktops have none) a hidden window could never come back:
    // minimise it to the task bar instead.
    if (QSystemTrayIcon::isSystemTrayAvailable()) {
      hide();
    } else {
      showMinimized();
    }
  });
}

void CQMLauncherDlg::ShowWindow() {
  OnUiThread([&] {
    // After CloseWindow the window stays hidden even if the tray asks to show it.
    if (m_ended) return;
    // showNormal also undoes the minimising that HideWindow uses when there is no tray.
    showNormal();
    raise();
    activateWindow();
  });
}

void CQMLauncherDlg::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  // Only the artwork is painted here; labels, bar and buttons draw themselves on top of it.
  if (!m_background.isNull()) painter.drawPixmap(0, 0, m_background);
}

void CQMLauncherDlg::mousePressEvent(QMouseEvent* event) {
  // WindowDrag takes the presses that move the frameless window; any event it does not take gets
  // the default handling.
  if (!m_drag.Press(event)) QWidget::mousePressEvent(event);
}

void CQMLauncherDlg::mouseMoveEvent(QMouseEvent* event) {
  if (!m_drag.Move(event)) QWidget::mouseMoveEvent(event);
}

void CQMLauncherDlg::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_drag.Release(event)) QWidget::mouseReleaseEvent(event);
}

void CQMLauncherDlg::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) return;  // Esc does nothing
  QWidget::keyPressEvent(event);
}

void CQMLauncherDlg::closeEvent(QCloseEvent* event) {
  // A close asked for by the window manager goes through the close button's questions.
  if (!m_ended) {
    event->ignore();
    // The close is refused and the close button's command decides; if that ends in CloseWindow,
    // m_ended is set and a later close passes through.
    m_controller.OnCommand(IDC_CLOSE_BUTTON);
    return;
  }
  QWidget::closeEvent(event);
}
