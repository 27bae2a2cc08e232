/*
 * Builds the launcher's UI fonts. The family list puts the two named faces first, then the first
 * installed candidate or the default family. Sized then shrinks the pixel size until a line of
 * text fits the requested cell height.
 */
#include "common/controls/UiFont.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QStringList>

QString UiFontFamily() {
  // Computed once, on the first call; the first candidate found among the installed families
  // (compared case-insensitively) wins.
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const QString& name : {QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"),
                                QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
                                QStringLiteral("Source Han Sans SC"), QStringLiteral("Droid Sans Fallback")}) {
      if (installed.contains(name, Qt::CaseInsensitive)) return name;
    }
    return QFont().defaultFamily();
  }();
  return family;
}

namespace {

// Weight and the largest pixel size whose line height fits the cell.
QFont Sized(QFont font, int cellHeight, int weight) {
  font.setWeight(static_cast<QFont::Weight>(qBound(1, weight, 1000)));
  font.setStyleStrategy(QFont::PreferAntialias);
  int size = qMax(1, cellHeight);
  font.setPixelSize(size);
  // Example: cellHeight 20 starts at pixel size 20; if a line measures 23 pixels at that size, the
  // size steps down until the height is at most 20, but it never goes below 6.
  while (size > 6 && QFontMetrics(font).height() > cellHeight) {
    --size;
    font.setPixelSize(size);
  }
  return font;
}

}  // namespace

QFont MakeUiFont(int cellHeight, int weight) {
  QFont font;
  font.setFamilies({QStringLiteral("微软雅黑"), QStringLiteral("Microsoft YaHei"), UiFontFamily()});
  return Sized(font, cellHeight, weight);
}

QFont MakeDefaultFaceFont(int cellHeight, int weight) {
  return Sized(QFont(), cellHeight, weight);
}
