// The launcher's pictures: main window, progress fill, start/close/side buttons, the QR-code
// picture and the message box.
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <random>

#include "ArtworkPainter.h"

namespace artwork {
namespace {

// These sizes are shared by each button's drawing, its shape path and the mask built from that
// path in LauncherPictures, so picture and hit shape come out the same size.
const QSize kStartButton(240, 84);
const QSize kCloseButton(56, 40);
const QSize kSideButton(48, 44);
const QSize kQrPicture(210, 250);

// The window's silhouette: a rounded body inset by a white margin.
QPainterPath WindowShape() {
  // The body spans (10, 10) to (1270, 710). The tab spans x 1202 to 1274 and y 0 to 24, so it
  // overlaps the body's top edge and sticks out 10 px above it and 4 px past its right side.
  // united() merges both into one outline, which is used for the rim and for WhiteOutside.
  QPainterPath body;
  body.addRoundedRect(QRectF(10, 10, 1260, 700), 16, 16);
  // A tab at the top right carries the close button.
  QPainterPath tab;
  tab.addRoundedRect(QRectF(1202, 0, 72, 24), 8, 8);
  return body.united(tab);
}

QImage Background() {
  QImage image = NewCanvas(kWindow.width(), kWindow.height(), colour::kInk);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape = WindowShape();

  QLinearGradient base(0, 0, 0, kWindow.height());
  base.setColorAt(0, QColor(0x22, 0x1c, 0x18));
  base.setColorAt(0.6, QColor(0x15, 0x11, 0x0f));
  base.setColorAt(1, QColor(0x0b, 0x09, 0x08));
  p.fillRect(image.rect(), base);
  // Forge light from the lower left.
  QRadialGradient forge(QPointF(380, 470), 620);
  // The glow fades to fully transparent at radius 620, so filling the whole canvas only tints the
  // area around (380, 470).
  forge.setColorAt(0, QColor(0xc0, 0x5a, 0x18, 120));
  forge.setColorAt(0.45, QColor(0x6a, 0x2c, 0x0c, 60));
  forge.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(image.rect(), forge);
  GearBackdrop(p, kWindow);
  Sparks(p, QRectF(120, 200, 760, 340), 70, 11);

  // Title and tag line.
  MetalTitle(p, QRectF(70, 70, 600, 140), Qt::AlignLeft | Qt::AlignTop, U("铁原"), 118);
  p.setFont(CaptionFont(26, 600));
  QFont latin = CaptionFont(26, 600);
  // Nine pixels of absolute letter spacing spread out the Latin caption. The modified font is then
  // set on the painter again so the spacing takes effect.
  latin.setLetterSpacing(QFont::AbsoluteSpacing, 9);
  p.setFont(latin);
  ShadowText(p, QRectF(78, 222, 600, 40), Qt::AlignLeft, QStringLiteral("GEARHOLLOW"), colour::kGold);
  p.setPen(QPen(colour::kGold, 1.5));
  // The gold rule sits at y 268, just under the caption box that ends at y 262. It runs from the
  // caption's left edge at x 78 to x 420.
  p.drawLine(QPointF(78, 268), QPointF(420, 268));
  p.setFont(CaptionFont(20, 400));
  ShadowText(p, QRectF(78, 276, 600, 30), Qt::AlignLeft, U("钢铁与齿轮的国度，等待你的归来"), colour::kText);

  // News panel.
  QPainterPath news;
  news.addRoundedRect(QRectF(70, 340, 430, 190), 10, 10);
  p.fillPath(news, QColor(10, 8, 7, 170));
  p.setPen(QPen(QColor(0xe3, 0x9b, 0x3a, 140), 1));
  p.drawPath(news);
  p.fillRect(QRectF(70, 340, 6, 44), colour::kGold);
  p.setFont(CaptionFont(20, 700));
  ShadowText(p, QRectF(92, 348, 300, 30), Qt::AlignLeft | Qt::AlignVCenter, U("最新公告"), colour::kGoldBright);
  p.setFont(CaptionFont(16, 400));
  const char* lines[] = {"新版本「熔炉之心」现已开放", "周末双倍锻造活动火热进行中", "齿轮工坊新增传奇图纸",
                         "客户端更新说明与常见问题"};
  const char* dates[] = {"12-12", "12-10", "12-08", "12-05"};
  // The four rows are 32 px apart and start at y 392, 424, 456 and 488. The last ends at 516,
  // inside the panel's bottom edge at 530. lines and dates are paired by index, so both arrays
  // must keep four entries.
  for (int i = 0; i < 4; ++i) {
    QRectF row(92, 392 + i * 32, 390, 28);
    p.setPen(Qt::NoPen);
    p.setBrush(colour::kGold);
    // The bullet sits 3 px inside the row's left edge, at x 95. The title starts 14 px in, at x
    // 106, to clear it, and the date is right-aligned in the same row.
    p.drawEllipse(QPointF(row.left() + 3, row.center().y()), 2.5, 2.5);
    ShadowText(p, row.adjusted(14, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, U(lines[i]), colour::kText);
    ShadowText(p, row, Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8(dates[i]), colour::kSteelLight);
  }
  // The loop leaves the gold bullet brush on the painter; clearing it keeps that brush from
  // filling the paths drawn after it.
  p.setBrush(Qt::NoBrush);

  // Right rail behind the side buttons.
  QPainterPath rail;
  // The rail spans x 1206 to 1274 and y 58 to 328. The screenshot tool places the 48 px side
  // buttons at x 1216, covering y 70 to 314, which leaves 10 px of rail on each side.
  rail.addRoundedRect(QRectF(1206, 58, 68, 270), 12, 12);
  MetalPanel(p, rail, QColor(0x2a, 0x24, 0x20, 230), QColor(0x14, 0x11, 0x0f, 230), QColor(0x6b, 0x5a, 0x44));

  // Bottom console: status texts, the progress groove and the start button's bay.
  QPainterPath console;
  console.addRect(QRectF(0, 560, kWindow.width(), 160));
  QLinearGradient consoleFill(0, 560, 0, 720);
  consoleFill.setColorAt(0, QColor(0x1a, 0x16, 0x13, 235));
  consoleFill.setColorAt(1, QColor(0x08, 0x07, 0x06, 250));
  p.fillPath(console, consoleFill);
  // This horizontal gradient is transparent at both ends. It fills a 2 px strip along the
  // console's top edge at y 560.
  QLinearGradient line(0, 0, kWindow.width(), 0);
  line.setColorAt(0, QColor(0xe3, 0x9b, 0x3a, 0));
  line.setColorAt(0.35, colour::kGold);
  line.setColorAt(0.8, colour::kGoldBright);
  line.setColorAt(1, QColor(0xe3, 0x9b, 0x3a, 0));
  p.fillRect(QRectF(0, 560, kWindow.width(), 2), line);
  // Recessed groove around the progress bar (the bar paints its own inside).
  QPainterPath groove;
  // Half-pixel coordinates put the 1 px antialiased outline on whole pixel columns and rows. The
  // groove spans 29.5 to 878.5 by 601.5 to 623.5, and the screenshot tool's bar at (33, 605), 842
  // x 15, lies 3.5 px inside it on every side.
  groove.addRoundedRect(QRectF(29.5, 601.5, 849, 22), 4, 4);
  p.fillPath(groove, QColor(0, 0, 0, 200));
  p.setPen(QPen(QColor(0x8a, 0x6a, 0x40), 1));
  p.drawPath(groove);
  // Separator between the status columns.
  p.setPen(QPen(QColor(0x4a, 0x40, 0x36), 1));
  // The separator covers the same x range as the progress bar, 33 to 875.
  p.drawLine(QPointF(33, 650), QPointF(875, 650));
  // Bay and glow behind the start button.
  QRadialGradient bay(QPointF(1105, 616), 190);
  bay.setColorAt(0, QColor(0xe3, 0x8b, 0x2a, 90));
  bay.setColorAt(1, QColor(0, 0, 0, 0));
  // The fill rectangle keeps the glow to the lower right of the window, from x 900 and y 562
  // onward.
  p.fillRect(QRectF(900, 562, 380, 158), bay);
  QPainterPath bayFrame;
  // The frame spans 977.5 to 1232.5 by 566.5 to 665.5. The 240 x 84 start button, placed at (985,
  // 574) by the screenshot tool, leaves 7.5 px of framed bay on every side.
  bayFrame.addRoundedRect(QRectF(977.5, 566.5, 255, 99), 14, 14);
  p.setPen(QPen(QColor(0x8a, 0x6a, 0x40), 1.2));
  p.setBrush(QColor(0, 0, 0, 120));
  p.drawPath(bayFrame);
  p.setFont(CaptionFont(13, 400));
  ShadowText(p, QRectF(900, 690, 340, 20), Qt::AlignRight | Qt::AlignVCenter,
             U("健康游戏忠告：适度游戏益脑，沉迷游戏伤身"), QColor(0x8a, 0x84, 0x7c));

  // Frame rim along the silhouette.
  p.setBrush(Qt::NoBrush);
  // The rim is stroked after every other layer, so nothing paints over it.
  p.setPen(QPen(QColor(0x9a, 0x72, 0x3e), 2));
  p.drawPath(shape);
  // The painter is ended before WhiteOutside receives the image, so no painting on it is still
  // active.
  p.end();
  WhiteOutside(image, shape);
  return image;
}

QImage ProgressFill() {
  // One tile: warm molten gradient with a diagonal highlight, repeated along the bar.
  QImage tile = NewCanvas(16, 13, colour::kGold);
  QPainter p(&tile);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient heat(0, 0, 0, 13);
  heat.setColorAt(0, QColor(0xff, 0xd8, 0x8a));
  heat.setColorAt(0.4, QColor(0xf0, 0x98, 0x30));
  heat.setColorAt(1, QColor(0xa8, 0x48, 0x10));
  p.fillRect(tile.rect(), heat);
  // The stripe is a parallelogram from (0, 13) up to the top edge between x 6 and 10, then back
  // down to (4, 13). It is 4 px wide horizontally, leans right and is laid over the gradient at
  // low alpha.
  QPainterPath stripe;
  stripe.moveTo(0, 13);
  stripe.lineTo(6, 0);
  stripe.lineTo(10, 0);
  stripe.lineTo(4, 13);
  stripe.closeSubpath();
  p.fillPath(stripe, QColor(255, 240, 200, 60));
  p.fillPath(stripe.translated(16, 0), QColor(255, 240, 200, 60));
  p.fillPath(stripe.translated(-16, 0), QColor(255, 240, 200, 60));
  return tile;
}

QPainterPath BoxShape() {
  QPainterPath shape;
  // The body is inset 4 px on each side of the 519 x 300 canvas, spanning (4, 4) to (515, 296).
  shape.addRoundedRect(QRectF(4, 4, 511, 292), 14, 14);
  return shape;
}

QImage BoxBackground() {
  QImage image = NewCanvas(519, 300, colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape = BoxShape();
  MetalPanel(p, shape, QColor(0x2c, 0x26, 0x22), QColor(0x12, 0x0f, 0x0d), QColor(0, 0, 0, 0));
  // While saved, the clip keeps the glow, gear and title band inside the rounded body. restore
  // lifts the clip before the gold line, rivets and rims are drawn.
  p.save();
  p.setClipPath(shape);
  QRadialGradient warm(QPointF(259, 300), 300);
  warm.setColorAt(0, QColor(0xb0, 0x50, 0x14, 70));
  warm.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(image.rect(), warm);
  // A faint gear in the corner.
  QPainterPath gear = GearPath(QPointF(470, 250), 110, 16, 40);
  p.fillPath(gear, QColor(0x60, 0x56, 0x4c, 40));
  // Title band.
  QLinearGradient band(0, 20, 0, 80);
  band.setColorAt(0, QColor(0, 0, 0, 0));
  band.setColorAt(0.5, QColor(0, 0, 0, 90));
  band.setColorAt(1, QColor(0, 0, 0, 0));
  p.fillRect(QRectF(4, 20, 511, 66), band);
  p.restore();
  QLinearGradient line(40, 0, 480, 0);
  line.setColorAt(0, QColor(0xe3, 0x9b, 0x3a, 0));
  line.setColorAt(0.5, colour::kGoldBright);
  line.setColorAt(1, QColor(0xe3, 0x9b, 0x3a, 0));
  p.fillRect(QRectF(40, 80, 440, 1.5), line);
  // Small rivets beside the title.
  for (qreal x : {150.0, 369.0}) {
    QRadialGradient rivet(QPointF(x, 54), 5);
    rivet.setColorAt(0, colour::kGoldBright);
    rivet.setColorAt(1, colour::kGoldDeep);
    p.setPen(Qt::NoPen);
    p.setBrush(rivet);
    p.drawEllipse(QPointF(x, 54), 4, 4);
  }
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(QColor(0xb0, 0x82, 0x44), 2));
  p.drawPath(shape);
  // A second, dark outline runs 3 px inside the gold rim, from (7, 7) to (512, 293).
  p.setPen(QPen(QColor(0, 0, 0, 160), 1));
  p.drawRoundedRect(QRectF(7, 7, 505, 286), 12, 12);
  p.end();
  WhiteOutside(image, shape);
  return image;
}

// Writes three entries: the normal picture, the pressed picture and a mask. The mask uses the same
// rounded rectangle and radius as the drawn button, so the hit area follows its corners.
void AddCaptionButton(PictureSet& set, int normal, int pressed, int mask, const QSize& size, const QString& caption,
                      int fontPx, ButtonLook look, qreal radius = 8) {
  set.bitmaps[normal] = CaptionButton(size, caption, fontPx, look, ButtonState::Normal, radius);
  set.bitmaps[pressed] = CaptionButton(size, caption, fontPx, look, ButtonState::Pressed, radius);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0, 0, size.width(), size.height()), radius, radius);
  set.bitmaps[mask] = MaskFromShape(size, shape);
}

QPainterPath StartShape() {
  // A plate with chamfered corners.
  const qreal w = kStartButton.width(), h = kStartButton.height(), c = 16;
  QPainterPath path;
  path.moveTo(c, 0);
  path.lineTo(w - c, 0);
  path.lineTo(w, c);
  path.lineTo(w, h - c);
  path.lineTo(w - c, h);
  path.lineTo(c, h);
  path.lineTo(0, h - c);
  path.lineTo(0, c);
  path.closeSubpath();
  return path;
}

QImage StartButton(ButtonState state, bool hot) {
  QImage image = NewCanvas(kStartButton.width(), kStartButton.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape = StartShape();
  QColor top, mid, bottom, rim, text;
  // Disabled gets a grey palette; every other state gets the molten one. hot brightens the molten
  // stops with QColor::lighter, where 110 means 10 % brighter.
  if (state == ButtonState::Disabled) {
    top = QColor(0x5a, 0x55, 0x50);
    mid = QColor(0x45, 0x41, 0x3d);
    bottom = QColor(0x2e, 0x2b, 0x28);
    rim = QColor(0x70, 0x6a, 0x64);
    text = QColor(0x9a, 0x94, 0x8c);
  } else {
    top = QColor(0xff, 0xc8, 0x60);
    mid = QColor(0xe8, 0x84, 0x22);
    bottom = QColor(0x9a, 0x3c, 0x0c);
    rim = colour::kGoldBright;
    text = QColor(0xff, 0xf8, 0xec);
    if (hot) {
      top = top.lighter(110);
      mid = mid.lighter(115);
      bottom = bottom.lighter(125);
    }
  }
  QLinearGradient fill(0, 0, 0, kStartButton.height());
  fill.setColorAt(0, top);
  fill.setColorAt(0.5, mid);
  fill.setColorAt(1, bottom);
  p.fillPath(shape, fill);
  // Inner bevel and sheen.
  QPainterPath inner = StartShape();
  // The point is scaled by 230/240 and 74/84 first, then shifted by 5 px, so every edge lands 5 px
  // inside: the corner (240, 84) maps to (235, 79).
  QTransform shrink;
  shrink.translate(5, 5);
  shrink.scale((kStartButton.width() - 10.0) / kStartButton.width(),
               (kStartButton.height() - 10.0) / kStartButton.height());
  inner = shrink.map(inner);
  // Disabled lowers the alpha of the bevel line and the sheen to 30 and 20, from 90 and 80.
  p.setPen(QPen(QColor(255, 255, 255, state == ButtonState::Disabled ? 30 : 90), 1.2));
  p.drawPath(inner);
  QLinearGradient sheen(0, 0, 0, kStartButton.height() / 2.0);
  sheen.setColorAt(0, QColor(255, 255, 255, state == ButtonState::Disabled ? 20 : 80));
  sheen.setColorAt(1, QColor(255, 255, 255, 0));
  p.save();
  p.setClipPath(inner);
  p.fillRect(QRectF(0, 0, kStartButton.width(), kStartButton.height() / 2.0), sheen);
  if (state != ButtonState::Disabled) {
    // Gear watermark on the plate.
    p.fillPath(GearPath(QPointF(28, 70), 40, 12, 14), QColor(120, 40, 0, 60));
    p.fillPath(GearPath(QPointF(214, 16), 28, 10, 10), QColor(255, 230, 180, 40));
  }
  p.restore();
  p.setPen(QPen(rim, 1.5));
  p.drawPath(shape);
  QFont font = CaptionFont(34, 900);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 4);
  p.setFont(font);
  // The text box is 2 px shorter than the plate, so centred text sits 1 px above the plate's
  // middle. Pressed shifts it 1 px right and down.
  QRectF textRect(0, 0, kStartButton.width(), kStartButton.height() - 2);
  if (state == ButtonState::Pressed) textRect.translate(1, 1);
  // A dark copy is drawn 2 px lower first, then the light text on top of it.
  p.setPen(QColor(0x5a, 0x20, 0x04, state == ButtonState::Disabled ? 60 : 200));
  p.drawText(textRect.translated(0, 2), Qt::AlignCenter, U("开始游戏"));
  p.setPen(text);
  p.drawText(textRect, Qt::AlignCenter, U("开始游戏"));
  return image;
}

QPainterPath CloseShape() {
  QPainterPath path;
  // The rounded rectangle runs from y -10 to 40 and is cut to the 56 x 40 canvas. The top corners'
  // rounding falls above y 0 and is lost, leaving a square top edge with rounded bottom corners
  // only.
  path.addRoundedRect(QRectF(0, -10, kCloseButton.width(), kCloseButton.height() + 10), 10, 10);
  QPainterPath clip;
  clip.addRect(QRectF(0, 0, kCloseButton.width(), kCloseButton.height()));
  return path.intersected(clip);
}

QImage CloseButton(bool pressed) {
  QImage image = NewCanvas(kCloseButton.width(), kCloseButton.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape = CloseShape();
  if (pressed) {
    MetalPanel(p, shape, QColor(0xd8, 0x50, 0x20), QColor(0x80, 0x20, 0x08), colour::kGoldBright);
  } else {
    MetalPanel(p, shape, QColor(0x3a, 0x32, 0x2c), QColor(0x1a, 0x16, 0x13), QColor(0x9a, 0x72, 0x3e));
  }
  // The centre is (28, 20), so the two round-capped strokes run from (20, 12) to (36, 28) and from
  // (36, 12) to (20, 28).
  QPointF c(kCloseButton.width() / 2.0, kCloseButton.height() / 2.0);
  p.setPen(QPen(pressed ? QColor(0xff, 0xf4, 0xe8) : colour::kGoldBright, 3, Qt::SolidLine, Qt::RoundCap));
  p.drawLine(c + QPointF(-8, -8), c + QPointF(8, 8));
  p.drawLine(c + QPointF(8, -8), c + QPointF(-8, 8));
  return image;
}

// Icons of the side buttons, drawn into a 48 x 44 plate.
enum class SideIcon { Repair, Store, Phone, Community, Cache };

// Draws in coordinates centred on (24, 22), the middle of the 48 x 44 plate. save and restore keep
// the translation, rotation, pen and brush from leaking to the caller.
void DrawSideIcon(QPainter& p, SideIcon icon, const QColor& ink) {
  p.save();
  p.translate(24, 22);
  p.setPen(QPen(ink, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.setBrush(Qt::NoBrush);
  switch (icon) {
    case SideIcon::Repair: {
      // Wrench.
      p.rotate(-45);
      p.drawRoundedRect(QRectF(-2.5, -4, 5, 16), 2, 2);
      QPainterPath head;
      head.addEllipse(QPointF(0, -8), 7, 7);
      QPainterPath jaw;
      // The jaw spans x -2.5 to 2.5 and y -17 to -9. Subtracted from the head circle, whose top is
      // at y -15, it cuts a slot into the top of the head.
      jaw.addRect(QRectF(-2.5, -17, 5, 8));
      p.setBrush(ink);
      p.setPen(Qt::NoPen);
      p.drawPath(head.subtracted(jaw));
      p.drawRoundedRect(QRectF(-2.5, -4, 5, 17), 2, 2);
      break;
    }
    case SideIcon::Store: {
      // Shopping bag.
      p.drawRoundedRect(QRectF(-10, -6, 20, 17), 2, 2);
      // Qt measures arc angles in 1/16 degree, so 0 to 180 * 16 is the upper half of the 12 x 14
      // ellipse, forming the handle above the bag.
      p.drawArc(QRectF(-6, -13, 12, 14), 0, 180 * 16);
      break;
    }
    case SideIcon::Phone: {
      // Phone with a QR glyph.
      p.drawRoundedRect(QRectF(-8, -13, 16, 26), 3, 3);
      p.setPen(Qt::NoPen);
      p.setBrush(ink);
      for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
          // Only cells where i + j is even are filled: the four corners and the centre of the 3 x
          // 3 grid. Each square is 2.8 px on a 3.4 px pitch.
          if ((i + j) % 2 == 0) p.drawRect(QRectF(-5 + i * 3.4, -8 + j * 3.4, 2.8, 2.8));
        }
      }
      p.drawEllipse(QPointF(0, 9.5), 1.5, 1.5);
      break;
    }
    case SideIcon::Community: {
      // Two speech bubbles.
      p.drawRoundedRect(QRectF(-12, -11, 17, 13), 4, 4);
      p.drawLine(QPointF(-8, 2), QPointF(-10, 7));
      p.setBrush(ink);
      p.drawRoundedRect(QRectF(-3, -3, 16, 12), 4, 4);
      p.drawLine(QPointF(9, 9), QPointF(11, 13));
      break;
    }
    case SideIcon::Cache: {
      // Rubbish bin.
      p.drawLine(QPointF(-11, -8), QPointF(11, -8));
      p.drawLine(QPointF(-4, -12), QPointF(4, -12));
      // The bin path is not closed, so its top is not stroked and the lid line at y -8 closes it.
      QPainterPath bin;
      bin.moveTo(-8, -8);
      bin.lineTo(-6, 12);
      bin.lineTo(6, 12);
      bin.lineTo(8, -8);
      p.drawPath(bin);
      p.drawLine(QPointF(-2.5, -3), QPointF(-2, 8));
      p.drawLine(QPointF(2.5, -3), QPointF(2, 8));
      break;
    }
  }
  p.restore();
}

QPainterPath SideShape() {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, kSideButton.width(), kSideButton.height()), 10, 10);
  return path;
}

