/*
 * Puts a header with a back button and a title above the shared reserve chat, set up for the
 * companion's message paths. The constructor fills in absent dependencies first, then builds the
 * repository, gives it to the model, attaches the view to that model and starts the model last.
 * The destructor stops the model again. Going back leads to the operator's or the companion's
 * reserve list, depending on how the page was opened.
 */
#include "app/features/companion/presentation/pages/companion_reserve_chat_page.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/json_read.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/companion/data/companion_pansion_repository.h"

namespace brivel {
namespace {

// Coroutines over their own parameters (a capturing lambda coroutine would read its closure
// after the closure went).
QCoro::Task<int> companionChatUpload(std::shared_ptr<CompanionPansionRepository> uploads, QByteArray bytes, QString fileName) {
  co_return co_await uploads->uploadPansionPicture(bytes, fileName);
}

// Keeps a bare pointer across the request, so the client must outlive the task. The result is 0
// when neither "id" nor "userId" yields an integer.
QCoro::Task<qint64> companionChatUser(HttpClient* client) {
  AuthApi auth(*client);
  const QJsonObject user = co_await auth.fetchCurrentUser();
  co_return jsonInteger(user, {"id", "userId"}).value_or(0);
}

}  // namespace

std::shared_ptr<ReserveChatRepository> makeCompanionReserveChatRepository(HttpClient& client, QUrl fileHost) {
  auto uploads = std::make_shared<CompanionPansionRepository>(client, std::move(fileHost));
  ReserveChatServices services;
  // The closure shares ownership of the upload repository, which therefore lives as long as the
  // services do. It is a plain lambda that passes its captures on as arguments, so the coroutine
  // holds its own copies.
  services.upload = [uploads](QByteArray bytes, QString fileName) { return companionChatUpload(uploads, std::move(bytes), std::move(fileName)); };
  services.currentUserId = [client = &client] { return companionChatUser(client); };
  return std::make_shared<ReserveChatRepository>(client, ReserveChatPaths::companion(), std::move(services));
}

CompanionReserveChatPage::CompanionReserveChatPage(qint64 id, QString name, bool fromOperator, CompanionReserveChatDeps deps, QWidget* parent)
    : QWidget(parent), id_(id), fromOperator_(fromOperator), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("companionReserveChatPage"));
  // The fallbacks are stored in deps_ itself, so goBack and the view arguments can use these
  // members without checking for empty functions.
  if (!deps_.navigate) deps_.navigate = [](const QString& location) { AppRouter::router().go(location); };
  if (!deps_.pickImage) deps_.pickImage = pickReserveChatPicture;
  HttpClient& client = deps_.client ? *deps_.client : DioClient::instance().httpClient();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("reserveChatHeader"));
  auto* row = new QHBoxLayout(header);
  row->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::md);
  row->setSpacing(AppSpacing::md);
  auto* back = new AppButton(QString(), AppButtonVariant::tertiary, AppButtonSize::medium, header);
  back->setObjectName(QStringLiteral("reserveChatBack"));
  back->setIcon(AppIcon::chevronRight);
  back->setToolTip(QStringLiteral("بازگشت"));
  connect(back, &AppButton::pressed, this, &CompanionReserveChatPage::goBack);
  auto* title = new AppText(titleFor(name), AppTextStyles::size16.c(AppColors::textPrimary), 1, header);
  title->setObjectName(QStringLiteral("reserveChatTitle"));
  row->addWidget(back);
  row->addWidget(title, 1);
  column->addWidget(header);

  model_ = new ReserveChatModel(makeCompanionReserveChatRepository(client, deps_.fileHost), id_, deps_.timers, this);
  ReserveChatViewArgs args;
  args.pickImage = deps_.pickImage;
  args.timers = deps_.timers;
  view_ = new ReserveChatView(model_, std::move(args), this);
  column->addWidget(view_, 1);
  model_->start();
}

// The model is a child of this widget and is deleted later, in the base destructor, so the pointer
// is still valid here.
CompanionReserveChatPage::~CompanionReserveChatPage() { model_->stop(); }

QString CompanionReserveChatPage::titleFor(const QString& name) {
  // A name made of spaces counts as empty and gets the general title; otherwise the trimmed name
  // follows the prefix.
  const QString trimmed = name.trimmed();
  return trimmed.isEmpty() ? QStringLiteral("گفتگوی رزرو") : QStringLiteral("گفتگو با ") + trimmed;
}

QString CompanionReserveChatPage::backLocation() const {
  return fromOperator_ ? QStringLiteral("/operator/reserves") : QStringLiteral("/companion/reserves");
}

void CompanionReserveChatPage::goBack() { deps_.navigate(backLocation()); }

}  // namespace brivel
