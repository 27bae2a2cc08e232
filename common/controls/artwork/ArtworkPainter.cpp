/*
 * Shared drawing routines for the generated pictures. CjkFamily and CaptionFont choose the caption
 * face, NewCanvas gives opaque RGB32 canvases, and the painters layer gradients, sheen, rims and
 * text onto them. CaptionButton takes its colours from ColoursFor. GearPath feeds GearBackdrop and
 * AppIcon. WhiteOutside uses MaskFromShape so that a shaped picture is pure white outside its
 * shape and free of pure white inside. MetalPanel and Sparks use fixed seeds, so every run draws
 * identical pixels.
 */
#include "ArtworkPainter.h"

#include <QFontDatabase>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QStringList>
#include <cmath>
#include <random>

namespace artwork {

QString CjkFamily() {
  // Found once and cached; unlike UiFontFamily, the fallback is the literal sans-serif, which main
  // checks to detect a missing CJK face.
  static const QString family = [] {
    const QStringList installed = QFontDatabase::families();
    for (const char* name :
         {"Microsoft YaHei", "WenQuanYi Micro Hei", "Noto Sans CJK SC", "Source Han Sans SC", "Droid Sans Fallback"}) {
      if (installed.contains(QString::fromUtf8(name), Qt::CaseInsensitive)) return QString::fromUtf8(name);
    }
    return QStringLiteral("sans-serif");
  }();
  return family;
}

QFont CaptionFont(int pixelSize, int weight) {
  QFont font(CjkFamily());
  font.setPixelSize(pixelSize);
  font.setWeight(static_cast<QFont::Weight>(weight));
  // Hinting is turned off and antialiasing preferred, so glyph shapes follow their outlines rather
  // than the pixel grid.
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QImage NewCanvas(int width, int height, const QColor& fill) {
  // RGB32 has no alpha, so every canvas is opaque; the fill sets every pixel before any painting.
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(fill);
  return image;
}

namespace {

struct LookColours {
  QColor top, bottom, rim, text, glow;
};

// The colours are the plate gradient's top and bottom, the rim pen, the caption colour and a glow.
// Pressed lightens the look's plate and rim; Disabled replaces the whole look with greys and a
// fully transparent glow.
LookColours ColoursFor(ButtonLook look, ButtonState state) {
  LookColours c;
  switch (look) {
    case ButtonLook::Gold:
      c = {QColor(0xf4, 0xb4, 0x52), QColor(0xa8, 0x5a, 0x14), colour::kGoldBright, QColor(0x2a, 0x16, 0x06),
           QColor(255, 220, 150)};
      break;
    case ButtonLook::Ember:
      c = {QColor(0xe8, 0x62, 0x2c), QColor(0x86, 0x22, 0x0c), QColor(0xff, 0xa0, 0x60), QColor(0xff, 0xf2, 0xe4),
           QColor(255, 170, 120)};
      break;
    case ButtonLook::Steel:
      c = {QColor(0x55, 0x4e, 0x47), QColor(0x26, 0x22, 0x1f), QColor(0x8c, 0x82, 0x76), colour::kText,
           QColor(220, 210, 200)};
      break;
  }
  if (state == ButtonState::Pressed) {
    c.top = c.top.lighter(118);
    c.bottom = c.bottom.lighter(125);
    c.rim = c.rim.lighter(110);
  } else if (state == ButtonState::Disabled) {
    c = {QColor(0x4a, 0x47, 0x44), QColor(0x2c, 0x2a, 0x28), QColor(0x5e, 0x5a, 0x56), QColor(0x8a, 0x86, 0x80),
         QColor(0, 0, 0, 0)};
  }
  return c;
}

}  // namespace

QImage CaptionButton(const QSize& size, const QString& caption, int fontPx, ButtonLook look, ButtonState state,
                     qreal radius) {
  // Outside the shape the mask shows what lies behind; a dark fill keeps anti-aliased edges dark.
  QImage image = NewCanvas(size.width(), size.height(), colour::kPanel);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  LookColours c = ColoursFor(look, state);
  // The half-pixel inset puts the 1-pixel rim on pixel centres inside the image; for 143x46 the
  // outline spans 0.5 to 142.5 by 0.5 to 45.5.
  QRectF outer(0.5, 0.5, size.width() - 1.0, size.height() - 1.0);
  QPainterPath shape;
  shape.addRoundedRect(outer, radius, radius);

  // The stops at 0.48 and 0.52 make a sharp step across the middle: the top half darkens slightly
  // towards it, and the bottom half starts lighter than its base colour.
  QLinearGradient fill(0, 0, 0, size.height());
  fill.setColorAt(0, c.top);
  fill.setColorAt(0.48, c.top.darker(108));
  fill.setColorAt(0.52, c.bottom.lighter(112));
  fill.setColorAt(1, c.bottom);
  p.fillPath(shape, fill);

  // Upper sheen.
  QPainterPath sheen;
  // The sheen covers the upper half, inset by 3 pixels; for a 46-pixel button the outer rect is 45
  // tall, so the sheen runs from y 3.5 to 23.0.
  QRectF top(outer.adjusted(3, 3, -3, -outer.height() / 2));
  sheen.addRoundedRect(top, radius - 2, radius - 2);
  QLinearGradient shine(0, top.top(), 0, top.bottom());
  shine.setColorAt(0, QColor(255, 255, 255, state == ButtonState::Disabled ? 18 : 70));
  shine.setColorAt(1, QColor(255, 255, 255, 0));
  p.fillPath(sheen, shine);

  p.setPen(QPen(c.rim, 1.2));
  p.drawPath(shape);
  p.setPen(QPen(QColor(0, 0, 0, 120), 1));
  p.drawRoundedRect(outer.adjusted(1.5, 1.5, -1.5, -1.5), radius - 1, radius - 1);

  if (!caption.isEmpty()) {
    p.setFont(CaptionFont(fontPx, 700));
    QRectF textRect(0, 0, size.width(), size.height());
    // Pressed shifts the caption one pixel down and right so that it reads as pushed in.
    if (state == ButtonState::Pressed) textRect.translate(1, 1);
    // Dark captions (gold's text has low lightness) get a faint light copy one pixel lower, and
    // light captions get a dark one, drawn before the caption itself.
    bool darkText = c.text.lightness() < 128;
    p.setPen(darkText ? QColor(255, 240, 210, 110) : QColor(0, 0, 0, 150));
    p.drawText(textRect.translated(0, 1), Qt::AlignCenter, caption);
    p.setPen(c.text);
    p.drawText(textRect, Qt::AlignCenter, caption);
  }
  return image;
}

QImage MaskFromShape(const QSize& size, const QPainterPath& shape) {
  // Antialiasing is off, so each pixel is either pure black inside or pure white outside, with
  // nothing in between.
  QImage mask = NewCanvas(size.width(), size.height(), Qt::white);
  QPainter p(&mask);
  p.setRenderHint(QPainter::Antialiasing, false);
  p.fillPath(shape, Qt::black);
  return mask;
}

void WhiteOutside(QImage& image, const QPainterPath& shape) {
  QImage mask = MaskFromShape(image.size(), shape);
  for (int y = 0; y < image.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    const auto* maskLine = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int x = 0; x < image.width(); ++x) {
      // Pixels that are white in the mask become opaque white; inside pixels that happen to be
      // pure white are nudged to FEFEFE so they are not taken for outside.
      if ((maskLine[x] & 0xFFFFFF) == 0xFFFFFF) {
        line[x] = 0xFFFFFFFF;
      } else if ((line[x] & 0xFFFFFF) == 0xFFFFFF) {
        line[x] = 0xFFFEFEFE;
      }
    }
  }
}

QPainterPath GearPath(const QPointF& c, qreal radius, int teeth, qreal hubRadius) {
  QPainterPath path;
  const qreal inner = radius * 0.84;
  const int points = teeth * 4;
  for (int i = 0; i < points; ++i) {
    qreal angle = (2 * M_PI * i) / points;
    qreal r = (i % 4 == 1 || i % 4 == 2) ? radius : inner;
    QPointF pt(c.x() + r * std::cos(angle), c.y() + r * std::sin(angle));
    if (i == 0)
      path.moveTo(pt);
    else
      path.lineTo(pt);
  }
  path.closeSubpath();
  if (hubRadius > 0) path.addEllipse(c, hubRadius, hubRadius);
  // Odd-even filling makes the hub ellipse a hole in the gear.
  path.setFillRule(Qt::OddEvenFill);
  return path;
}

void MetalPanel(QPainter& p, const QPainterPath& shape, const QColor& top, const QColor& bottom, const QColor& rim) {
  QRectF box = shape.boundingRect();
  QLinearGradient fill(box.topLeft(), box.bottomLeft());
  fill.setColorAt(0, top);
  fill.setColorAt(1, bottom);
  p.fillPath(shape, fill);
  // Fine horizontal brushing.
  p.save();
  p.setClipPath(shape);
  // The fixed seed keeps the brushing the same on every run; every second row gets a white line
  // with alpha from 0 to 10.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> alpha(0, 10);
  for (int y = static_cast<int>(box.top()); y < box.bottom(); y += 2) {
    p.setPen(QColor(255, 255, 255, alpha(rng)));
    p.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
  }
  p.restore();
  p.save();
  // With no brush, drawPath only strokes the rim over the fill.
  p.setBrush(Qt::NoBrush);
  p.setPen(QPen(rim, 1.5));
  p.drawPath(shape);
  p.restore();
}

void ShadowText(QPainter& p, const QRectF& rect, int flags, const QString& text, const QColor& colour) {
  p.setPen(QColor(0, 0, 0, 170));
  p.drawText(rect.translated(1.5, 1.5), flags, text);
  p.setPen(colour);
  p.drawText(rect, flags, text);
}

void MetalTitle(QPainter& p, const QRectF& rect, int flags, const QString& text, int pixelSize) {
  QFont font = CaptionFont(pixelSize, 900);
  // Letter spacing grows with the size at 8% of the pixel size, for example about 10.6 pixels at
  // 132.
  font.setLetterSpacing(QFont::AbsoluteSpacing, pixelSize * 0.08);
  QPainterPath path;
  QFontMetricsF metrics(font);
  QRectF bounds = metrics.boundingRect(rect, flags, text);
  // addText places text by its baseline, so the ascent is added to the top of the laid-out bounds
  // to put the path where drawText would place the letters.
  path.addText(bounds.left(), bounds.top() + metrics.ascent(), font, text);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  // Glow and shadow below the letters.
  for (int i = 6; i >= 1; --i) {
    p.setPen(QPen(QColor(210, 110, 30, 14), i * 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(path);
  }
  p.fillPath(path.translated(3, 4), QColor(0, 0, 0, 190));
  // The gradient spans the text bounds: light steel that steps sharply darker between 0.45 and
  // 0.5, then turns to gold towards the bottom.
  QLinearGradient steel(0, bounds.top(), 0, bounds.bottom());
  steel.setColorAt(0, QColor(0xfa, 0xf2, 0xe6));
  steel.setColorAt(0.45, QColor(0xc8, 0xbe, 0xb0));
  steel.setColorAt(0.5, QColor(0x7a, 0x70, 0x66));
  steel.setColorAt(0.75, colour::kGold);
  steel.setColorAt(1, colour::kGoldDeep);
  p.fillPath(path, steel);
  p.setPen(QPen(QColor(0x3a, 0x22, 0x0e), 1.2));
  p.drawPath(path);
  p.restore();
}

void Sparks(QPainter& p, const QRectF& area, int count, unsigned seed) {
  // The seed fixes every position and size, so the same seed always gives the same sparks.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<qreal> x(area.left(), area.right());
  std::uniform_real_distribution<qreal> y(area.top(), area.bottom());
  std::uniform_real_distribution<qreal> unit(0, 1);
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < count; ++i) {
    QPointF at(x(rng), y(rng));
    qreal heat = unit(rng);
    // heat, in [0,1), sets both size and brightness: heat 0.5 gives r 1.5, a glow radius of 6 and
    // a core alpha of 180; heat above 0.6 uses the brighter gold.
    qreal r = 0.6 + heat * 1.8;
    QRadialGradient glow(at, r * 4);
    QColor core = heat > 0.6 ? colour::kGoldBright : colour::kGold;
    core.setAlpha(static_cast<int>(120 + heat * 120));
    glow.setColorAt(0, core);
    glow.setColorAt(0.3, QColor(core.red(), core.green() / 2, 20, core.alpha() / 3));
    glow.setColorAt(1, QColor(0, 0, 0, 0));
    p.setBrush(glow);
    p.drawEllipse(at, r * 4, r * 4);
    // A short trail upwards.
    QLinearGradient trail(at, at + QPointF(0, 10 + heat * 14));
    trail.setColorAt(0, QColor(255, 190, 90, 90));
    trail.setColorAt(1, QColor(255, 120, 20, 0));
    p.setBrush(trail);
    // The trail rectangle is 0.8 r wide and 10 to 24 pixels long, and starts at the spark's
    // centre.
    p.drawRect(QRectF(at.x() - r * 0.4, at.y(), r * 0.8, 10 + heat * 14));
  }
  p.restore();
}

void GearBackdrop(QPainter& p, const QSize& size) {
  p.save();
  p.setRenderHint(QPainter::Antialiasing);
  struct Gear {
    qreal x, y, r;
    int teeth;
    int alpha;
  };
  const qreal w = size.width(), h = size.height();
  // Positions and radii are fractions of the canvas: for 1280x720 the first gear sits at (947.2,
  // 288) with radius 302.4 and 22 teeth.
  for (const Gear& g : {Gear{w * 0.74, h * 0.40, h * 0.42, 22, 60}, Gear{w * 0.94, h * 0.80, h * 0.24, 14, 50},
                        Gear{w * 0.12, h * 0.95, h * 0.28, 16, 35}, Gear{w * 0.55, h * 0.02, h * 0.16, 12, 30}}) {
    // The hub is 35% of the radius and becomes a hole through GearPath's odd-even fill.
    QPainterPath gear = GearPath(QPointF(g.x, g.y), g.r, g.teeth, g.r * 0.35);
    QLinearGradient fill(g.x - g.r, g.y - g.r, g.x + g.r, g.y + g.r);
    fill.setColorAt(0, QColor(0x5a, 0x50, 0x48, g.alpha));
    fill.setColorAt(1, QColor(0x20, 0x1a, 0x16, g.alpha));
    p.fillPath(gear, fill);
    p.setPen(QPen(QColor(0xe3, 0x9b, 0x3a, g.alpha / 2), 1.2));
    p.drawPath(gear);
    p.setPen(QPen(QColor(0, 0, 0, g.alpha), 3));
    p.drawEllipse(QPointF(g.x, g.y), g.r * 0.6, g.r * 0.6);
  }
  p.restore();
}

QImage AppIcon(int size) {
  // Unlike the NewCanvas canvases, the icon is ARGB with a transparent fill, so the corners
  // outside the plate stay see-through.
  QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
  icon.fill(Qt::transparent);
  QPainter p(&icon);
  p.setRenderHint(QPainter::Antialiasing);
  const qreal s = size;
  QPainterPath plate;
  plate.addRoundedRect(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92), s * 0.2, s * 0.2);
  MetalPanel(p, plate, QColor(0x3a, 0x32, 0x2c), colour::kInk, colour::kGold);
  QPainterPath gear = GearPath(QPointF(s / 2, s / 2), s * 0.38, 12, s * 0.2);
  QLinearGradient gold(0, s * 0.1, 0, s * 0.9);
  gold.setColorAt(0, colour::kGoldBright);
  gold.setColorAt(1, colour::kGoldDeep);
  p.fillPath(gear, gold);
  // The outline width scales with the size, giving 2 pixels at 256.
  p.setPen(QPen(QColor(0x3a, 0x22, 0x0e), s / 128.0));
  p.drawPath(gear);
  p.setFont(CaptionFont(static_cast<int>(s * 0.26), 900));
  p.setPen(colour::kGoldBright);
  p.drawText(QRectF(0, 0, s, s), Qt::AlignCenter, QString::fromUtf8("铁"));
  return icon;
}

}  // namespace artwork
