// The body of a reserve chat page over a ReserveChatModel: a spinner during the first load, the
// failure with "تلاش مجدد", or the conversation (a ChatMessageView) above the composer. The list
// stands at the bottom (newest last) and stays there while new messages come, unless the user
// scrolled up to read; older pages go above without moving what is being read.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

#include <qcorotask.h>

#include "app/core/reserves/presentation/chat/chat_message_view.h"
#include "app/core/reserves/presentation/chat/reserve_chat_model.h"

class QStackedLayout;

namespace brivel {

class AppButton;
class AppHint;
class AppTextField;
class TimerSource;

struct ReserveChatPicked {
  QByteArray bytes;
  QString fileName;
};

// The chosen picture file, read; none when cancelled or unreadable.
QCoro::Task<std::optional<ReserveChatPicked>> pickReserveChatPicture(QWidget* context);

struct ReserveChatViewArgs {
  QString emptyTitle = QStringLiteral("هنوز پیامی نیست");
  QString emptyLine = QStringLiteral("اولین پیام را بنویسید؛ مشتری اعلان می\u200cگیرد.");
  // One picture chosen by the user; none when cancelled. Without it the picture button is hidden.
  std::function<QCoro::Task<std::optional<ReserveChatPicked>>(QWidget* context)> pickImage;
  TimerSource* timers = nullptr;  // the toasts' (Qt's when null)
};

// How one message is shown: a bubble (text, picture, voice) or a centred system line.
struct ReserveChatBubble {
  static constexpr int kPictureWidth = 200;
  static inline const QString kPicturePending = QStringLiteral("در حال تکمیل تصویر…");
  static inline const QString kVoice = QStringLiteral("پیام صوتی (پخش آن در این نسخه ممکن نیست)");

  static ChatItem itemFor(const ReserveChatMessage& message, bool mine);
};

class ReserveChatView : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kOlder = QStringLiteral("پیام\u200cهای قدیمیتر");
  static inline const QString kOlderLoading = QStringLiteral("در حال دریافت…");

  ReserveChatView(ReserveChatModel* model, ReserveChatViewArgs args = {}, QWidget* parent = nullptr);

  ReserveChatModel* model() const { return model_; }
  ChatMessageView* scrollArea() const { return messages_; }
  AppTextField* composer() const { return composer_; }
  AppButton* sendButton() const { return send_; }
  AppButton* pictureButton() const { return picture_; }
  AppButton* olderButton() const { return older_; }
  // With a notice the chat is read only: the notice stands where the composer was and the empty
  // chat asks for no first message. None: writable again.
  void setReadOnly(std::optional<QString> notice);
  bool readOnly() const { return readOnly_; }

  QCoro::Task<void> send();
  QCoro::Task<void> sendImage();
  QCoro::Task<void> loadOlder();

 private:
  void render();
  void onMessagesChanged(ReserveChatChange change, int count);
  QList<ChatItem> itemsFor(qsizetype from, qsizetype to) const;
  void toast(const QString& text);

  QPointer<ReserveChatModel> model_;
  ReserveChatViewArgs args_;
  QStackedLayout* stack_;
  QWidget* spinner_ = nullptr;
  QWidget* errorPage_ = nullptr;
  QWidget* errorBody_ = nullptr;
  QWidget* conversation_ = nullptr;
  QWidget* empty_ = nullptr;
  ChatMessageModel* items_ = nullptr;
  ChatMessageView* messages_ = nullptr;
  QWidget* olderRow_ = nullptr;
  AppButton* older_ = nullptr;
  AppTextField* composer_ = nullptr;
  AppButton* send_ = nullptr;
  AppButton* picture_ = nullptr;
  QWidget* composerBar_ = nullptr;
  AppHint* notice_ = nullptr;
  bool readOnly_ = false;
};

}  // namespace brivel
