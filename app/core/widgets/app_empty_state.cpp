/*
 * Centres a block of icon, title, message and action in the space it is given. The block reports
 * its own preferred width and a height that follows from the width, so the outer layout can centre
 * it and still let its texts wrap. A Reveal wraps the block for its entrance. The error variant is
 * the same widget with a retry button as its action.
 */
#include "app/core/widgets/app_empty_state.h"

#include <QPainter>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/reveal.h"
#include "app/core/network/api_failure.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

class EmptyStateIcon : public QWidget {
 public:
  static constexpr int kSize = 64;
  explicit EmptyStateIcon(AppIcon icon) : icon_(icon) {
    setObjectName(QStringLiteral("emptyStateIcon"));
    setFixedSize(kSize, kSize);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(AppColors::outline.resolved(), 1));
    painter.setBrush(AppColors::surface.resolved());
    // The half-pixel inset centres the 1 px outline on whole pixels: in the 64 px tile it runs
    // from 0.5 to 63.5, so none of it is cut off at the edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
    // The 24 px glyph starts at 64 / 2 - 12 = 20 on both axes, which centres it.
    const QRectF glyph(QPointF(kSize / 2.0 - 12, kSize / 2.0 - 12), QSizeF(24, 24));
    paintAppIcon(painter, icon_, glyph, AppIconBox::tintFor(icon_).resolved(), 1.5);
  }

 private:
  AppIcon icon_;
};

// The column is as wide as its widest text wants, up to 480 px; narrower spaces wrap the texts.
class EmptyStateBody : public QWidget {
 public:
  static constexpr int kMaxWidth = 480;
  // Starts from the icon's 64 px, widens to the largest hint among the texts and direct children,
  // then caps the result: a 600 px title gives 480. The height is asked for that capped width, so
  // it includes the lines gained by wrapping. A layout must already be installed on the widget.
  QSize sizeHint() const override {
    int w = EmptyStateIcon::kSize;
    for (const AppText* text : findChildren<AppText*>()) w = std::max(w, text->sizeHint().width());
    // Direct children are measured as well, so an action wider than the texts also widens the
    // column.
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w = std::max(w, child->sizeHint().width());
    w = std::min(w, kMaxWidth);
    return {w, layout()->totalHeightForWidth(w)};
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return layout()->totalHeightForWidth(width); }
};

}  // namespace

AppEmptyState::AppEmptyState(AppIcon icon, QString title, std::optional<QString> message, QWidget* action, QWidget* parent)
    : QWidget(parent), icon_(icon), action_(action) {
  setObjectName(QStringLiteral("appEmptyState"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl, AppSpacing::xxl);
  outer->setSpacing(0);

  auto* body = new EmptyStateBody;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  column->addWidget(new EmptyStateIcon(icon), 0, Qt::AlignHCenter);
  column->addSpacing(AppSpacing::lg);
  title_ = new AppText(std::move(title), AppTextStyles::size14.c(AppColors::textPrimary), 0);
  title_->setObjectName(QStringLiteral("emptyStateTitle"));
  title_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
  column->addWidget(title_);
  if (message) {
    column->addSpacing(AppSpacing::xs);
    message_ = new AppText(*message, AppTextStyles::size12.c(AppColors::textSecondary), 0);
    message_->setObjectName(QStringLiteral("emptyStateMessage"));
    message_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    column->addWidget(message_);
  }
  if (action_) {
    column->addSpacing(20);
    column->addWidget(action_, 0, Qt::AlignHCenter);
  }
  // The size hint is only a preference; this limit holds the column to 480 px whatever the layout
  // offers.
  body->setMaximumWidth(EmptyStateBody::kMaxWidth);

  // Equal stretches above and below share the spare height and keep the block in the vertical
  // middle.
  outer->addStretch(1);
  outer->addWidget(new Reveal(body, 0, RevealStyle{12, Qt::Vertical}), 0, Qt::AlignHCenter);
  outer->addStretch(1);
}

AppEmptyState* AppEmptyState::forError(std::exception_ptr error, std::function<void()> onRetry, const QString& retryLabel,
                                       QWidget* parent) {
  auto* retry = new AppButton(retryLabel, AppButtonVariant::primary, AppButtonSize::medium);
  retry->setObjectName(QStringLiteral("emptyStateRetry"));
  // An empty callback is left unconnected, since calling one would throw; the button still shows
  // but does nothing. The button is also the connection's context, so the callback goes when the
  // button does.
  if (onRetry) QObject::connect(retry, &AppButton::pressed, retry, std::move(onRetry));
  // The failure's sentence becomes the title, and the message is left out.
  return new AppEmptyState(AppIcon::alertCircle, errorText(error), std::nullopt, retry, parent);
}

QString AppEmptyState::title() const { return title_->text(); }

// The label exists only when a message was given at construction, so a null pointer means there is
// none.
std::optional<QString> AppEmptyState::message() const {
  return message_ ? std::optional<QString>(message_->text()) : std::nullopt;
}

}  // namespace brivel
