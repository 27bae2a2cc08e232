#include "common/controls/QMMsgBox.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>

#include "common/controls/BitmapRegion.h"
#include "common/controls/CxSkinButton.h"
#include "common/controls/UiFont.h"

namespace {

QString DisplayText(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return text;
}

QLabel* MakeLabel(QWidget* parent, const QRect& place, const QFont& font, const QColor& colour, bool wrap) {
  auto* label = new QLabel(parent);
  label->setGeometry(place);
  label->setFont(font);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(wrap);
  label->setAttribute(Qt::WA_TransparentForMouseEvents);  // presses drag the box
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, colour);
  label->setPalette(palette);
  return label;
}

}  // namespace

QMMsgBox::QMMsgBox(QWidget* parent, int layout) : QMMsgBox(parent, layout, MsgBoxSkin::Launcher()) {}

QMMsgBox::QMMsgBox(QWidget* parent, int layout, const MsgBoxSkin& skin)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), skin_(skin), layout_(layout), drag_(this) {
  setModal(true);
  setWindowTitle(QStringLiteral("QMMsgBox"));
  background_ = LoadBitmap(skin_.bitmaps, skin_.background);
  if (!background_.isNull()) {
    ApplyBitmapShape(this, background_);
  } else {
    setFixedSize(519, 300);
  }

  for (const MsgBoxButtonSkin& b : skin_.buttons) {
    auto* button = new CxSkinButton(this, b.controlId);
    QImage mask = b.mask ? LoadBitmapImage(skin_.bitmaps, b.mask) : QImage();
    button->SetPictures(LoadBitmap(skin_.bitmaps, b.normal), LoadBitmap(skin_.bitmaps, b.pressed),
                        LoadBitmap(skin_.bitmaps, b.hover), LoadBitmap(skin_.bitmaps, b.disabled), mask);
    button->setFont(MakeUiFont(20, 400));  // captions are in the pictures; any text would use this face
    button->move(b.position);
    bool shown = (b.shownIn == MsgBoxButtonSkin::ShownIn::ExitLayout && layout_ == kLayoutExit) ||
                 (b.shownIn == MsgBoxButtonSkin::ShownIn::StandardLayouts && layout_ != kLayoutExit);
    button->setVisible(shown);
    int result = b.result;
    connect(button, &CxSkinButton::Command, this, [this, result] { done(result); });
    buttons_[b.controlId] = button;
  }

  title_ = MakeLabel(this, skin_.titleRect, MakeUiFont(skin_.titleFontHeight, skin_.titleFontWeight),
                     skin_.textColour, false);
  message_ = MakeLabel(this, skin_.messageRect, MakeUiFont(skin_.messageFontHeight, skin_.messageFontWeight),
                       skin_.textColour, true);
}

void QMMsgBox::SetTitle(const QString& title) {
  title_->setText(DisplayText(title));
  FitFont(title_, skin_.titleFontHeight, skin_.titleFontWeight, false);
}

void QMMsgBox::SetMessage(const QString& message) {
  message_->setText(DisplayText(message));
  FitFont(message_, skin_.messageFontHeight, skin_.messageFontWeight, true);
}

QString QMMsgBox::Title() const { return title_->text(); }

QString QMMsgBox::Message() const { return message_->text(); }

CxSkinButton* QMMsgBox::Button(int controlId) const {
  auto it = buttons_.find(controlId);
  return it == buttons_.end() ? nullptr : it->second;
}

void QMMsgBox::reject() { done(kResultCancel); }

void QMMsgBox::FitFont(QLabel* label, int cellHeight, int weight, bool wrap) {
  // Long prompts would be clipped by their label at the box's face size; step the size down
  // until the text fits.
  QFont font = MakeUiFont(cellHeight, weight);
  const QRect place(QPoint(0, 0), label->size());
  const int flags = Qt::AlignCenter | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
  while (font.pixelSize() > 11) {
    QRect needed = QFontMetrics(font).boundingRect(place, flags, label->text());
    if (needed.height() <= place.height() && needed.width() <= place.width()) break;
    font.setPixelSize(font.pixelSize() - 1);
  }
  label->setFont(font);
}

void QMMsgBox::CentreOverParent() {
  QRect over;
  if (QWidget* owner = parentWidget()) {
    over = owner->window()->frameGeometry();
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    over = screen->availableGeometry();
  }
  if (over.isValid()) {
    move(over.left() + (over.width() - width()) / 2, over.top() + (over.height() - height()) / 2);
  }
}

void QMMsgBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  if (!background_.isNull()) painter.drawPixmap(0, 0, background_);
}

void QMMsgBox::showEvent(QShowEvent* event) {
  if (!centred_) {
    centred_ = true;
    CentreOverParent();
  }
  QDialog::showEvent(event);
}

void QMMsgBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void QMMsgBox::mousePressEvent(QMouseEvent* event) {
  if (!drag_.Press(event)) QDialog::mousePressEvent(event);
}

void QMMsgBox::mouseMoveEvent(QMouseEvent* event) {
  if (!drag_.Move(event)) QDialog::mouseMoveEvent(event);
}

void QMMsgBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!drag_.Release(event)) QDialog::mouseReleaseEvent(event);
}
