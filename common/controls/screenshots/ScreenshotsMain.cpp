// Writes review screenshots of the message box layouts and the skinned controls:
//   qm_screenshots OUTPUT_DIR
// Each box is drawn over a checked backdrop through its window shape, so the cut-away corners
// show as they would on the desktop.
#include <QApplication>
#include <QDir>
#include <QPainter>
#include <cstdio>

#include "common/controls/BitmapRegion.h"
#include "common/controls/Bitmaps.h"
#include "common/controls/CProgressCtrlST.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/QMMsgBox.h"

namespace {

// Pads the grab by margin on each side over a checked backdrop. The grab is pasted only through
// the widget's mask, or through the whole rect when there is none.
QImage OverBackdrop(QWidget& widget, int margin = 24) {
  QImage shot = widget.grab().toImage();
  QImage out(shot.width() + 2 * margin, shot.height() + 2 * margin, QImage::Format_RGB32);
  QPainter p(&out);
  for (int y = 0; y < out.height(); y += 16) {
    for (int x = 0; x < out.width(); x += 16) {
      // x and y step by 16, so (x + y) / 16 changes parity between neighbouring squares: (16, 0)
      // gives 1, the darker blue, and (16, 16) gives 2, the lighter one.
      p.fillRect(x, y, 16, 16, ((x + y) / 16) % 2 ? QColor(0x3c, 0x5a, 0x78) : QColor(0x50, 0x70, 0x90));
    }
  }
  QRegion shape = widget.mask().isEmpty() ? QRegion(widget.rect()) : widget.mask();
  p.setClipRegion(shape.translated(margin, margin));
  p.drawImage(margin, margin, shot);
  return out;
}

bool Save(const QDir& dir, const QString& name, const QImage& image) {
  QString path = dir.filePath(name);
  // On success the path goes to stdout; on failure a message goes to stderr and false is returned,
  // which makes main exit with 1.
  if (!image.save(path, "PNG")) {
    std::fprintf(stderr, "qm_screenshots: cannot write %s\n", qPrintable(path));
    return false;
  }
  std::printf("%s\n", qPrintable(path));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Qt picks the platform plugin when QApplication is constructed, so the variable must be set
  // before that. An existing value is kept.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // QApplication takes argc by reference and strips its own options, so only the remaining
  // arguments are counted here. A missing directory exits with 2.
  if (argc < 2) {
    std::fprintf(stderr, "usage: qm_screenshots OUTPUT_DIR\n");
    return 2;
  }
  QDir dir(QString::fromLocal8Bit(argv[1]));
  // mkpath(".") creates the output directory and any missing parents; failure exits with 1.
  if (!dir.mkpath(".")) return 1;
  bool ok = true;

  struct Shot {
    const char* file;
    int layout;
    const char* title;
    const char* text;
  };
  const Shot shots[] = {
      {"msgbox_standard.png", QMMsgBox::kLayoutStandard, "提示", "检查版本更新失败！！！请稍后重试"},
      {"msgbox_exit.png", QMMsgBox::kLayoutExit, "提示", "\r\n直接退出会中断游戏资源下载，是否确认退出?"},
      {"msgbox_repair.png", QMMsgBox::kLayoutRepair, "修复提示",
       "您可以通过下面的“确定”按钮尝试解决客户端错误。\r\n客户端恢复可能需要一段时间，请稍候。"},
      {"msgbox_long.png", QMMsgBox::kLayoutStandard, "提示",
       "游戏更新失败了，您可尝试进行客户端修复解决更新异常问题，修复过程肯能持续较长时间，请您耐心等待。"
       "如果仍然无法解决，请联系客服QQ：800012345"},
      {"msgbox_no_title.png", QMMsgBox::kLayoutStandard, "", "磁盘空间不足"},
      {"msgbox_cache.png", QMMsgBox::kLayoutStandard, "清理缓存提示", "清理缓存可能会影响游戏体验，请谨慎选择"},
  };
  for (const Shot& shot : shots) {
    QMMsgBox box(nullptr, shot.layout);
    // An empty title skips SetTitle, so the box keeps the title it has by default.
    if (*shot.title) box.SetTitle(QString::fromUtf8(shot.title));
    box.SetMessage(QString::fromUtf8(shot.text));
    // Save comes first in the expression, so every screenshot is still attempted after a failure,
    // and ok stays false once any save fails.
    ok = Save(dir, shot.file, OverBackdrop(box)) && ok;
  }
  {
    QMMsgBox box(nullptr, QMMsgBox::kLayoutStandard, MsgBoxSkin::Installer());
    box.SetTitle(QStringLiteral("提示"));
    box.SetMessage(QStringLiteral("请同意用户协议和隐私协议"));
    ok = Save(dir, "msgbox_installer.png", OverBackdrop(box)) && ok;
  }

  // The launcher background with its controls in place, as the main window will lay them out.
  {
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    QPixmap background = LoadBitmap(BitmapSet::Launcher, 130);
    ApplyBitmapShape(&window, background);
    QPalette palette;
    palette.setBrush(QPalette::Window, background);
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    // Each child is created with the window as its parent, so Qt deletes it with the window at the
    // end of the block.
    auto* bar = new CProgressCtrlST(&window);
    bar->setGeometry(33, 605, 842, 15);
    bar->SetBitmap(BitmapSet::Launcher, 131);
    bar->SetRange(1, 100);
    bar->SetPos(63);
    auto* start = new CxSkinButton(&window, 1024);
    start->SetPictures(BitmapSet::Launcher, 145, 146, 146, 143, 144);
    start->move(985, 574);
    auto* close = new CxSkinButton(&window, 1007);
    close->SetPictures(BitmapSet::Launcher, 148, 149, 148, 148, 147);
    // The close button spans x 1210 to 1266, which is 8 px inside each side of the 1202 to 1274
    // tab in the window shape.
    close->move(1210, 0);
    struct Side {
      int id, y, normal, pressed, mask;
    };
    // The five side buttons sit 50 px apart starting at y 70, all at x 1216.
    for (const Side& s :
         {Side{500004, 70, 163, 164, 162}, Side{500001, 120, 154, 155, 153}, Side{500003, 170, 157, 158, 156},
          Side{500006, 220, 166, 167, 165}, Side{500002, 270, 160, 161, 159}}) {
      auto* side = new CxSkinButton(&window, s.id);
      side->SetPictures(BitmapSet::Launcher, s.normal, s.pressed, s.normal, s.normal, s.mask);
      side->move(1216, s.y);
    }
    auto* qr = new CxSkinButton(&window, 500008);
    qr->SetPictures(BitmapSet::Launcher, 190, 191, 190, 190, 189);
    qr->move(990, 165);
    ok = Save(dir, "launcher_window.png", OverBackdrop(window, 0)) && ok;
    // The second shot reuses the same window, with the start button disabled and the QR picture
    // hidden.
    start->setEnabled(false);
    qr->hide();
    ok = Save(dir, "launcher_window_busy.png", OverBackdrop(window, 0)) && ok;
  }
  // The installer's two views with their buttons.
  {
    for (int view : {129, 158}) {
      // These windows get no bitmap shape, so OverBackdrop falls back to the full rect and, with
      // margin 0, no backdrop shows.
      QWidget window;
      window.setFixedSize(1280, 720);
      QPalette palette;
      palette.setBrush(QPalette::Window, LoadBitmap(BitmapSet::Installer, view));
      window.setPalette(palette);
      window.setAutoFillBackground(true);
      auto* minimise = new CxSkinButton(&window, 1000);
      minimise->SetPictures(BitmapSet::Installer, 135, 136, 135, 135, 134);
      minimise->move(1145, 0);
      auto* close = new CxSkinButton(&window, 1001);
      close->SetPictures(BitmapSet::Installer, 132, 133, 132, 132, 131);
      close->move(1210, 0);
      if (view == 129) {
        auto* install = new CxSkinButton(&window, 1002);
        install->SetPictures(BitmapSet::Installer, 139, 140, 139, 139, 138);
        install->move(537, 461);
        auto* tick = new CxSkinButton(&window, 1003);
        tick->setCheckable(true);
        tick->setChecked(true);
        tick->SetPictures(BitmapSet::Installer, 142, 143, 142, 142, 141);
        tick->move(495, 560);
        auto* folder = new CxSkinButton(&window, 1013);
        folder->SetPictures(BitmapSet::Installer, 145, 146, 145, 145, 144);
        folder->move(744, 650);
      } else {
        auto* bar = new CProgressCtrlST(&window);
        bar->setGeometry(58, 633, 1165, 10);
        bar->SetBackgroundColour(Qt::black);
        bar->SetBitmap(BitmapSet::Installer, 157);
        bar->SetPos(42);
      }
      ok = Save(dir, view == 129 ? "installer_choice.png" : "installer_installing.png", OverBackdrop(window, 0)) && ok;
    }
  }
  // The exit code is 1 if any save failed.
  return ok ? 0 : 1;
}
