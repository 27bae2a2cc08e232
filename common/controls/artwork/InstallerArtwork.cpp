// The installer's pictures: its two window backgrounds, title-bar buttons, install button, tick
// box, folder button, progress fill and its own message box.
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>

#include "ArtworkPainter.h"

namespace artwork {
namespace {

// Picture sizes in pixels; the title-button and tick sizes also bound the mask shapes built from
// them.
const QSize kTitleButton(56, 40);
const QSize kInstallButton(206, 64);
const QSize kTick(17, 17);
const QSize kFolderButton(76, 26);

// The common upper part of both views: forge light, gears, sparks and the centred title.
void PaintScene(QPainter& p) {
  // Layers are painted back to front: base gradient, forge glow, gears, sparks, title, Latin name,
  // divider, tagline, and last the dark top bar with its caption, so later layers cover earlier
  // ones.
  QLinearGradient base(0, 0, 0, kWindow.height());
  base.setColorAt(0, QColor(0x24, 0x1d, 0x18));
  base.setColorAt(0.7, QColor(0x13, 0x10, 0x0e));
  base.setColorAt(1, QColor(0x09, 0x08, 0x07));
  p.fillRect(QRect(QPoint(0, 0), kWindow), base);
  // Centred at (640, 380) with radius 560, the forge glow reaches the top and bottom edges of the
  // 1280x720 window but fades out before the sides.
  QRadialGradient forge(QPointF(640, 380), 560);
  forge.setColorAt(0, QColor(0xc0, 0x5a, 0x18, 110));
  forge.setColorAt(0.5, QColor(0x6a, 0x2c, 0x0c, 50));
  forge.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRect(QPoint(0, 0), kWindow), forge);
  GearBackdrop(p, kWindow);
  // The fixed seed 5 keeps the sparks identical on every run.
  Sparks(p, QRectF(260, 220, 760, 260), 60, 5);
  MetalTitle(p, QRectF(0, 120, kWindow.width(), 150), Qt::AlignHCenter | Qt::AlignTop, U("铁原"), 132);
  QFont latin = CaptionFont(28, 600);
  latin.setLetterSpacing(QFont::AbsoluteSpacing, 12);
  p.setFont(latin);
  ShadowText(p, QRectF(0, 300, kWindow.width(), 40), Qt::AlignHCenter, QStringLiteral("GEARHOLLOW"), colour::kGold);
  // The divider fades in and out across x 440 to 840, a 400-pixel band centred in the 1280-pixel
  // window.
  QLinearGradient line(440, 0, 840, 0);
  line.setColorAt(0, QColor(0xe3, 0x9b, 0x3a, 0));
  line.setColorAt(0.5, colour::kGoldBright);
  line.setColorAt(1, QColor(0xe3, 0x9b, 0x3a, 0));
  p.fillRect(QRectF(440, 348, 400, 2), line);
  p.setFont(CaptionFont(20, 400));
  ShadowText(p, QRectF(0, 360, kWindow.width(), 30), Qt::AlignHCenter, U("钢铁与齿轮的国度，等待你的归来"),
             colour::kText);
  // Top bar behind the window buttons.
  QLinearGradient bar(0, 0, 0, 44);
  bar.setColorAt(0, QColor(0, 0, 0, 170));
  bar.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(0, 0, kWindow.width(), 44), bar);
  p.setFont(CaptionFont(15, 600));
  ShadowText(p, QRectF(20, 0, 400, 40), Qt::AlignLeft | Qt::AlignVCenter, U("铁原 · 安装程序"), colour::kSteelLight);
}

// Darkens the window from top down to its bottom edge and draws a 2-pixel gold line along top that
// fades towards both sides.
void BottomPanel(QPainter& p, qreal top) {
  QLinearGradient fill(0, top, 0, kWindow.height());
  fill.setColorAt(0, QColor(0x18, 0x14, 0x12, 225));
  fill.setColorAt(1, QColor(0x07, 0x06, 0x05, 250));
  p.fillRect(QRectF(0, top, kWindow.width(), kWindow.height() - top), fill);
  QLinearGradient line(0, 0, kWindow.width(), 0);
  line.setColorAt(0, QColor(0xe3, 0x9b, 0x3a, 0));
  line.setColorAt(0.5, colour::kGoldBright);
  line.setColorAt(1, QColor(0xe3, 0x9b, 0x3a, 0));
  p.fillRect(QRectF(0, top, kWindow.width(), 2), line);
}

