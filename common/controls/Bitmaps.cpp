#include "common/controls/Bitmaps.h"

#include <QFile>
#include <QString>

// The resource lives in a static library; calling its initialiser keeps it linked. The macro
// must be used outside any namespace.
static bool RegisterArtwork() {
  Q_INIT_RESOURCE(qm_artwork);
  return true;
}

namespace {

void EnsureArtworkRegistered() {
  static const bool registered = RegisterArtwork();
  (void)registered;
}

QString PathOf(BitmapSet set, int id) {
  return QStringLiteral(":/qm/%1/%2.png")
      .arg(set == BitmapSet::Installer ? QStringLiteral("installer") : QStringLiteral("launcher"))
      .arg(id);
}

}  // namespace

QPixmap LoadBitmap(BitmapSet set, int id) {
  if (id <= 0) return QPixmap();
  EnsureArtworkRegistered();
  QString path = PathOf(set, id);
  if (!QFile::exists(path)) return QPixmap();
  return QPixmap(path);
}

QImage LoadBitmapImage(BitmapSet set, int id) {
  if (id <= 0) return QImage();
  EnsureArtworkRegistered();
  QString path = PathOf(set, id);
  if (!QFile::exists(path)) return QImage();
  return QImage(path);
}

QIcon LoadAppIcon() {
  EnsureArtworkRegistered();
  return QIcon(QStringLiteral(":/qm/icon/128.png"));
}
