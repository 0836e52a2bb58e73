/*
 * Lets the user edit a plate in place: transparent digit boxes and a letter drop-down stand on a
 * ground drawn by the plate painters. The layout's margins and city column repeat the strip and
 * city widths given to those painters, so they must change together. User edits end in
 * emitChanged(), which sends the whole text from plateText(), finished or not; isComplete() tells
 * whether such a text is a full plate.
 */
#include "app/core/widgets/app_iran_plate_field.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"

namespace brivel {

namespace {

constexpr int kStripWidth = 40;
constexpr int kCityWidth = 64;
constexpr int kHeight = 60;

QString inkSheet(const QColor& ink, const QString& widget) {
  // QColor::name() gives #rrggbb without alpha, so the ink is always opaque here.
  return QStringLiteral("%1 { background: transparent; border: none; padding: 0; margin: 0; color: %2; }")
      .arg(widget, ink.name());
}

// The letter drop-down: only the letter (or the hint) in the plate's ink on the plate, no frame
// or arrow. The list it opens keeps the application's own look, so it reads in both appearances.
class PlateLetterBox final : public QComboBox {
 public:
  PlateLetterBox(QColor ink, QWidget* parent) : QComboBox(parent), ink_(ink) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Index -1 means no letter is chosen yet; the hint is then drawn in the ink at alpha 110 of
    // 255.
    const bool chosen = currentIndex() >= 0;
    if (hasFocus()) {
      p.setPen(QPen(QColor(ink_.red(), ink_.green(), ink_.blue(), 70), 1));
      // The half-pixel insets centre the 1 px line on pixels, which keeps its straight sides
      // sharp.
      p.drawRoundedRect(QRectF(rect()).adjusted(3.5, 6.5, -3.5, -6.5), 6, 6);
    }
    p.setPen(chosen ? ink_ : QColor(ink_.red(), ink_.green(), ink_.blue(), 110));
    p.setFont(font());
    p.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine, chosen ? currentText() : placeholderText());
  }

 private:
  QColor ink_;
};

}  // namespace

const QStringList& AppIranPlateField::letters() {
  // The drop-down is filled from this list in this order, so a position here is also an index
  // there; the constructor relies on that.
  static const QStringList all{
      QStringLiteral("الف"), QStringLiteral("ب"), QStringLiteral("پ"), QStringLiteral("ت"), QStringLiteral("ث"),
      QStringLiteral("ج"),   QStringLiteral("چ"), QStringLiteral("د"), QStringLiteral("ز"), QStringLiteral("ژ"),
      QStringLiteral("س"),   QStringLiteral("ش"), QStringLiteral("ص"), QStringLiteral("ط"), QStringLiteral("ع"),
      QStringLiteral("ف"),   QStringLiteral("ق"), QStringLiteral("ک"), QStringLiteral("گ"), QStringLiteral("ل"),
      QStringLiteral("م"),   QStringLiteral("ن"), QStringLiteral("و"), QStringLiteral("ه"), QStringLiteral("ی")};
  return all;
}

bool AppIranPlateField::isComplete(const QString& text) {
  // Takes Latin digits and single spaces only: "12 ب 345 ایران 67" passes. With no letter chosen
  // plateText() has two spaces in a row, which \S+ rejects. The letter itself isn't checked
  // against letters().
  static const QRegularExpression shape(QStringLiteral("^[0-9]{2} \\S+ [0-9]{3} ایران [0-9]{2}$"));
  return shape.match(text).hasMatch();
}

