// The launcher's modal message box: a frameless window shaped from its background picture,
// with a title, a message and picture buttons. The layout chooses the buttons: standard (0) and
// repair (3) show confirm and cancel, exit (2) shows exit and minimise-to-tray. Esc does not
// close it; pressing anywhere on the background drags it.
#pragma once

#include <QDialog>
#include <QPixmap>
#include <map>

#include "common/controls/MsgBoxSkin.h"
#include "common/controls/WindowDrag.h"

class CxSkinButton;
class QLabel;

class QMMsgBox : public QDialog {
  Q_OBJECT

 public:
  enum Layout { kLayoutStandard = 0, kLayoutExit = 2, kLayoutRepair = 3 };
  enum Result { kResultConfirm = 1, kResultCancel = 2, kResultTray = 3, kResultExit = 4 };
  enum ControlId {
    kIdTitle = 1010,
    kIdMessage = 1008,
    kIdConfirm = 1005,
    kIdCancel = 1006,
    kIdExit = 1033,
    kIdTray = 1032
  };

  explicit QMMsgBox(QWidget* parent = nullptr, int layout = kLayoutStandard);
  QMMsgBox(QWidget* parent, int layout, const MsgBoxSkin& skin);

  // "\r\n" in the texts are line breaks. A text that would not fit its label at the box's
  // face size is drawn smaller.
  void SetTitle(const QString& title);
  void SetMessage(const QString& message);
  QString Title() const;
  QString Message() const;
  int Layout() const { return m_layout; }

  CxSkinButton* Button(int controlId) const;
  QLabel* TitleLabel() const { return m_title; }
  QLabel* MessageLabel() const { return m_message; }

  // Window-manager close counts as cancel; Esc is ignored (keyPressEvent).
  void reject() override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  void CentreOverParent();
  void FitFont(QLabel* label, int cellHeight, int weight, bool wrap);

  MsgBoxSkin m_skin;
  int m_layout;
  QPixmap m_background;
  QLabel* m_title;
  QLabel* m_message;
  std::map<int, CxSkinButton*> m_buttons;
  WindowDrag m_drag;
  bool m_centred = false;
};
