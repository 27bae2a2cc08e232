/*
 * Builds a frameless modal dialog from a MsgBoxSkin: the background sizes and shapes the window,
 * each skin button becomes a CxSkinButton whose click ends the dialog with its entry's result, and
 * two plain-text labels hold title and message. Setting a text normalises line breaks, then
 * shrinks the font to fit. The first show centres the box; presses reach the drag helper first.
 */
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
  // "\r\n" must be replaced before lone "\r", or each such line break would become two.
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
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), m_skin(skin), m_layout(layout), m_drag(this) {
  setModal(true);
  setWindowTitle(QStringLiteral("QMMsgBox"));
  m_background = LoadBitmap(m_skin.bitmaps, m_skin.background);
  if (!m_background.isNull()) {
    ApplyBitmapShape(this, m_background);
  } else {
    // Without a background the box keeps this fixed size, has no mask and paints nothing behind
    // its labels.
    setFixedSize(519, 300);
  }

  for (const MsgBoxButtonSkin& b : m_skin.buttons) {
    auto* button = new CxSkinButton(this, b.controlId);
    QImage mask = b.mask ? LoadBitmapImage(m_skin.bitmaps, b.mask) : QImage();
    button->SetPictures(LoadBitmap(m_skin.bitmaps, b.normal), LoadBitmap(m_skin.bitmaps, b.pressed),
                        LoadBitmap(m_skin.bitmaps, b.hover), LoadBitmap(m_skin.bitmaps, b.disabled), mask);
    button->setFont(MakeUiFont(20, 400));  // captions are in the pictures; any text would use this face
    button->move(b.position);
    // Every layout other than exit shows the standard buttons, so standard and repair look alike;
    // ShownIn::Never matches neither test and stays hidden.
    bool shown = (b.shownIn == MsgBoxButtonSkin::ShownIn::ExitLayout && m_layout == kLayoutExit) ||
                 (b.shownIn == MsgBoxButtonSkin::ShownIn::StandardLayouts && m_layout != kLayoutExit);
    button->setVisible(shown);
    int result = b.result;
    // result is captured by value, so each button ends the dialog with its own entry's result.
    connect(button, &CxSkinButton::Command, this, [this, result] { done(result); });
    m_buttons[b.controlId] = button;
  }

  m_title = MakeLabel(this, m_skin.titleRect, MakeUiFont(m_skin.titleFontHeight, m_skin.titleFontWeight),
                      m_skin.textColour, false);
  m_message = MakeLabel(this, m_skin.messageRect, MakeUiFont(m_skin.messageFontHeight, m_skin.messageFontWeight),
                        m_skin.textColour, true);
}

void QMMsgBox::SetTitle(const QString& title) {
  m_title->setText(DisplayText(title));
  FitFont(m_title, m_skin.titleFontHeight, m_skin.titleFontWeight, false);
}

void QMMsgBox::SetMessage(const QString& message) {
  m_message->setText(DisplayText(message));
  FitFont(m_message, m_skin.messageFontHeight, m_skin.messageFontWeight, true);
}

QString QMMsgBox::Title() const {
  return m_title->text();
}

QString QMMsgBox::Message() const {
  return m_message->text();
}

CxSkinButton* QMMsgBox::Button(int controlId) const {
  auto it = m_buttons.find(controlId);
  // Buttons hidden by the layout are still found; ids not in the skin, such as kIdConfirm with the
  // installer skin, give nullptr.
  return it == m_buttons.end() ? nullptr : it->second;
}

void QMMsgBox::reject() {
  done(kResultCancel);
}

void QMMsgBox::FitFont(QLabel* label, int cellHeight, int weight, bool wrap) {
  // Long prompts would be clipped by their label at the box's face size; step the size down
  // until the text fits.
  QFont font = MakeUiFont(cellHeight, weight);
  const QRect place(QPoint(0, 0), label->size());
  const int flags = Qt::AlignCenter | (wrap ? Qt::TextWordWrap : Qt::TextSingleLine);
  // Shrinks one pixel at a time and stops at 11 px even if the text still overflows; the label's
  // geometry must already be set, as the constructor does.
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
    // Example: centring over a 1920-wide area at x 0, a 519-wide box lands at x 700.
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
  if (!m_background.isNull()) painter.drawPixmap(0, 0, m_background);
}

void QMMsgBox::showEvent(QShowEvent* event) {
  // Only the first show centres, so a box shown again keeps the place it was dragged to.
  if (!m_centred) {
    m_centred = true;
    CentreOverParent();
  }
  QDialog::showEvent(event);
}

void QMMsgBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    // Accepting Esc here keeps QDialog from calling reject, which would cancel.
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void QMMsgBox::mousePressEvent(QMouseEvent* event) {
  // The drag helper reports whether it used the event; otherwise the dialog's default handling
  // runs.
  if (!m_drag.Press(event)) QDialog::mousePressEvent(event);
}

void QMMsgBox::mouseMoveEvent(QMouseEvent* event) {
  if (!m_drag.Move(event)) QDialog::mouseMoveEvent(event);
}

void QMMsgBox::mouseReleaseEvent(QMouseEvent* event) {
  if (!m_drag.Release(event)) QDialog::mouseReleaseEvent(event);
}
