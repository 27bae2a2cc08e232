// A text label that acts as a link: a click on it (press and release over it) sends its id.
#pragma once

#include <QLabel>

class ClickableLabel : public QLabel {
  Q_OBJECT

 public:
  ClickableLabel(int commandId, QWidget* parent);

 signals:
  void Command(int commandId);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int m_commandId;
  bool m_pressed = false;
};
