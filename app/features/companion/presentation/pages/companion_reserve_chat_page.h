// "/reserve-chat/:id": the chat of one centre reserve with its customer, opened from the
// reservation's file, the operator desk's reserve sheet or a new-message notification. The
// conversation itself is the shared reserve chat over the centre's message paths.
#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include <qcorotask.h>

#include "app/core/reserves/presentation/chat/reserve_chat_view.h"

namespace brivel {

class HttpClient;
class TimerSource;

struct CompanionReserveChatDeps {
  HttpClient* client = nullptr;   // DioClient's when null
  TimerSource* timers = nullptr;  // Qt's when null
  QUrl fileHost;                  // the pictures' upload host; the application's when empty
  std::function<void(const QString& location)> navigate;  // the router's go when empty
  // One picture from the user; the file dialog when empty.
  std::function<QCoro::Task<std::optional<ReserveChatPicked>>(QWidget* context)> pickImage;
};

// The centre's chat paths with its upload (the boarding repository's) and the signed-in user
// (AuthApi's current user), on `client`.
// `fileHost` empty: the application's file host.
std::shared_ptr<ReserveChatRepository> makeCompanionReserveChatRepository(HttpClient& client, QUrl fileHost = {});

class CompanionReserveChatPage : public QWidget {
  Q_OBJECT
 public:
  CompanionReserveChatPage(qint64 id, QString name, bool fromOperator, CompanionReserveChatDeps deps = {}, QWidget* parent = nullptr);
  ~CompanionReserveChatPage() override;

  static QString titleFor(const QString& name);
  QString backLocation() const;
  ReserveChatModel* model() const { return model_; }
  ReserveChatView* view() const { return view_; }
  void goBack();

 private:
  qint64 id_;
  bool fromOperator_;
  CompanionReserveChatDeps deps_;
  ReserveChatModel* model_ = nullptr;
  ReserveChatView* view_ = nullptr;
};

}  // namespace brivel
