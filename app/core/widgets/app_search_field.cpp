/*
 * Puts a line edit without a frame of its own between a magnifier and a clear button, inside a
 * frame that draws the border. What the user types or clears is reported through changed(), Return
 * through submitted(). Text set by code updates the clear button but is not reported. Colours are
 * applied once at the start and again at each theme flip.
 */
#include "app/core/widgets/app_search_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/field_frame.h"

namespace brivel {

QString AppSearchField::clearTooltip() { return QStringLiteral("پاک کردن"); }

AppSearchField::AppSearchField(QString hint, AppSearchFieldStyle style, QWidget* parent)
    : QWidget(parent), style_(style) {
  setObjectName(QStringLiteral("appSearchField"));
  // edit_ is created further down, so the lambda must not run before that.
  frame_ = new FieldFrame([this] {
    const bool focused = edit_->hasFocus();
    return FieldFrameLook{style_.fill, focused ? style_.focusedBorder : style_.border, 1, style_.radius};
  });
  auto* row = new QHBoxLayout(frame_);
  row->setContentsMargins(style_.sidePadding, 0, style_.sidePadding / 2, 0);
  row->setSpacing(style_.gap);
  row->addWidget(new AppIconView(AppIcon::search, style_.iconSize, style_.iconColor, frame_), 0, Qt::AlignVCenter);
  edit_ = new QLineEdit(frame_);
  edit_->setObjectName(QStringLiteral("fieldEditor"));
  edit_->setFrame(false);
  edit_->setFont(style_.text.font());
  edit_->setPlaceholderText(hint);
  // Rounded up so that a fractional line height does not clip the text: 19.2 becomes 20.
  edit_->setFixedHeight(int(std::ceil(style_.text.lineSpacing())));
  edit_->setInputMethodHints(Qt::ImhNoPredictiveText);
  edit_->installEventFilter(this);
  row->addWidget(edit_, 1);
  AppIconButtonStyle clearStyle;
  // A field height of 40 gives a 28 px button.
  clearStyle.size = style_.height - 12;
  clearStyle.iconSize = 16;
  clearStyle.color = style_.iconColor;
  clear_ = new AppIconButton(AppIcon::close, clearTooltip(), clearStyle, frame_);
  clear_->setObjectName(QStringLiteral("searchClear"));
  row->addWidget(clear_, 0, Qt::AlignVCenter);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(frame_);
  setFixedHeight(style_.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setFocusProxy(edit_);

  // textEdited comes only from the user's edits, so a caller can use setText() without getting
  // changed() back.
  connect(edit_, &QLineEdit::textEdited, this, [this](const QString& text) {
    syncClear();
    Q_EMIT changed(text);
  });
  // textChanged also covers setText() and clear(), which textEdited leaves out.
  connect(edit_, &QLineEdit::textChanged, this, &AppSearchField::syncClear);
  connect(edit_, &QLineEdit::returnPressed, this, &AppSearchField::submitted);
  connect(clear_, &AppIconButton::pressed, this, [this] {
    // Clearing by code does not fire textEdited, so changed() is emitted by hand below. Focus goes
    // back to the edit so the user can type on.
    edit_->clear();
    edit_->setFocus(Qt::OtherFocusReason);
    Q_EMIT changed(QString());
  });
  connect(frame_, &FieldFrame::themeFlipped, this, &AppSearchField::applyColors);
  applyColors();
  syncClear();
}

QString AppSearchField::text() const { return edit_->text(); }

void AppSearchField::setText(const QString& text) { edit_->setText(text); }

void AppSearchField::syncClear() {
  // Hidden, the button keeps its room so the text does not jump.
  QSizePolicy policy = clear_->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  // The policy is a copy, so it has to be set back on the button.
  clear_->setSizePolicy(policy);
  clear_->setVisible(!edit_->text().isEmpty());
}

void AppSearchField::applyColors() {
  styleFieldEditor(edit_, style_.text.color.value_or(AppColors::textPrimary), style_.hint, style_.hint);
}

bool AppSearchField::eventFilter(QObject* watched, QEvent* event) {
  // The edit has the focus but the frame draws the border, so the frame must be told to repaint.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) frame_->update();
  return QWidget::eventFilter(watched, event);
}

}  // namespace brivel
