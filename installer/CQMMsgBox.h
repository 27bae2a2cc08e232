// The installer's message box: the launcher's box in the installer's skin (background 154,
// confirm 1016 gives 1, cancel 1017 gives 2, a hidden close button 1001).
#pragma once

#include "common/controls/QMMsgBox.h"

class CQMMsgBox : public QMMsgBox {
  Q_OBJECT

 public:
  enum InstallerControlId { kIdInstallerConfirm = 1016, kIdInstallerCancel = 1017, kIdInstallerClose = 1001 };

  explicit CQMMsgBox(QWidget* parent = nullptr);

  // Shows the box modally over the parent with this caption and text; 1 confirm, 2 cancel.
  static int Show(const QString& text, const QString& caption, QWidget* parent);
};
