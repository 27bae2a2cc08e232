// Draws the launcher's and installer's pictures into PNG files and writes the Qt resource list
// that compiles them into the programs: launcher/<id>.png, installer/<id>.png, icon/128.png.
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QTextStream>
#include <cstdio>

#include "ArtworkPainter.h"

namespace {

// Writes each picture as folder/<id>.png under root and appends that relative path to entries; it
// stops at the first failed write, and main then exits with 1.
bool SaveSet(const QDir& root, const QString& folder, const artwork::PictureSet& set, QStringList* entries) {
  if (!root.mkpath(folder)) return false;
  for (const auto& [id, image] : set.bitmaps) {
    QString name = folder + "/" + QString::number(id) + ".png";
    if (!image.save(root.filePath(name), "PNG")) {
      std::fprintf(stderr, "qm_artwork_gen: cannot write %s\n", qPrintable(root.filePath(name)));
      return false;
    }
    entries->append(name);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // The GUI application comes first because the font database and text painting need it; a missing
  // output directory argument gives exit code 2.
  QGuiApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: qm_artwork_gen OUTPUT_DIR\n");
    return 2;
  }
  // Captions need a CJK face; the build depends on fonts-wqy-microhei being installed.
  QFontDatabase::addApplicationFont(QStringLiteral("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"));
  // CjkFamily returns sans-serif only when none of its candidate faces is installed, so this
  // catches a machine without a CJK font.
  if (artwork::CjkFamily() == QStringLiteral("sans-serif")) {
    std::fprintf(stderr, "qm_artwork_gen: no CJK font found (install fonts-wqy-microhei)\n");
    return 1;
  }
  QDir root(QString::fromLocal8Bit(argv[1]));
  if (!root.mkpath(".")) return 1;
  QStringList entries;
  if (!SaveSet(root, "launcher", artwork::LauncherPictures(), &entries)) return 1;
  if (!SaveSet(root, "installer", artwork::InstallerPictures(), &entries)) return 1;
  if (!root.mkpath("icon") || !artwork::AppIcon(256).save(root.filePath("icon/128.png"), "PNG")) return 1;
  entries.append("icon/128.png");

  // The resource list names every written file under the /qm prefix, in the order they were saved;
  // Truncate drops any previous contents of the file.
  QFile qrc(root.filePath("qm_artwork.qrc"));
  if (!qrc.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 1;
  QTextStream out(&qrc);
  out << "<RCC>\n  <qresource prefix=\"/qm\">\n";
  for (const QString& entry : entries) out << "    <file>" << entry << "</file>\n";
  out << "  </qresource>\n</RCC>\n";
  return 0;
}
