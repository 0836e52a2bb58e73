/*
 * Shows a reserve chat as one of three stacked pages: a spinner, an error with a retry button, or
 * the conversation with its composer. Two signals of the chat model drive it: messagesChanged()
 * copies the affected messages into a separate list of plain items for the message view, and
 * changed() runs render(), which sets pages, buttons and visibility from the model's state. User
 * actions go the other way, through coroutines that call the model and show a toast when it
 * returns an error text. The item list must match the model's messages position by position,
 * because appends and prepends carry over only the new part.
 */
#include "app/core/reserves/presentation/chat/reserve_chat_view.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QStackedLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kChatSpinnerSize = 28;

}  // namespace

// Gives nothing when no file was chosen or the file cannot be opened, so a caller cannot tell the
// two apart. The whole file is read into memory, and only its name, without the folder, goes
// along.
QCoro::Task<std::optional<ReserveChatPicked>> pickReserveChatPicture(QWidget* context) {
  const QStringList files = co_await pickImages(context, false, 1, QStringLiteral("ارسال تصویر"));
  if (files.isEmpty()) co_return std::nullopt;
  QFile file(files.first());
  if (!file.open(QIODevice::ReadOnly)) co_return std::nullopt;
  co_return ReserveChatPicked{file.readAll(), QFileInfo(files.first()).fileName()};
}

ChatItem ReserveChatBubble::itemFor(const ReserveChatMessage& m, bool mine) {
  ChatItem item;
  item.id = m.id;
  item.mine = mine;
  item.text = m.content;
  // A message without a date gets an invalid QDateTime, which the list shows with no time and no
  // day separator.
  item.time = m.createDate.value_or(QDateTime());
  // System lines leave here with text and time only; reply, pictures and notes are for bubbles.
  if (!m.isBubble()) {
    item.system = true;
    return item;
  }
  item.reply = m.replyContent;
  item.pictures = m.attachments;
  // A picture message whose attachments have not arrived yet would otherwise have nothing to show
  // for the picture.
  if (m.typeId == kReserveChatPicture && m.attachments.isEmpty()) item.notes.append(kPicturePending);
  if (m.typeId == kReserveChatVoice) item.notes.append(kVoice);
  return item;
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
  // The message view reads this list, not the chat model; onMessagesChanged() is what fills it.
  items_ = new ChatMessageModel(this);
  messages_ = new ChatMessageView(items_, {}, conversation_);
  messages_->setObjectName(QStringLiteral("reserveChatScroll"));
  olderRow_ = new QWidget();
  auto* olderLayout = new QHBoxLayout(olderRow_);
  olderLayout->setContentsMargins(0, 0, 0, 0);
  older_ = new AppButton(kOlder, AppButtonVariant::tertiary, AppButtonSize::small, olderRow_);
  older_->setObjectName(QStringLiteral("reserveChatOlder"));
  connect(older_, &AppButton::pressed, this, [this] { loadOlder(); });
  olderLayout->addStretch(1);
  olderLayout->addWidget(older_);
  olderLayout->addStretch(1);
  // As the view's header, the button scrolls with the messages. It starts hidden and render()
  // shows it when there are older pages.
  messages_->setHeader(olderRow_);
  messages_->setHeaderVisible(false);
  column->addWidget(messages_, 1);
  // Shares the column with the message view at the same stretch; render() shows one or the other.
  empty_ = new AppEmptyState(AppIcon::message, args_.emptyTitle, args_.emptyLine, nullptr, conversation_);
  empty_->setObjectName(QStringLiteral("reserveChatEmpty"));
  column->addWidget(empty_, 1);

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
  // Without a picker there is no way to choose a picture, so the button is not offered.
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
  composerBar_ = bottom;
  notice_ = new AppHint(QString(), AppHintTone::warning, conversation_);
  notice_->setObjectName(QStringLiteral("reserveChatReadOnly"));
  notice_->setVisible(false);
  auto* noticeRow = new QHBoxLayout();
  noticeRow->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  noticeRow->addWidget(notice_);
  column->addLayout(noticeRow);
  stack_->addWidget(conversation_);

  connect(model_, &ReserveChatModel::changed, this, &ReserveChatView::render);
  connect(model_, &ReserveChatModel::messagesChanged, this, &ReserveChatView::onMessagesChanged);
  // Clears the composer only once a text has gone out, so a failed send leaves it there to try
  // again.
  connect(model_, &ReserveChatModel::sent, this, [this] { composer_->setText(QString()); });
  // Sets the starting page without waiting for a signal; with nothing loaded and no error that is
  // the spinner.
  render();
}