QImage ChoiceBackground() {
  QImage image = NewCanvas(kWindow.width(), kWindow.height(), colour::kInk);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  PaintScene(p);
  // Glow under the install button.
  QRadialGradient glow(QPointF(640, 493), 180);
  glow.setColorAt(0, QColor(0xe8, 0x8a, 0x2a, 80));
  glow.setColorAt(1, QColor(0, 0, 0, 0));
  // The glow is filled only above y 540, where BottomPanel then begins.
  p.fillRect(QRectF(0, 0, kWindow.width(), 540), glow);
  BottomPanel(p, 540);
  // Field behind the install path and the folder button.
  QPainterPath field;
  // Half-pixel coordinates put the 1-pixel border on pixel centres so that it stays crisp.
  field.addRoundedRect(QRectF(418.5, 646.5, 412, 34), 5, 5);
  p.fillPath(field, QColor(0, 0, 0, 150));
  p.setPen(QPen(QColor(0x6b, 0x5a, 0x44), 1));
  p.drawPath(field);
  return image;
}

QImage InstallingBackground() {
  QImage image = NewCanvas(kWindow.width(), kWindow.height(), colour::kInk);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  PaintScene(p);
  // The installing view's panel starts at 560, 20 pixels lower than the choice view's.
  BottomPanel(p, 560);
  QPainterPath groove;
  // An 1173 by 18 groove with half-pixel edges, so its 1-pixel border stays crisp.
  groove.addRoundedRect(QRectF(54.5, 629.5, 1173, 18), 5, 5);
  p.fillPath(groove, QColor(0, 0, 0, 210));
  p.setPen(QPen(QColor(0x6b, 0x5a, 0x44), 1));
  p.drawPath(groove);
  p.setFont(CaptionFont(15, 400));
  ShadowText(p, QRectF(58, 660, 1165, 24), Qt::AlignLeft | Qt::AlignVCenter,
             U("安装完成后将自动启动游戏启动器，请勿关闭本窗口"), QColor(0x9a, 0x94, 0x8c));
  return image;
}

QPainterPath TitleShape() {
  // The rounded rectangle starts 10 pixels above the image and is cut at y 0, so only the bottom
  // corners stay rounded and the top edge is square.
  QPainterPath path;
  path.addRoundedRect(QRectF(0, -10, kTitleButton.width(), kTitleButton.height() + 10), 10, 10);
  QPainterPath clip;
  clip.addRect(QRectF(0, 0, kTitleButton.width(), kTitleButton.height()));
  return path.intersected(clip);
}