QImage SideButton(SideIcon icon, bool pressed) {
  QImage image = NewCanvas(kSideButton.width(), kSideButton.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  // The plate is inset 0.75 px, so a centred stroke up to 1.5 px wide stays inside the canvas. The
  // mask in LauncherPictures uses the full-size SideShape instead.
  shape.addRoundedRect(QRectF(0.75, 0.75, kSideButton.width() - 1.5, kSideButton.height() - 1.5), 10, 10);
  // Pressed inverts the look: a bright plate with a dark icon instead of a dark plate with a gold
  // icon.
  if (pressed) {
    MetalPanel(p, shape, QColor(0xf2, 0xaa, 0x48), QColor(0x9a, 0x4a, 0x10), colour::kGoldBright);
    DrawSideIcon(p, icon, QColor(0x2a, 0x14, 0x04));
  } else {
    MetalPanel(p, shape, QColor(0x40, 0x38, 0x31), QColor(0x1c, 0x18, 0x15), QColor(0x8a, 0x6a, 0x40));
    DrawSideIcon(p, icon, colour::kGoldBright);
  }
  return image;
}

QPainterPath QrShape() {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, kQrPicture.width(), kQrPicture.height()), 12, 12);
  return path;
}

QImage QrPicture(bool pressed) {
  QImage image = NewCanvas(kQrPicture.width(), kQrPicture.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  QPainterPath shape;
  shape.addRoundedRect(QRectF(0.75, 0.75, kQrPicture.width() - 1.5, kQrPicture.height() - 1.5), 12, 12);
  MetalPanel(p, shape, QColor(0x34, 0x2d, 0x28), QColor(0x14, 0x11, 0x0f),
             pressed ? colour::kGoldBright : colour::kGold);
  // A code-like pattern on a light card (decorative; the real code comes with the release art).
  const QRectF card(25, 20, 160, 160);
  p.fillRect(card, QColor(0xf6, 0xf1, 0xe8));
  // The card is 160 px wide. With an 8 px margin on each side, the 25 modules share 144 px, so
  // each is 5.76 px.
  const int modules = 25;
  const qreal cell = (card.width() - 16) / modules;
  // A fixed seed gives the same pattern on every call, so the normal and pressed pictures match.
  std::mt19937 rng(2024);
  std::bernoulli_distribution dark(0.48);
  // Antialiasing is off so that cells at fractional coordinates meet without soft seams.
  p.setRenderHint(QPainter::Antialiasing, false);
  auto finder = [&](int mx, int my) {
    // Each finder is a 7 x 7 ink square, with a light ring one cell in and a 3 x 3 ink centre.
    QRectF outer(card.left() + 8 + mx * cell, card.top() + 8 + my * cell, 7 * cell, 7 * cell);
    p.fillRect(outer, colour::kInk);
    p.fillRect(outer.adjusted(cell, cell, -cell, -cell), QColor(0xf6, 0xf1, 0xe8));
    p.fillRect(outer.adjusted(2 * cell, 2 * cell, -2 * cell, -2 * cell), colour::kInk);
  };
  for (int y = 0; y < modules; ++y) {
    for (int x = 0; x < modules; ++x) {
      // Three 8 x 8 corner blocks are kept free: seven modules for the finder plus a one-module
      // gap. On the right the block covers x 17 to 24, and its finder covers 18 to 24. Because of
      // the short-circuit, dark(rng) runs only for cells outside these blocks, so changing the
      // blocks reshuffles the whole pattern.
      bool inFinder = (x < 8 && y < 8) || (x >= modules - 8 && y < 8) || (x < 8 && y >= modules - 8);
      if (!inFinder && dark(rng)) {
        p.fillRect(QRectF(card.left() + 8 + x * cell, card.top() + 8 + y * cell, cell, cell), colour::kInk);
      }
    }
  }
  // The finders are drawn after the cells, at module origins (0, 0), (18, 0) and (0, 18).
  finder(0, 0);
  finder(modules - 7, 0);
  finder(0, modules - 7);
  p.setRenderHint(QPainter::Antialiasing);
  // The emblem in the middle.
  QPointF mid = card.center();
  // A 32 x 32 square at the card's centre (105, 100) is cleared over the cells, so the gear stands
  // on a light ground.
  p.fillRect(QRectF(mid.x() - 16, mid.y() - 16, 32, 32), QColor(0xf6, 0xf1, 0xe8));
  p.fillPath(GearPath(mid, 14, 10, 5), colour::kGold);
  p.setFont(CaptionFont(18, 700));
  ShadowText(p, QRectF(0, 188, kQrPicture.width(), 28), Qt::AlignCenter, U("扫码下载手机版"), colour::kGoldBright);
  p.setFont(CaptionFont(13, 400));
  ShadowText(p, QRectF(0, 216, kQrPicture.width(), 22), Qt::AlignCenter, U("随时掌握铁原最新动态"), colour::kText);
  return image;
}

}  // namespace

