/*
 * Shows an address and turns a click or key press on it into a call of the caller's function; the
 * row never changes its own value. The value and the enabled state meet in refresh, which derives
 * the texts, colours, cursor and focus policy from them. The error is kept apart from that:
 * setErrorText updates its label and repaints the box, which asks the field for hasError while
 * painting.
 */
#include "app/core/map/presentation/app_address_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

const QString kPlaceholder = QStringLiteral("برای انتخاب روی نقشه بزنید");

}  // namespace

// Painted, not styled: the colours are resolved on every paint, so a theme flip shows at once.
class AddressBox : public QWidget {
 public:
  explicit AddressBox(AppAddressField* field) : QWidget(field), field_(field) { setObjectName(QStringLiteral("appAddressBox")); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const AdaptiveColor border = field_->hasError() ? AppColors::danger : AppColors::border;
    p.setPen(QPen(border.resolved(), 1));
    p.setBrush(AppColors::fieldFill.resolved());
    // The half-pixel inset puts the 1-pixel outline on whole pixels and keeps it inside the
    // widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::sm, AppRadius::sm);
  }

 private:
  AppAddressField* field_;
};

AppAddressField::AppAddressField(QString label, QString value, std::function<void()> onTap, bool enabled, QWidget* parent)
    : QWidget(parent), value_(std::move(value)), onTap_(std::move(onTap)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  column->addWidget(new AppText(label, AppTextStyles::size11.c(AppColors::textSecondary), 1, this));

  box_ = new AddressBox(this);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  row->setSpacing(AppSpacing::sm);
  row->addWidget(new AppIconView(AppIcon::mapPin, 20, AppColors::orange, box_), 0, Qt::AlignTop);
  text_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::textPrimary), 3, box_);
  row->addWidget(text_, 1);
  action_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::brand), 1, box_);
  row->addWidget(action_, 0, Qt::AlignTop);
  column->addWidget(box_);
  errorText_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::danger), 0, this);
  errorText_->setObjectName(QStringLiteral("appAddressError"));
  errorText_->hide();
  column->addWidget(errorText_);

  // Comes after the children are built, because disabling sends an EnabledChange that runs refresh
  // on them. The explicit refresh below is still needed: a field that starts enabled gets no such
  // event.
  setEnabled(enabled);
  refresh();
}

void AppAddressField::setValue(const QString& value) {
  value_ = value;
  refresh();
}

void AppAddressField::setErrorText(const QString& errorText) {
  // The same text again costs no relayout or repaint.
  if (errorText == error_) return;
  error_ = errorText;
  errorText_->setText(error_);
  errorText_->setVisible(!error_.isEmpty());
  box_->update();
}

// Whitespace alone counts as no address here, in actionText and in refresh; any other value is
// shown untrimmed.
QString AppAddressField::shownText() const { return value_.trimmed().isEmpty() ? kPlaceholder : value_; }

QString AppAddressField::actionText() const {
  return value_.trimmed().isEmpty() ? QStringLiteral("افزودن") : QStringLiteral("ویرایش");
}

void AppAddressField::refresh() {
  const bool blank = value_.trimmed().isEmpty();
  text_->setText(shownText());
  text_->setTextStyle(blank ? AppTextStyles::size13.c(AppColors::textMuted) : AppTextStyles::size13.c(AppColors::textPrimary));
  action_->setText(actionText());
  action_->setTextStyle(AppTextStyles::size12.c(isEnabled() ? AppColors::brand : AppColors::textMuted));
  if (isEnabled()) {
    box_->setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
  } else {
    box_->unsetCursor();
    setFocusPolicy(Qt::NoFocus);
  }
}

void AppAddressField::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // Qt sends this event also when an ancestor is enabled or disabled, so the row follows a whole
  // form being switched off.
  if (event->type() == QEvent::EnabledChange) refresh();
}

void AppAddressField::mouseReleaseEvent(QMouseEvent* event) {
  QWidget::mouseReleaseEvent(event);
  // Both the box geometry and the event position are in this widget's coordinates. A release over
  // the label or the error text, or one dragged off the box, does nothing.
  if (isEnabled() && event->button() == Qt::LeftButton && box_->geometry().contains(event->position().toPoint()) && onTap_) onTap_();
}

void AppAddressField::keyPressEvent(QKeyEvent* event) {
  if (isEnabled() && (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap_) {
    onTap_();
    // Returning without the base call leaves the key event accepted, so Enter does not travel on
    // to a parent such as a dialog with a default button.
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace brivel
