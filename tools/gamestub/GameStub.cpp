// Gearhollow.exe, the stand-in game client: shows which release runs and with which arguments,
// and writes the same to a report file, so that a launcher run can be checked from outside.
//
// The release is read from "Gearhollow_Data/version.txt" beside the program (the sample client
// carries it). The report goes to $QM_GAME_REPORT, or to "Gearhollow.started.txt" in the folder
// above the program's (the game root, outside the client folder the launcher checks).
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStringList>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

namespace {

QString ReadRelease(const QString& programDir) {
  QFile file(programDir + "/Gearhollow_Data/version.txt");
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("unknown");
  return QString::fromUtf8(file.readAll()).trimmed();
}

bool WriteReport(const QString& path, const QString& release, const QStringList& arguments) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  QTextStream out(&file);
  out << "release=" << release << "\n"
      << "argc=" << arguments.size() << "\n"
      << "arguments=" << arguments.join(' ') << "\n"
      << "cwd=" << QDir::currentPath() << "\n"
      << "pid=" << ::getpid() << "\n";
  return out.status() == QTextStream::Ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString programDir = QCoreApplication::applicationDirPath();
  const QString release = ReadRelease(programDir);
  QStringList arguments = QCoreApplication::arguments();
  arguments.removeFirst();

  QString report = qEnvironmentVariable("QM_GAME_REPORT");
  if (report.isEmpty()) report = QDir(programDir + "/..").absoluteFilePath("Gearhollow.started.txt");
  const bool reported = WriteReport(report, release, arguments);

  QWidget window;
  window.setWindowTitle(QStringLiteral("Gearhollow %1").arg(release));
  auto* layout = new QVBoxLayout(&window);
  auto* title = new QLabel(QStringLiteral("Gearhollow %1").arg(release));
  QFont big = title->font();
  big.setPointSize(28);
  big.setBold(true);
  title->setFont(big);
  layout->addWidget(title);
  const QString shown = arguments.isEmpty() ? QStringLiteral("(none)") : arguments.join(' ');
  layout->addWidget(new QLabel(QStringLiteral("游戏正在运行 · the game is running")));
  layout->addWidget(new QLabel(QStringLiteral("Arguments: %1").arg(shown)));
  layout->addWidget(new QLabel(QStringLiteral("Working folder: %1").arg(QDir::currentPath())));
  layout->addWidget(new QLabel(reported ? QStringLiteral("Report: %1").arg(report)
                                        : QStringLiteral("Report could not be written: %1").arg(report)));
  window.resize(640, 240);
  window.move(320, 240);
  window.show();
  return app.exec();
}
