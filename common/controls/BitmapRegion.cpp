/*
 * Turns a picture into a widget shape: each row is scanned for half-open runs of pixels that are
 * not pure white, equal consecutive rows merge into one band of rectangles, and the bands are
 * united pairwise.
 */
#include "common/controls/BitmapRegion.h"

#include <QWidget>
#include <vector>

namespace {

// Unions regions pairwise, so that building a large picture's region stays fast.
QRegion UniteAll(std::vector<QRegion>& parts, size_t begin, size_t end) {
  // An empty span gives an empty region, so a picture with no kept pixels yields an empty shape.
  if (begin >= end) return QRegion();
  if (end - begin == 1) return parts[begin];
  size_t mid = begin + (end - begin) / 2;
  return UniteAll(parts, begin, mid).united(UniteAll(parts, mid, end));
}

}  // namespace

QRegion RegionFromBitmap(const QImage& picture) {
  if (picture.isNull()) return QRegion();
  // ARGB32 lets each scan line be read as QRgb; the 0xFFFFFF test ignores alpha, so white of any
  // transparency is cut away.
  QImage image = picture.convertToFormat(QImage::Format_ARGB32);
  std::vector<QRegion> rows;
  rows.reserve(image.height());
  // Consecutive rows with identical runs become one band.
  std::vector<std::pair<int, int>> previousRuns;
  int bandTop = 0;
  // Emits the band from bandTop up to, not including, bandBottom; rows with no runs add nothing.
  // Example: rows 0 to 4 with run (2, 8) and a different row 5 give QRect(2, 0, 6, 5).
  auto flush = [&](int bandBottom) {
    if (previousRuns.empty() || bandBottom <= bandTop) return;
    QRegion band;
    for (const auto& [x0, x1] : previousRuns) band += QRect(x0, bandTop, x1 - x0, bandBottom - bandTop);
    rows.push_back(band);
  };
  for (int y = 0; y < image.height(); ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    std::vector<std::pair<int, int>> runs;
    int x = 0;
    while (x < image.width()) {
      while (x < image.width() && (line[x] & 0xFFFFFF) == 0xFFFFFF) ++x;
      if (x >= image.width()) break;
      int start = x;
      while (x < image.width() && (line[x] & 0xFFFFFF) != 0xFFFFFF) ++x;
      runs.emplace_back(start, x);
    }
    if (runs != previousRuns) {
      flush(y);
      previousRuns = std::move(runs);
      bandTop = y;
    }
  }
  flush(image.height());
  return UniteAll(rows, 0, rows.size());
}

QRegion RegionFromBitmap(const QPixmap& picture) {
  return RegionFromBitmap(picture.toImage());
}

void ApplyBitmapShape(QWidget* window, const QPixmap& background) {
  if (!window || background.isNull()) return;
  window->setFixedSize(background.size());
  window->move(0, 0);
  window->setMask(RegionFromBitmap(background));
}