QImage TitleButton(bool close, bool pressed) {
  QImage image = NewCanvas(kTitleButton.width(), kTitleButton.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape = TitleShape();
  // A pressed button gets a lit plate, ember red for close and grey-brown otherwise; unpressed,
  // both share the same dark plate.
  if (pressed) {
    MetalPanel(p, shape, close ? QColor(0xd8, 0x50, 0x20) : QColor(0x6a, 0x5e, 0x52),
               close ? QColor(0x80, 0x20, 0x08) : QColor(0x30, 0x2a, 0x25), colour::kGoldBright);
  } else {
    MetalPanel(p, shape, QColor(0x3a, 0x32, 0x2c), QColor(0x1a, 0x16, 0x13), QColor(0x9a, 0x72, 0x3e));
  }
  QPointF c(kTitleButton.width() / 2.0, kTitleButton.height() / 2.0);
  p.setPen(QPen(pressed ? QColor(0xff, 0xf4, 0xe8) : colour::kGoldBright, 3, Qt::SolidLine, Qt::RoundCap));
  // The close picture shows an X of two diagonals 8 pixels out from the centre each way; the other
  // shows one 18-pixel bar 4 pixels below the centre.
  if (close) {
    p.drawLine(c + QPointF(-8, -8), c + QPointF(8, 8));
    p.drawLine(c + QPointF(8, -8), c + QPointF(-8, 8));
  } else {
    p.drawLine(c + QPointF(-9, 4), c + QPointF(9, 4));
  }
  return image;
}

QImage TickBox(bool ticked) {
  QImage image = NewCanvas(kTick.width(), kTick.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath box;
  // The 0.75 inset keeps the 1.3-pixel border inside the 17x17 image.
  box.addRoundedRect(QRectF(0.75, 0.75, kTick.width() - 1.5, kTick.height() - 1.5), 3, 3);
  p.fillPath(box, QColor(0x0e, 0x0c, 0x0a));
  p.setPen(QPen(colour::kGold, 1.3));
  p.drawPath(box);
  if (ticked) {
    p.setPen(QPen(colour::kGoldBright, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPolyline(QPolygonF({QPointF(4, 8.5), QPointF(7.3, 12), QPointF(13, 4.5)}));
  }
  return image;
}

// Stores the normal and pressed pictures of one caption button under their ids, and under mask the
// same rounded rectangle at full size; the plate itself is inset by half a pixel.
void AddButton(PictureSet& set, int mask, int normal, int pressed, const QSize& size, const QString& caption,
               int fontPx, ButtonLook look, qreal radius) {
  set.bitmaps[normal] = CaptionButton(size, caption, fontPx, look, ButtonState::Normal, radius);
  set.bitmaps[pressed] = CaptionButton(size, caption, fontPx, look, ButtonState::Pressed, radius);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
  set.bitmaps[mask] = MaskFromShape(size, shape);
}

QImage BoxBackground() {
  // A 519x300 canvas whose rounded shape is inset by 4 pixels; after painting, WhiteOutside turns
  // the margin and corners pure white.
  QImage image = NewCanvas(519, 300, colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(4, 4, 511, 292), 14, 14);
  MetalPanel(p, shape, QColor(0x2c, 0x26, 0x22), QColor(0x12, 0x0f, 0x0d), QColor(0xb0, 0x82, 0x44));
  p.save();
  p.setClipPath(shape);
  // The warm glow from the bottom centre and a faint gear near the lower left are clipped to the
  // shape.
  QRadialGradient warm(QPointF(259, 300), 300);
  warm.setColorAt(0, QColor(0xb0, 0x50, 0x14, 70));
  warm.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(image.rect(), warm);
  p.fillPath(GearPath(QPointF(50, 250), 100, 16, 36), QColor(0x60, 0x56, 0x4c, 40));
  p.restore();
  QLinearGradient line(40, 0, 480, 0);
  line.setColorAt(0, QColor(0xe3, 0x9b, 0x3a, 0));
  line.setColorAt(0.5, colour::kGoldBright);
  line.setColorAt(1, QColor(0xe3, 0x9b, 0x3a, 0));
  p.fillRect(QRectF(40, 84, 440, 1.5), line);
  // Painting ends before WhiteOutside rewrites the image pixel by pixel.
  p.end();
  WhiteOutside(image, shape);
  return image;
}

QImage ProgressFill() {
  // A 16x8 tile: a vertical heat gradient with a light slanted stripe from the bottom-left corner
  // up to the top edge.
  QImage tile = NewCanvas(16, 8, colour::kGold);
  QPainter p(&tile);
  QLinearGradient heat(0, 0, 0, 8);
  heat.setColorAt(0, QColor(0xff, 0xd8, 0x8a));
  heat.setColorAt(0.5, QColor(0xf0, 0x98, 0x30));
  heat.setColorAt(1, QColor(0xa8, 0x48, 0x10));
  p.fillRect(tile.rect(), heat);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath stripe;
  stripe.moveTo(0, 8);
  stripe.lineTo(5, 0);
  stripe.lineTo(9, 0);
  stripe.lineTo(4, 8);
  stripe.closeSubpath();
  for (int dx : {-16, 0, 16}) p.fillPath(stripe.translated(dx, 0), QColor(255, 240, 200, 60));
  return tile;
}

}  // namespace

PictureSet InstallerPictures() {
  PictureSet set;
  set.bitmaps[129] = ChoiceBackground();
  set.bitmaps[158] = InstallingBackground();
  set.bitmaps[132] = TitleButton(true, false);
  set.bitmaps[133] = TitleButton(true, true);
  // Each title button gets its own mask entry, both built from the same TitleShape.
  set.bitmaps[131] = MaskFromShape(kTitleButton, TitleShape());
  set.bitmaps[135] = TitleButton(false, false);
  set.bitmaps[136] = TitleButton(false, true);
  set.bitmaps[134] = MaskFromShape(kTitleButton, TitleShape());
  // AddButton takes its ids in the order mask, normal, pressed: here 138, 139 and 140.
  AddButton(set, 138, 139, 140, kInstallButton, U("立即安装"), 26, ButtonLook::Gold, 10);
  set.bitmaps[142] = TickBox(false);
  set.bitmaps[143] = TickBox(true);
  {
    // The tick mask covers the full 17x17 rectangle with 3-pixel corners, while the drawn box is
    // inset by 0.75.
    QPainterPath box;
    box.addRoundedRect(QRectF(0, 0, kTick.width(), kTick.height()), 3, 3);
    set.bitmaps[141] = MaskFromShape(kTick, box);
  }
  AddButton(set, 144, 145, 146, kFolderButton, U("浏览"), 14, ButtonLook::Steel, 5);
  AddButton(set, 148, 149, 150, kBoxButton, U("取消"), 20, ButtonLook::Steel, 8);
  AddButton(set, 151, 152, 153, kBoxButton, U("确定"), 20, ButtonLook::Gold, 8);
  set.bitmaps[154] = BoxBackground();
  {
    // A 36x36 plate with a gold X whose arms span 12 pixels each way around the centre.
    QImage close = NewCanvas(36, 36, colour::kPanel);
    QPainter p(&close);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour::kGoldBright, 2.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(12, 12), QPointF(24, 24));
    p.drawLine(QPointF(24, 12), QPointF(12, 24));
    p.end();
    set.bitmaps[155] = close;
  }
  set.bitmaps[157] = ProgressFill();
  return set;
}

}  // namespace artwork
