// Drawing helpers for the launcher's and installer's pictures: the house palette, CJK captions,
// metal panels, gears, picture buttons with their masks, and the white outside of shaped windows.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QSize>
#include <QString>
#include <functional>
#include <map>

namespace artwork {

// Warm dark-metal palette.
namespace colour {
const QColor kInk(0x12, 0x0f, 0x0d);
const QColor kPanel(0x1e, 0x1a, 0x17);
const QColor kPanelLight(0x2f, 0x29, 0x24);
const QColor kSteel(0x6b, 0x64, 0x5c);
const QColor kSteelLight(0xa8, 0xa0, 0x96);
const QColor kGold(0xe3, 0x9b, 0x3a);
const QColor kGoldBright(0xff, 0xcf, 0x7a);
const QColor kGoldDeep(0x9a, 0x55, 0x16);
const QColor kEmber(0xd2, 0x4a, 0x1c);
const QColor kText(0xd6, 0xd2, 0xcc);
}  // namespace colour

// The pictures of one program, by resource id, plus its icon.
struct PictureSet {
  std::map<int, QImage> bitmaps;
};

// Sizes both programs share: the window and the message box's buttons.
inline const QSize kWindow(1280, 720);
inline const QSize kBoxButton(143, 46);

// Texts in these sources are UTF-8.
inline QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

QString CjkFamily();
QFont CaptionFont(int pixelSize, int weight);

// A fresh opaque canvas.
QImage NewCanvas(int width, int height, const QColor& fill);

// Picture-button looks and states.
enum class ButtonLook { Gold, Steel, Ember };
enum class ButtonState { Normal, Pressed, Disabled };

// Draws a caption button: bevelled metal plate with its caption centred.
QImage CaptionButton(const QSize& size, const QString& caption, int fontPx, ButtonLook look, ButtonState state,
                     qreal radius = 8);
// Mask picture: black where the shape is, pure white elsewhere (no anti-aliasing).
QImage MaskFromShape(const QSize& size, const QPainterPath& shape);
// Paints pure white outside the shape and keeps the inside free of pure white pixels, so that
// the window region built from the picture is exactly the shape.
void WhiteOutside(QImage& image, const QPainterPath& shape);

// A gear outline centred at c with the given outer radius and tooth count.
QPainterPath GearPath(const QPointF& c, qreal radius, int teeth, qreal hubRadius);
// Dark brushed-metal fill of a shape with a thin warm rim.
void MetalPanel(QPainter& p, const QPainterPath& shape, const QColor& top, const QColor& bottom, const QColor& rim);
// Text with a dark drop shadow.
void ShadowText(QPainter& p, const QRectF& rect, int flags, const QString& text, const QColor& colour);
// Big metallic title letters.
void MetalTitle(QPainter& p, const QRectF& rect, int flags, const QString& text, int pixelSize);
// Rising sparks scattered over a rectangle (deterministic).
void Sparks(QPainter& p, const QRectF& area, int count, unsigned seed);
// A faint background of large gears.
void GearBackdrop(QPainter& p, const QSize& size);
// The launcher's and installer's application icon (transparent outside).
QImage AppIcon(int size);

PictureSet LauncherPictures();
PictureSet InstallerPictures();

}  // namespace artwork