void ReserveChatView::render() {
  if (!model_) return;
  // A retry keeps the error shown until it ends.
  if (!model_->loaded()) {
    if (model_->error()) {
      // The page is rebuilt only when the error text differs. This also protects the retry button:
      // pressing it calls load(), which emits changed() at once, and with the same error still set
      // the button is not deleted in the middle of its own signal.
      if (!errorBody_ || errorBody_->property("errorText").toString() != *model_->error()) {
        delete errorBody_;
        auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::secondary);
        retry->setObjectName(QStringLiteral("reserveChatRetry"));
        QPointer<ReserveChatModel> model(model_);
        connect(retry, &AppButton::pressed, this, [model] {
          // load() does not refuse a second call itself, so repeated presses are stopped here.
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
  // Only the buttons are disabled during a send. The composer stays usable, and pressing Enter in
  // it is turned away by the check in send().
  const bool sending = model_->sending();
  send_->setLoading(sending);
  send_->setEnabled(!sending);
  picture_->setEnabled(!sending);
  // With no messages there is no first id to ask before, so the button would do nothing.
  messages_->setHeaderVisible(model_->hasMore() && !model_->messages().isEmpty());
  older_->setLabel(model_->loadingOlder() ? kOlderLoading : kOlder);
  older_->setEnabled(!model_->loadingOlder());
  empty_->setVisible(model_->messages().isEmpty());
  messages_->setVisible(!model_->messages().isEmpty());
}

// Converts the messages from `from` up to but not including `to`; equal bounds give an empty list.
QList<ChatItem> ReserveChatView::itemsFor(qsizetype from, qsizetype to) const {
  QList<ChatItem> out;
  out.reserve(to - from);
  const QList<ReserveChatMessage>& messages = model_->messages();
  for (qsizetype i = from; i < to; ++i) out.append(ReserveChatBubble::itemFor(messages[i], model_->isMine(messages[i])));
  return out;
}

void ReserveChatView::onMessagesChanged(ReserveChatChange change, int count) {
  if (!model_) return;
  // The model has already changed when this runs, so positions are taken from the new list. With
  // 12 messages after an append of 2, items 10 and 11 are added; after a prepend of 3, items 0 to
  // 2 are.
  const qsizetype size = model_->messages().size();
  switch (change) {
    case ReserveChatChange::replaced:
      items_->setItems(itemsFor(0, size));
      // A full load opens at the newest message, wherever the old list stood.
      messages_->scrollToEnd();
      break;
    case ReserveChatChange::merged:
      // Fresh copies and messages between: the view keeps its place (or the end).
      items_->setItems(itemsFor(0, size));
      break;
    case ReserveChatChange::appended:
      // Below what is read: only a list standing at its end follows.
      items_->append(itemsFor(size - count, size));
      break;
    case ReserveChatChange::prepended:
      // Above what is read: the messages in sight stay put.
      items_->prepend(itemsFor(0, count));
      break;
  }
}

// A notice takes the composer's place; passing none brings the composer back. It can be called
// repeatedly, as everything is set afresh from the argument.
void ReserveChatView::setReadOnly(std::optional<QString> notice) {
  readOnly_ = notice.has_value();
  notice_->setText(notice.value_or(QString()));
  notice_->setVisible(readOnly_);
  composerBar_->setVisible(!readOnly_);
  // The empty state is built anew because its second line, which is left out when read-only, is
  // given at construction.
  auto* empty = new AppEmptyState(AppIcon::message, args_.emptyTitle, readOnly_ ? std::nullopt : std::optional<QString>(args_.emptyLine), nullptr, conversation_);
  empty->setObjectName(QStringLiteral("reserveChatEmpty"));
  // replaceWidget() puts the new widget in the old one's position and hands back the old layout
  // item, which the caller owns; the old widget is not deleted by it and goes separately.
  delete conversation_->layout()->replaceWidget(empty_, empty);
  delete empty_;
  empty_ = empty;
  // Once the chat is loaded, this hides the new empty state again if there are messages.
  render();
}

void ReserveChatView::toast(const QString& text) {
  showAppToast(this, text, ToastType::error, args_.timers ? *args_.timers : TimerSource::system());
}

QCoro::Task<void> ReserveChatView::send() {
  if (!model_ || model_->sending()) co_return;
  QPointer<ReserveChatView> self(this);
  QPointer<ReserveChatModel> model(model_);
  const QString text = composer_->text();
  // Blank text also comes back without an error, so nothing is shown for it. The composer is
  // cleared by the sent() signal, not here.
  const std::optional<QString> failed = co_await model->send(text);
  if (self && failed) self->toast(*failed);
}

QCoro::Task<void> ReserveChatView::sendImage() {
  if (!model_ || model_->sending() || !args_.pickImage) co_return;
  QPointer<ReserveChatView> self(this);
  QPointer<ReserveChatModel> model(model_);
  const std::optional<ReserveChatPicked> picked = co_await args_.pickImage(this);
  // The picker may stay open for long: the view or the model can be gone by now, or a text may be
  // on its way, so the checks made before it are repeated.
  if (!self || !model || !picked || model->sending()) co_return;
  const std::optional<QString> failed = co_await model->sendImage(picked->bytes, picked->fileName);
  if (self && failed) self->toast(*failed);
}

QCoro::Task<void> ReserveChatView::loadOlder() {
  if (!model_) co_return;
  QPointer<ReserveChatView> self(this);
  QPointer<ReserveChatModel> model(model_);
  const std::optional<QString> failed = co_await model->loadOlder();
  // The view may have been closed during the wait; then the error has nowhere to be shown.
  if (self && failed) self->toast(*failed);
}

}  // namespace brivel
