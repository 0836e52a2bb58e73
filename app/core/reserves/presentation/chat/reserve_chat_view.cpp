#include "app/core/reserves/presentation/chat/reserve_chat_view.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>
#include <QUrl>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kChatSpinnerSize = 28;
constexpr int kChatReplyLines = 2;
constexpr int kChatAtEndSlack = 4;
constexpr qreal kChatTimeOpacity = 0.7;

// Only web addresses are loaded: a message's attachment is the customer's word.
bool chatIsWebAddress(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  return url.isValid() && !url.host().isEmpty() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

AdaptiveColor chatTextColor(bool mine) { return mine ? AppColors::onBrand : AppColors::textPrimary; }

}  // namespace

ReserveChatBubble::ReserveChatBubble(const ReserveChatMessage& m, bool mine, QWidget* parent)
    : QWidget(parent), mine_(mine), bubble_(m.isBubble()) {
  setObjectName(QStringLiteral("reserveChatMessage_%1").arg(m.id));
  auto* column = new QVBoxLayout(this);
  if (!bubble_) {
    column->setContentsMargins(0, AppSpacing::xs, 0, AppSpacing::xs);
    auto* line = new AppText(m.content, AppTextStyles::size11.c(AppColors::textMuted), 0, this);
    line->setObjectName(QStringLiteral("reserveChatSystem"));
    line->setAlignment(Qt::AlignHCenter);
    column->addWidget(line);
    return;
  }
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
  column->setSpacing(AppSpacing::xs);
  const AdaptiveColor ink = chatTextColor(mine);
  if (!m.replyContent.isEmpty()) {
    auto* box = new TintedFrame(TintedFrameStyle{mine ? AppColors::onBrand : AppColors::brand, 0.14, AppColors::outline, 0, AppRadius::sm}, this);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(AppSpacing::sm, AppSpacing::xs, AppSpacing::sm, AppSpacing::xs);
    auto* reply = new AppText(m.replyContent, AppTextStyles::size11.c(ink), kChatReplyLines, box);
    reply->setObjectName(QStringLiteral("reserveChatReply"));
    boxLayout->addWidget(reply);
    column->addWidget(box);
  }
  for (const QString& address : m.attachments) {
    if (!chatIsWebAddress(address)) continue;
    auto* picture = new ReserveNetworkImage(address, kPictureWidth, {}, false, this);
    picture->setObjectName(QStringLiteral("reserveChatPicture"));
    column->addWidget(picture);
  }
  auto addLine = [&](const QString& text, const char* name) {
    auto* line = new AppText(text, AppTextStyles::size12.c(ink), 0, this);
    line->setObjectName(QLatin1String(name));
    column->addWidget(line);
  };
  if (m.typeId == kReserveChatPicture && m.attachments.isEmpty()) addLine(kPicturePending, "reserveChatPending");
  if (m.typeId == kReserveChatVoice) addLine(kVoice, "reserveChatVoice");
  if (!m.content.isEmpty()) addLine(m.content, "reserveChatText");
  if (m.createDate) {
    auto* time = new AppText(m.createDate->toString(QStringLiteral("HH:mm")), AppTextStyles::size11.c(ink.withOpacity(kChatTimeOpacity)), 1, this);
    time->setObjectName(QStringLiteral("reserveChatTime"));
    column->addWidget(time, 0, Qt::AlignLeading);
  }
}

QStringList ReserveChatBubble::texts() const {
  QStringList out;
  for (AppText* text : findChildren<AppText*>()) out.append(text->text());
  return out;
}

void ReserveChatBubble::paintEvent(QPaintEvent*) {
  if (!bubble_) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  if (mine_) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(AppColors::brand));
  } else {
    p.setPen(QPen(QColor(AppColors::border), 1));
    p.setBrush(QColor(AppColors::surface));
  }
  p.drawRoundedRect(box, AppRadius::lg, AppRadius::lg);
}

