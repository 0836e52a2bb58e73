/*
 * Shows a choice that is made elsewhere and turns clicks and keys on its box into tapped(). The
 * setters store their value in args_ and call refresh(), which works out text, style, visible
 * parts, gap and cursor from args_ and the enabled state. A change of the enabled state arrives
 * through changeEvent() and takes the same path. Mouse and key events go to the inner box, so the
 * field watches that box with an event filter.
 */
#include "app/core/widgets/app_picker_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/field_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

QString AppPickerField::loadingText() { return QStringLiteral("در حال دریافت فهرست…"); }

AppPickerField::AppPickerField(AppPickerFieldArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("appPickerField"));
  const AppPickerFieldStyle& st = args_.style;
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Without a label neither the caption nor its gap is built, and label_ stays null.
  if (!args_.label.isEmpty()) {
    label_ = new AppText(args_.label, st.label, 1, this);
    label_->setObjectName(QStringLiteral("pickerFieldLabel"));
    column->addWidget(label_);
    column->addSpacing(st.labelGap);
  }

  // The lambda reads the enabled state when it is called, so the border can change after
  // construction.
  box_ = new FieldFrame(
      [this] {
        const AppPickerFieldStyle& look = args_.style;
        return FieldFrameLook{look.fill, isEnabled() ? look.border : look.disabledBorder, 1, look.radius};
      },
      this);
  box_->setObjectName(QStringLiteral("pickerFieldBox"));
  box_->setFixedHeight(st.boxHeight);
  box_->installEventFilter(this);
  auto* row = new QHBoxLayout(box_);
  row->setContentsMargins(st.sidePadding, 0, st.sidePadding, 0);
  row->setSpacing(AppSpacing::sm);
  text_ = new AppText(QString(), st.value, 1, box_);
  text_->setObjectName(QStringLiteral("pickerFieldText"));
  // Ignored keeps a long value from widening the field; the stretch of 1 gives the text the room
  // that is left.
  text_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  row->addWidget(text_, 1);
  spinner_ = new AppSpinner(st.endSize, 2, st.spinner, box_);
  spinner_->setObjectName(QStringLiteral("pickerFieldSpinner"));
  row->addWidget(spinner_, 0, Qt::AlignVCenter);
  chevron_ = new AppIconView(AppIcon::chevronDown, st.endSize, st.chevron, box_);
  chevron_->setObjectName(QStringLiteral("pickerFieldChevron"));
  row->addWidget(chevron_, 0, Qt::AlignVCenter);
  column->addWidget(box_);

  // refresh() finds this gap as the last item but one of the column, so the helper must stay last
  // and directly after it.
  column->addSpacing(st.helperGap);
  helper_ = new AppText(QString(), st.helper, 2, this);
  helper_->setObjectName(QStringLiteral("pickerFieldHelper"));
  column->addWidget(helper_);

  ring_ = FocusRing::attach(box_, st.radius);
  box_->setFocusPolicy(Qt::StrongFocus);
  // Focus given to the field goes to the box, where the event filter sees the keys.
  setFocusProxy(box_);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Must follow the creation of the child widgets: disabling sends EnabledChange at once, and
  // changeEvent() then runs refresh(), which uses them.
  QWidget::setEnabled(args_.enabled);
  refresh();
}

void AppPickerField::setValue(const QString& value) {
  args_.value = value;
  refresh();
}

void AppPickerField::setLoading(bool loading) {
  args_.loading = loading;
  refresh();
}

void AppPickerField::setHelperText(const QString& helperText) {
  args_.helperText = helperText;
  refresh();
}

void AppPickerField::setPlaceholder(const QString& placeholder) {
  args_.placeholder = placeholder;
  refresh();
}

// Loading wins over a value: the loading line is shown while value() still returns the stored
// choice.
QString AppPickerField::shownText() const {
  if (args_.loading) return loadingText();
  return args_.value.isEmpty() ? args_.placeholder : args_.value;
}

void AppPickerField::refresh() {
  const AppPickerFieldStyle& st = args_.style;
  // The value's own style is only for a real value in an enabled field; the loading line, the
  // placeholder and a disabled value take the placeholder style.
  const bool valueShown = !args_.loading && !args_.value.isEmpty();
  text_->setTextStyle(valueShown && isEnabled() ? st.value : st.placeholder);
  text_->setText(shownText());
  spinner_->setVisible(args_.loading);
  chevron_->setVisible(!args_.loading);
  helper_->setText(args_.helperText);
  helper_->setVisible(!args_.helperText.isEmpty());
  // The gap before the helper belongs to it.
  auto* column = static_cast<QVBoxLayout*>(layout());
  // With a label the column holds five items and the gap is at index 3; without one it holds three
  // and the gap is at 1.
  if (QSpacerItem* gap = column->itemAt(column->count() - 2)->spacerItem()) {
    gap->changeSize(0, args_.helperText.isEmpty() ? 0 : st.helperGap);
    // A spacer's new size takes effect only once its layout is invalidated.
    column->invalidate();
  }
  box_->setCursor(isTappable() ? Qt::PointingHandCursor : Qt::ArrowCursor);
  box_->update();
}

bool AppPickerField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == box_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // The box still gets the release when the pointer has left it, so the position test lets the
    // user cancel by dragging away.
    if (mouse->button() == Qt::LeftButton && box_->rect().contains(mouse->position().toPoint()) &&
        isTappable()) {
      Q_EMIT tapped();
      return true;
    }
  }
  if (watched == box_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if ((key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) && isTappable()) {
      Q_EMIT tapped();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void AppPickerField::changeEvent(QEvent* event) {
  // This also comes when an ancestor is enabled or disabled, which no setter here would notice.
  if (event->type() == QEvent::EnabledChange) refresh();
  QWidget::changeEvent(event);
}

}  // namespace brivel