AppIranPlateField::AppIranPlateField(const QString& value, bool enabled, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("appIranPlateField"));
  // A plate reads left to right whatever the page's direction.
  setLayoutDirection(Qt::LeftToRight);
  setMaximumSize(360, kHeight);
  setMinimumHeight(kHeight);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

  auto* row = new QHBoxLayout(this);
  const int b = int(style_.border);
  // At a width of 360 the painted city line covers x 294 to 296. The right margin puts the city
  // column at 360 - 2 - 64 = 294, and that column's own left margin of 2 keeps its content off the
  // line.
  row->setContentsMargins(kStripWidth + b, b, b, b);
  row->setSpacing(0);

  left_ = digitBox(2, kHeight - 2 * b);
  left_->setObjectName(QStringLiteral("plateLeft"));
  row->addWidget(left_, 3);

  letter_ = new PlateLetterBox(style_.ink, this);
  letter_->setObjectName(QStringLiteral("plateLetter"));
  letter_->addItems(letters());
  letter_->setPlaceholderText(QStringLiteral("حرف"));
  // Adding items to an empty combo box selects the first one; this clears it, so no letter is
  // reported before the user picks one.
  letter_->setCurrentIndex(-1);
  letter_->setFrame(false);
  letter_->setFont(iranPlateFont(18));
  letter_->setLayoutDirection(Qt::RightToLeft);
  letter_->setMinimumWidth(0);
  // Ignored widths let the stretch factors 3, 4 and 4 alone share the space. At 360 wide, 252 px
  // remain for them: about 69, 92 and 92.
  letter_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(letter_, 4);

  right_ = digitBox(3, kHeight - 2 * b);
  right_->setObjectName(QStringLiteral("plateRight"));
  row->addWidget(right_, 4);

  auto* cityColumn = new QWidget(this);
  cityColumn->setFixedWidth(kCityWidth);
  auto* cityLayout = new QVBoxLayout(cityColumn);
  cityLayout->setContentsMargins(b, 2, 0, 2);
  cityLayout->setSpacing(0);
  auto* word = new QLabel(QStringLiteral("ایران"), cityColumn);
  word->setFont(iranPlateFont(10));
  word->setAlignment(Qt::AlignCenter);
  word->setStyleSheet(inkSheet(style_.ink, QStringLiteral("QLabel")));
  cityLayout->addWidget(word);
  city_ = digitBox(2, 28);
  city_->setObjectName(QStringLiteral("plateCity"));
  cityLayout->addWidget(city_);
  cityLayout->addStretch(1);
  row->addWidget(cityColumn);

  // A value that doesn't parse leaves the boxes empty. Digits are turned into Latin ones because
  // isComplete() takes no others, and a letter outside the list gives index -1, so none is chosen.
  if (const std::optional<IranPlateParts> parts = IranPlateParts::parse(value)) {
    left_->setText(toLatinDigits(parts->left));
    right_->setText(toLatinDigits(parts->right));
    city_->setText(toLatinDigits(parts->city));
    letter_->setCurrentIndex(int(letters().indexOf(parts->letter)));
  }
  // activated and the boxes' textEdited fire for user actions, not for values set in code, so
  // filling in the start value emits nothing.
  connect(letter_, &QComboBox::activated, this, [this] { emitChanged(); });
  setEnabled(enabled);
}

QLineEdit* AppIranPlateField::digitBox(int maxDigits, int height) {
  auto* box = new QLineEdit(this);
  box->setFrame(false);
  box->setAlignment(Qt::AlignCenter);
  box->setLayoutDirection(Qt::LeftToRight);
  box->setPlaceholderText(QStringLiteral("--"));
  // The small city box keeps its digits whole.
  box->setFont(iranPlateFont(height < 40 ? 18 : 20));
  box->setFixedHeight(height);
  box->setTextMargins(0, 0, 0, 0);
  box->setMinimumWidth(0);
  box->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  box->setMaxLength(maxDigits);
  box->setInputMethodHints(Qt::ImhDigitsOnly);
  // Persian and Arabic-Indic digits become Latin as they are typed; anything else is dropped.
  box->setValidator(new FormatterValidator(std::make_shared<LatinDigitsFormatter>(maxDigits), box));
  QPalette palette = box->palette();
  palette.setColor(QPalette::Text, style_.ink);
  palette.setColor(QPalette::PlaceholderText, QColor(style_.ink.red(), style_.ink.green(), style_.ink.blue(), 90));
  palette.setColor(QPalette::Base, Qt::transparent);
  box->setPalette(palette);
  box->setStyleSheet(inkSheet(style_.ink, QStringLiteral("QLineEdit")));
  connect(box, &QLineEdit::textEdited, this, [this] { emitChanged(); });
  return box;
}

QString AppIranPlateField::plateText() const {
  const QString letter = letter_->currentIndex() >= 0 ? letter_->currentText() : QString();
  // Empty parts keep their separators, so even an untouched field returns a text with spaces and
  // the word, not an empty string. Test it with isComplete(), not isEmpty().
  return QStringLiteral("%1 %2 %3 ایران %4").arg(left_->text(), letter, right_->text(), city_->text());
}

void AppIranPlateField::emitChanged() { Q_EMIT changed(plateText()); }

void AppIranPlateField::paintEvent(QPaintEvent*) {
  QPainter p(this);
  paintIranPlateGround(p, rect(), kStripWidth, kCityWidth, style_);
  paintIranPlateBorder(p, rect(), style_);
  if (!isEnabled()) {
    // The ground and border painters restore the painter's state, so antialiasing has to be set
    // again for this veil. Child widgets paint after their parent, so it pales the plate but not
    // the text in the boxes.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRoundedRect(rect(), AppRadius::md, AppRadius::md);
  }
}

}  // namespace brivel