// The start group adds a disabled picture at index 143. The side-button triples are listed mask
// first.
PictureSet LauncherPictures() {
  PictureSet set;
  set.bitmaps[130] = Background();
  set.bitmaps[131] = ProgressFill();
  set.bitmaps[132] = BoxBackground();

  AddCaptionButton(set, 137, 142, 141, kBoxButton, U("确定"), 20, ButtonLook::Gold);
  AddCaptionButton(set, 134, 140, 139, kBoxButton, U("取消"), 20, ButtonLook::Steel);
  AddCaptionButton(set, 196, 197, 195, kBoxButton, U("确认退出"), 20, ButtonLook::Ember);
  AddCaptionButton(set, 199, 200, 198, kBoxButton, U("最小化到托盘"), 17, ButtonLook::Steel);

  set.bitmaps[145] = StartButton(ButtonState::Normal, false);
  // The pressed start picture is drawn hot, so it is brighter as well as shifted.
  set.bitmaps[146] = StartButton(ButtonState::Pressed, true);
  set.bitmaps[143] = StartButton(ButtonState::Disabled, false);
  set.bitmaps[144] = MaskFromShape(kStartButton, StartShape());

  set.bitmaps[148] = CloseButton(false);
  set.bitmaps[149] = CloseButton(true);
  set.bitmaps[147] = MaskFromShape(kCloseButton, CloseShape());

  struct Side {
    int mask, normal, pressed;
    SideIcon icon;
  };
  for (const Side& s : {Side{162, 163, 164, SideIcon::Repair}, Side{153, 154, 155, SideIcon::Store},
                        Side{156, 157, 158, SideIcon::Phone}, Side{165, 166, 167, SideIcon::Community},
                        Side{159, 160, 161, SideIcon::Cache}}) {
    set.bitmaps[s.normal] = SideButton(s.icon, false);
    set.bitmaps[s.pressed] = SideButton(s.icon, true);
    // Every side mask has the same shape, but it is rebuilt for each button.
    set.bitmaps[s.mask] = MaskFromShape(kSideButton, SideShape());
  }

  set.bitmaps[190] = QrPicture(false);
  set.bitmaps[191] = QrPicture(true);
  set.bitmaps[189] = MaskFromShape(kQrPicture, QrShape());
  return set;
}

}  // namespace artwork