ReserveChatView::ReserveChatView(ReserveChatModel* model, ReserveChatViewArgs args, QWidget* parent)
    : QWidget(parent), model_(model), args_(std::move(args)), stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("reserveChatView"));

  spinner_ = new QWidget(this);
  spinner_->setObjectName(QStringLiteral("reserveChatLoading"));
  auto* spinnerLayout = new QVBoxLayout(spinner_);
  spinnerLayout->addWidget(new AppSpinner(kChatSpinnerSize, 2.5, AppColors::brand, spinner_), 0, Qt::AlignCenter);
  stack_->addWidget(spinner_);

  errorPage_ = new QWidget(this);
  errorPage_->setObjectName(QStringLiteral("reserveChatError"));
  new QVBoxLayout(errorPage_);
  stack_->addWidget(errorPage_);

  conversation_ = new QWidget(this);
  conversation_->setObjectName(QStringLiteral("reserveChatConversation"));
  auto* column = new QVBoxLayout(conversation_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  scroll_ = new QScrollArea(conversation_);
  scroll_->setObjectName(QStringLiteral("reserveChatScroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_ = new QWidget();
  list_->setObjectName(QStringLiteral("reserveChatList"));
  column_ = new QVBoxLayout(list_);
  column_->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column_->setSpacing(AppSpacing::sm);
  olderRow_ = new QWidget(list_);
  auto* olderLayout = new QHBoxLayout(olderRow_);
  olderLayout->setContentsMargins(0, 0, 0, 0);
  older_ = new AppButton(kOlder, AppButtonVariant::tertiary, AppButtonSize::small, olderRow_);
  older_->setObjectName(QStringLiteral("reserveChatOlder"));
  connect(older_, &AppButton::pressed, this, [this] { loadOlder(); });
  olderLayout->addStretch(1);
  olderLayout->addWidget(older_);
  olderLayout->addStretch(1);
  column_->addWidget(olderRow_);
  // Few messages stand at the bottom, as a conversation does.
  column_->addStretch(1);
  empty_ = new AppEmptyState(AppIcon::message, args_.emptyTitle, args_.emptyLine, nullptr, list_);
  empty_->setObjectName(QStringLiteral("reserveChatEmpty"));
  column_->addWidget(empty_);
  column_->addStretch(1);
  scroll_->setWidget(list_);
  column->addWidget(scroll_, 1);

  QScrollBar* bar = scroll_->verticalScrollBar();
  connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int max) {
    adjusting_ = true;
    if (keepFromBottom_) bar->setValue(max - fromBottom_);
    adjusting_ = false;
    fromBottom_ = max - bar->value();
  });
  connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) {
    if (adjusting_) return;
    fromBottom_ = bar->maximum() - value;
    keepFromBottom_ = fromBottom_ <= kChatAtEndSlack;
  });

  auto* bottom = new QWidget(conversation_);
  bottom->setObjectName(QStringLiteral("reserveChatComposerBar"));
  auto* row = new QHBoxLayout(bottom);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(AppSpacing::sm);
  picture_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::medium, bottom);
  picture_->setObjectName(QStringLiteral("reserveChatPictureButton"));
  picture_->setIcon(AppIcon::imagePlus);
  picture_->setToolTip(QStringLiteral("ارسال تصویر"));
  picture_->setFixedWidth(40);
  picture_->setVisible(bool(args_.pickImage));
  connect(picture_, &AppButton::pressed, this, [this] { sendImage(); });
  composer_ = new AppTextField({.hint = QStringLiteral("پیام خود را بنویسید…")}, bottom);
  composer_->setObjectName(QStringLiteral("reserveChatComposer"));
  connect(composer_, &AppTextField::submitted, this, [this] { send(); });
  send_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::medium, bottom);
  send_->setObjectName(QStringLiteral("reserveChatSend"));
  send_->setIcon(AppIcon::send);
  send_->setToolTip(QStringLiteral("ارسال"));
  send_->setFixedWidth(40);
  connect(send_, &AppButton::pressed, this, [this] { send(); });
  row->addWidget(picture_);
  row->addWidget(composer_, 1);
  row->addWidget(send_);
  column->addWidget(bottom);
  stack_->addWidget(conversation_);

  connect(model_, &ReserveChatModel::changed, this, &ReserveChatView::render);
  connect(model_, &ReserveChatModel::messagesChanged, this, &ReserveChatView::onMessagesChanged);
  connect(model_, &ReserveChatModel::sent, this, [this] { composer_->setText(QString()); });
  rebuildRows();
  render();
}

void ReserveChatView::render() {
  if (!model_) return;
  // A retry keeps the error shown until it ends.
  if (!model_->loaded()) {
    if (model_->error()) {
      if (!errorBody_ || errorBody_->property("errorText").toString() != *model_->error()) {
        delete errorBody_;
        auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary);
        retry->setObjectName(QStringLiteral("reserveChatRetry"));
        QPointer<ReserveChatModel> model(model_);
        connect(retry, &AppButton::pressed, this, [model] {
          if (model && !model->loading()) model->load();
        });
        errorBody_ = new AppEmptyState(AppIcon::alertCircle, *model_->error(), std::nullopt, retry, errorPage_);
        errorBody_->setProperty("errorText", *model_->error());
        errorPage_->layout()->addWidget(errorBody_);
      }
      stack_->setCurrentWidget(errorPage_);
    } else {
      stack_->setCurrentWidget(spinner_);
    }
    return;
  }
  stack_->setCurrentWidget(conversation_);
  const bool sending = model_->sending();
  send_->setLoading(sending);
  send_->setEnabled(!sending);
  picture_->setEnabled(!sending);
  olderRow_->setVisible(model_->hasMore() && !model_->messages().isEmpty());
  older_->setLabel(model_->loadingOlder() ? kOlderLoading : kOlder);
  older_->setEnabled(!model_->loadingOlder());
  empty_->setVisible(model_->messages().isEmpty());
}

