// Window and button shapes from pictures: every horizontal run of pixels that are not pure
// white (RGB(255,255,255)) belongs to the shape; pure white is cut away.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QRegion>

QRegion RegionFromBitmap(const QImage& picture);
QRegion RegionFromBitmap(const QPixmap& picture);

class QWidget;
// Shapes a top-level window from its background picture: size of the picture, moved to 0, 0,
// with the picture's region as its mask (clicks on the cut-away parts reach what is behind).
void ApplyBitmapShape(QWidget* window, const QPixmap& background);
