/*
 * Shows a one-time code as separate boxes while a transparent QLineEdit laid over them does the
 * editing. Each change of the edit's text first runs refresh(), which hands the boxes their
 * characters and the active mark, and then emits changed and, at full length, completed. Focus
 * changes arrive through the event filter and run the same refresh(), so what the boxes show is
 * derived from the edit.
 */
#include "app/features/auth/presentation/widgets/otp_input.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include <algorithm>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

OtpBox::OtpBox(QWidget* parent) : QWidget(parent), blend_(new MotionAnimation(OtpInput::kActiveChangeMs, this)) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(blend_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
}

void OtpBox::setCharacter(const QString& character) {
  if (character == character_) return;
  character_ = character;
  update();
}

// refresh() calls this on each box after each text change, so the early return is what keeps the
// blend from restarting in boxes whose state stayed the same.
void OtpBox::setActive(bool active) {
  if (active == active_) return;
  active_ = active;
  blend_->play();
}

void OtpBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  // Progress of the change towards the current look.
  const qreal t = blend_->state() == QAbstractAnimation::Running ? blend_->t() : 1.0;
  // One progress value serves both directions. Halfway to active, t is 0.5, the pen is 1.5 px wide
  // and the inset 0.75, which keeps the whole stroke inside the widget; at rest the value is
  // exactly 1 or 0.
  const qreal activeness = active_ ? t : 1.0 - t;
  const QColor border = blend(AppColors::border.resolved(), AppColors::brand.resolved(), activeness);
  const qreal width = 1.0 + activeness;
  painter.setPen(QPen(border, width));
  painter.setBrush(AppColors::fieldFill.resolved());
  const qreal inset = width / 2;
  painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), AppRadius::md, AppRadius::md);
  if (!character_.isEmpty()) {
    AppTextStyle style = AppTextStyles::size20;
    style.weight = QFont::Medium;
    painter.setFont(style.font());
    painter.setPen(AppColors::textPrimary.resolved());
    painter.drawText(rect(), Qt::AlignCenter, displayDigits(character_));
  }
}

OtpInput::OtpInput(int length, const QString& text, QWidget* parent) : QWidget(parent), length_(std::max(1, length)) {
  setObjectName(QStringLiteral("otp-input"));
  setLayoutDirection(Qt::LeftToRight);
  setFixedHeight(kHeight);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(kGap);
  for (int i = 0; i < length_; ++i) {
    auto* box = new OtpBox(this);
    box->setObjectName(QStringLiteral("otp-box-%1").arg(i));
    row->addWidget(box, 1);
    boxes_.append(box);
  }

  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("otp-editor"));
  edit_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhNoPredictiveText);
  edit_->setValidator(new FormatterValidator(std::make_shared<LatinDigitsFormatter>(length_), edit_));
  edit_->setContextMenuPolicy(Qt::NoContextMenu);
  edit_->setFrame(false);
  edit_->setAlignment(Qt::AlignCenter);
  // Nothing of the edit itself is seen: text, caret and selection are transparent.
  QPalette clear = edit_->palette();
  for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Text, QPalette::Highlight, QPalette::HighlightedText, QPalette::Window}) {
    clear.setColor(role, Qt::transparent);
  }
  edit_->setPalette(clear);
  edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: transparent; border: none; selection-background-color: transparent; }"));
  edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
  edit_->installEventFilter(this);
  edit_->raise();
  setFocusProxy(edit_);
  // Runs before textChanged is connected, so a prefilled code emits neither changed nor completed.
  if (!text.isEmpty()) edit_->setText(text.left(length_));

  connect(edit_, &QLineEdit::textChanged, this, [this](const QString& code) {
    refresh();
    Q_EMIT changed(code);
    if (code.size() == length_) Q_EMIT completed(code);
  });
  refresh();
}

QString OtpInput::text() const { return edit_->text(); }

// Emits the same signals as typing when the text differs. QLineEdit does not run its validator on
// setText(), so the caller must pass digits, at most length() of them.
void OtpInput::setText(const QString& text) { edit_->setText(text); }

int OtpInput::activeIndex() const {
  if (!edit_->hasFocus()) return -1;
  // With five boxes, an empty code marks box 0 and three digits mark box 3. A full code would give
  // 5, so it is held at 4, the last box.
  return std::min<int>(int(edit_->text().size()), length_ - 1);
}

void OtpInput::refresh() {
  const QString code = edit_->text();
  const int active = activeIndex();
  for (int i = 0; i < boxes_.size(); ++i) {
    boxes_[i]->setCharacter(i < code.size() ? code.mid(i, 1) : QString());
    boxes_[i]->setActive(i == active);
  }
}

void OtpInput::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The edit is not in the row layout, so it has to be stretched over the boxes by hand to receive
  // clicks on them.
  edit_->setGeometry(rect());
}

bool OtpInput::eventFilter(QObject* watched, QEvent* event) {
  // Qt has already moved the focus when these events arrive, so activeIndex() sees the new state.
  // The event is then passed on, not consumed.
  if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) refresh();
  return QWidget::eventFilter(watched, event);
}

}  // namespace brivel