QWidget* ReserveChatView::rowFor(const ReserveChatMessage& m) {
  auto* row = new QWidget(list_);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  const bool mine = model_->isMine(m);
  auto* bubble = new ReserveChatBubble(m, mine, row);
  bubbles_.append(bubble);
  if (!bubble->isBubble()) {
    layout->addWidget(bubble, 1);
  } else {
    placeChatBubble(layout, bubble, mine);
  }
  return row;
}

void ReserveChatView::rebuildRows() {
  for (QWidget* row : rows_) delete row;
  rows_.clear();
  bubbles_.clear();
  if (!model_) return;
  // After the leading stretch, before the empty state.
  const int at = column_->indexOf(empty_);
  int index = at;
  for (const ReserveChatMessage& m : model_->messages()) column_->insertWidget(index++, rows_.emplace_back(rowFor(m)));
  fitBubbles();
}

void ReserveChatView::onMessagesChanged(ReserveChatChange change, int count) {
  if (!model_) return;
  const QList<ReserveChatMessage>& messages = model_->messages();
  switch (change) {
    case ReserveChatChange::replaced:
      keepFromBottom_ = true;
      fromBottom_ = 0;
      rebuildRows();
      break;
    case ReserveChatChange::merged:
      rebuildRows();
      break;
    case ReserveChatChange::appended: {
      // Below what is read: only a list standing at its end follows.
      int index = column_->indexOf(empty_);
      for (qsizetype i = messages.size() - count; i < messages.size(); ++i) {
        QWidget* row = rowFor(messages[i]);
        rows_.append(row);
        column_->insertWidget(index++, row);
      }
      fitBubbles();
      break;
    }
    case ReserveChatChange::prepended: {
      // Above what is read: the distance from the end is kept, so the rows in view stay put.
      keepFromBottom_ = true;
      const int first = column_->indexOf(olderRow_) + 2;  // after the older button and the stretch
      QList<ReserveChatBubble*> previous = bubbles_;
      bubbles_.clear();
      for (int i = 0; i < count; ++i) {
        QWidget* row = rowFor(messages[i]);
        rows_.insert(i, row);
        column_->insertWidget(first + i, row);
      }
      bubbles_.append(previous);
      fitBubbles();
      break;
    }
  }
}

void ReserveChatView::fitBubbles() {
  const int limit = std::max(160, width() * 3 / 4);
  for (ReserveChatBubble* bubble : bubbles_)
    if (bubble->isBubble()) bubble->setMaximumWidth(limit);
}

void ReserveChatView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (event->oldSize().width() != event->size().width()) fitBubbles();
}

void ReserveChatView::toast(const QString& text) {
  showAppToast(this, text, ToastType::error, args_.timers ? *args_.timers : TimerSource::system());
}

QCoro::Task<void> ReserveChatView::send() {
  if (!model_ || model_->sending()) co_return;
  QPointer<ReserveChatView> self(this);
  QPointer<ReserveChatModel> model(model_);
  const QString text = composer_->text();
  const std::optional<QString> failed = co_await model->send(text);
  if (self && failed) self->toast(*failed);
}

QCoro::Task<void> ReserveChatView::sendImage() {
  if (!model_ || model_->sending() || !args_.pickImage) co_return;
  QPointer<ReserveChatView> self(this);
  QPointer<ReserveChatModel> model(model_);
  const std::optional<ReserveChatPicked> picked = co_await args_.pickImage(this);
  if (!self || !model || !picked || model->sending()) co_return;
  const std::optional<QString> failed = co_await model->sendImage(picked->bytes, picked->fileName);
  if (self && failed) self->toast(*failed);
}

QCoro::Task<void> ReserveChatView::loadOlder() {
  if (!model_) co_return;
  QPointer<ReserveChatView> self(this);
  QPointer<ReserveChatModel> model(model_);
  const std::optional<QString> failed = co_await model->loadOlder();
  if (self && failed) self->toast(*failed);
}

}  // namespace brivel
