/*
 * Shows the operator's own account and lets them edit the profile, picture and password. load()
 * reads the record into members and render() rebuilds the content from them; typing writes
 * straight back into the same members, which save() and changePassword() send. Progress and errors
 * of these actions go through refreshFlags(), which updates the widgets in place, so typed text
 * and focus survive. The coroutines hold the page by QPointer and test it after each wait before
 * touching it again. A picked picture is uploaded at once but joins the account only through
 * save().
 */
#include "app/features/operator/presentation/pages/operator_account_page.h"

#include <QFile>
#include <QFileInfo>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/motion/pressable.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_section_header.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/auth/domain/password_rules.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/widgets/operator_sheets.h"

namespace brivel {

namespace {

// Reads a text that the server may send as a number. Fifteen significant digits keep a long number
// whole: 9121234567 stays "9121234567", where the default of six would give "9.12123e+09". A
// missing key, null or any other type gives an empty string.
QString textOf(const QJsonObject& account, const char* key) {
  const QJsonValue value = account.value(QLatin1String(key));
  if (value.isString()) return value.toString();
  if (value.isDouble()) return QString::number(value.toDouble(), 'g', 15);
  return {};
}

QWidget* padded(QWidget* body) { return operatorFlatCard(body, AppSpacing::lg); }

}  // namespace

// Fills the unset deps, the client before the repository because the default repository is built
// on it. The layout has to exist before render(), which adds the content to it.
OperatorAccountPage::OperatorAccountPage(OperatorAccountPageDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("operatorAccountPage"));
  if (!deps_.client) deps_.client = &DioClient::instance().httpClient();
  if (!deps_.repository) deps_.repository = std::make_shared<OperatorRepository>(*deps_.client);
  if (!deps_.pickImage)
    deps_.pickImage = [](QWidget* context) -> QCoro::Task<std::optional<QString>> {
      const QStringList files = co_await pickImages(context, true, 1, QStringLiteral("تصویر پروفایل"));
      // A closed chooser gives an empty list; none tells pickImage() to leave everything as it
      // was.
      if (files.isEmpty()) co_return std::nullopt;
      co_return files.first();
    };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  render();
  load();
}

OperatorAccountPage::~OperatorAccountPage() = default;

// Gives the first problem found, or none when the change may be sent. The order matters to the
// user: a missing current password is reported before a weak new one, and a wrong repetition only
// once the new one passes the rules. Nothing is trimmed, so a trailing space makes the repetition
// differ.
std::optional<QString> OperatorAccountPage::passwordCheck(const QString& current, const QString& fresh, const QString& repeated) {
  if (current.isEmpty()) return QStringLiteral("رمز فعلی را وارد کنید.");
  if (std::optional<QString> issue = passwordIssue(fresh)) return issue;
  if (repeated != fresh) return QStringLiteral("تکرار رمز جدید یکسان نیست.");
  return std::nullopt;
}

// Only a JSON true counts: a missing key, 1 or "true" all give false, as does an account not yet
// loaded.
bool OperatorAccountPage::canSetExpertise() const { return account_ && account_->value(QStringLiteral("canSetExpertise")) == QJsonValue(true); }

// Null while the spinner or the error view is up, since those hold no fields.
AppTextField* OperatorAccountPage::field(const QString& name) const { return findChild<AppTextField*>(QStringLiteral("operatorAccount_") + name); }

QCoro::Task<void> OperatorAccountPage::load() {
  QPointer<OperatorAccountPage> self(this);
  // Lets the newest load win. If a refresh starts as 2 while load 1 is waiting, the answer to 1
  // finds 2 here and is dropped, and the spinner stays until 2 answers.
  const int generation = ++generation_;
  loading_ = true;
  loadError_.reset();
  render();
  // A local share keeps the repository alive if the page is destroyed during the wait.
  const std::shared_ptr<OperatorRepository> repository = deps_.repository;
  std::exception_ptr failure;
  QJsonObject account;
  try {
    account = co_await repository->loadAccount();
  } catch (...) {
    failure = std::current_exception();
  }
  // Comes before the failure is looked at, so neither an error nor a record from an outdated load
  // reaches the page.
  if (!self || generation != self->generation_) co_return;
  self->loading_ = false;
  if (failure) {
    self->loadError_ = errorText(failure, QStringLiteral("دریافت حساب انجام نشد."));
  } else {
    // The record is kept whole because save() hands it back along with the edits. Filling the
    // members below replaces unsaved edits, and a picture waiting for a save is dropped too.
    self->account_ = account;
    self->firstName_ = textOf(account, "firstName");
    self->lastName_ = textOf(account, "lastName");
    self->mobile_ = textOf(account, "mobile");
    // Trimmed so that a title of blanks counts as empty, and profileCard() can leave the field
    // out.
    self->expertise_ = textOf(account, "expertise").trimmed();
    const QJsonValue picture = account.value(QStringLiteral("picture"));
    self->pictureUrl_ = picture.isObject() ? DioClient::fileUrl(picture.toObject().value(QStringLiteral("url")).toString()) : std::nullopt;
    self->pendingPicture_.reset();
  }
  self->render();
}

// Does nothing before a record is loaded or while saving_ is up, which pickImage() also raises
// during its upload. The names are trimmed only for the emptiness test and are handed on as typed.
QCoro::Task<void> OperatorAccountPage::save() {
  if (!account_ || saving_) co_return;
  if (firstName_.trimmed().isEmpty() || lastName_.trimmed().isEmpty()) {
    showAppToast(this, kNamesNeeded, ToastType::warning);
    co_return;
  }
  QPointer<OperatorAccountPage> self(this);
  saving_ = true;
  refreshFlags();
  const std::shared_ptr<OperatorRepository> repository = deps_.repository;
  // Copies taken before the wait, because the fields stay editable and a refresh may replace
  // account_ meanwhile.
  const QJsonObject account = *account_;
  const QString first = firstName_;
  const QString last = lastName_;
  // Only where the centre allows it; otherwise the record keeps what it holds.
  const std::optional<QString> expertise = canSetExpertise() ? std::optional<QString>(expertise_.trimmed()) : std::nullopt;
  const std::optional<qint64> picture = pendingPicture_;
  std::exception_ptr failure;
  try {
    co_await repository->saveAccount(account, first, last, expertise, picture);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) {
    // The fields and the uploaded picture's id are kept, so pressing save again sends the same
    // values without another upload.
    self->saving_ = false;
    self->refreshFlags();
    showAppToast(self, errorText(failure, QStringLiteral("ذخیره\u200cی حساب انجام نشد.")), ToastType::error);
    co_return;
  }
  showAppToast(self, kSaved, ToastType::success);
  // Reads the account again so the page shows what the server now holds. saving_ stays up through
  // the reload, so the new save button is drawn busy until the lines below release it.
  co_await self->load();
  // The reload is a second wait, so the page may have gone since the first test.
  if (!self) co_return;
  self->saving_ = false;
  self->refreshFlags();
}

QCoro::Task<void> OperatorAccountPage::pickImage() {
  if (saving_) co_return;
  QPointer<OperatorAccountPage> self(this);
  // A copy of the callback, since the one in deps_ is destroyed with the page, perhaps while the
  // chooser is still open.
  const auto pick = deps_.pickImage;
  const std::optional<QString> path = co_await pick(this);
  if (!self || !path) co_return;
  self->saving_ = true;
  self->refreshFlags();
  QFile file(*path);
  const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  // Only the last part of the path is sent: "/home/a/cat.png" gives "cat.png".
  const QString name = QFileInfo(*path).fileName();
  const std::shared_ptr<OperatorRepository> repository = self->deps_.repository;
  std::exception_ptr failure;
  qint64 id = 0;
  try {
    id = co_await repository->uploadAccountPicture(bytes, name);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->saving_ = false;
  if (failure) {
    showAppToast(self, errorText(failure, QStringLiteral("آپلود تصویر انجام نشد.")), ToastType::error);
  } else {
    // The account's only with the next save.
    self->pendingPicture_ = id;
    self->pictureUrl_.reset();
  }
  self->refreshFlags();
}

// Has its own flag, so it neither waits for a save nor blocks one. A failed check is shown under
// the fields and nothing is sent; a failed request keeps the typed passwords for another try.
QCoro::Task<void> OperatorAccountPage::changePassword() {
  if (changing_) co_return;
  if (const std::optional<QString> issue = passwordCheck(current_, fresh_, repeated_)) {
    passwordError_ = issue;
    refreshFlags();
    co_return;
  }
  QPointer<OperatorAccountPage> self(this);
  changing_ = true;
  passwordError_.reset();
  refreshFlags();
  const std::shared_ptr<OperatorRepository> repository = deps_.repository;
  const QString mobile = mobile_, current = current_, fresh = fresh_;
  std::exception_ptr failure;
  try {
    co_await repository->changePassword(mobile, current, fresh);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  self->changing_ = false;
  if (failure) {
    self->passwordError_ = errorText(failure, QStringLiteral("تغییر رمز انجام نشد."));
  } else {
    // Both the members and the widgets are emptied: the members because passwordCard() refills its
    // fields from them, the widgets because they are not rebuilt here.
    self->current_.clear();
    self->fresh_.clear();
    self->repeated_.clear();
    for (const char* name : {"current", "fresh", "repeated"})
      if (AppTextField* f = self->field(QLatin1String(name))) f->setText(QString());
    showAppToast(self, kPasswordChanged, ToastType::success);
  }
  self->refreshFlags();
}

// Replaces the whole content with one of three views: the spinner while loading, else the error
// with its retry button, else the account. Loading is tested first.
void OperatorAccountPage::render() {
  if (content_) {
    content_->hide();
    // Deleted later, not now, because the call may come from a signal of a widget inside the old
    // content, as when retry is pressed and load() renders. Hiding it takes it off the screen
    // until then.
    content_->deleteLater();
  }
  if (loading_) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addWidget(new AppSpinner(28, 2.5, AppColors::brand), 0, Qt::AlignCenter);
    content_ = box;
  } else if (loadError_) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary, AppButtonSize::medium);
    retry->setObjectName(QStringLiteral("operatorAccountRetry"));
    connect(retry, &AppButton::pressed, this, [this] { load(); });
    auto* empty = new AppEmptyState(AppIcon::alert, *loadError_, std::nullopt, retry);
    empty->setObjectName(QStringLiteral("operatorAccountError"));
    content_ = empty;
  } else {
    AppPageArgs args;
    args.maxWidth = 720;
    QPointer<OperatorAccountPage> self(this);
    // load() retires the very AppPage that was given this callback, so nothing captured is used
    // after the wait.
    args.onRefresh = [self]() -> QCoro::Task<void> {
      if (self) co_await self->load();
    };
    auto* hint = new AppHint(QStringLiteral("عضویت، تخصص\u200cها، شیفت و تنظیمات مرکز را مالک مرکز مدیریت می\u200cکند؛ اپراتور آن\u200cها را از این پنل تغییر نمی\u200cدهد."));
    content_ = new AppPage({profileCard(), new AppSectionHeader(QStringLiteral("تغییر رمز")), passwordCard(), hint}, args);
    content_->setObjectName(QStringLiteral("operatorAccountContent"));
  }
  layout()->addWidget(content_);
  // Has to follow addWidget(), which makes the content a child of this page; before that
  // findChild() would not reach the new widgets. The avatar's image is also first made there.
  if (!loading_ && !loadError_) refreshFlags();
}

QWidget* OperatorAccountPage::profileCard() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* picture = new QWidget;
  picture->setObjectName(QStringLiteral("operatorAccountPictureHolder"));
  picture->setFixedSize(84, 84);
  // The former image belongs to the content being thrown away. Left set, refreshFlags() would go
  // on updating that one and the new holder would stay empty.
  avatarImage_ = nullptr;
  // The radius is half of the holder's 84, which makes the pressable area a circle.
  auto* avatar = new Pressable(picture, [this] { pickImage(); }, {.borderRadius = 42});
  avatar->setObjectName(QStringLiteral("operatorAccountAvatar"));
  avatar->setAccessibleName(QStringLiteral("تصویر پروفایل"));
  avatar->setToolTip(QStringLiteral("تصویر پروفایل"));
  column->addWidget(avatar, 0, Qt::AlignHCenter);
  auto* caption = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  caption->setObjectName(QStringLiteral("operatorAccountCaption"));
  caption->setAlignment(Qt::AlignHCenter);
  column->addWidget(caption);
  const auto addField = [&](const char* name, const QString& label, QString* value, bool enabled, const QString& note) {
    AppTextFieldArgs args;
    args.label = label;
    auto* f = new AppTextField(args);
    f->setObjectName(QStringLiteral("operatorAccount_") + QLatin1String(name));
    f->setText(*value);
    f->setEnabled(enabled);
    if (!note.isEmpty()) f->setHelperText(note);
    // Captures the pointer to the member, not the lambda's own locals, which are gone by the time
    // the user types.
    connect(f, &AppTextField::changed, this, [value](const QString& text) { *value = text; });
    column->addWidget(f);
  };
  addField("firstName", QStringLiteral("نام"), &firstName_, true, {});
  addField("lastName", QStringLiteral("نام خانوادگی"), &lastName_, true, {});
  addField("mobile", QStringLiteral("شماره\u200cی موبایل"), &mobile_, false,
           QStringLiteral("تغییر موبایل و ایمیل با کد تأیید انجام می\u200cشود و از این صفحه ممکن نیست؛ با پشتیبانی تماس بگیرید."));
  // The field appears when it can be edited or has something to show: allowed and empty gives an
  // empty editable field, not allowed with a title gives a disabled one, and not allowed and empty
  // gives none.
  if (canSetExpertise() || !expertise_.isEmpty())
    addField("expertise", QStringLiteral("تخصص / عنوان شغلی"), &expertise_, canSetExpertise(),
             canSetExpertise() ? QStringLiteral("اگر مالک مرکز برایتان نقش تعیین کند، همان نمایش داده می\u200cشود.") : QStringLiteral("تخصص شما را مالک مرکز تعیین می\u200cکند."));
  auto* save = new AppButton(QStringLiteral("ذخیره\u200cی حساب"), AppButtonVariant::primary, AppButtonSize::medium);
  save->setObjectName(QStringLiteral("operatorAccountSave"));
  save->setExpand(true);
  // Written with this-> because the local button has the same name as the method.
  connect(save, &AppButton::pressed, this, [this] { this->save(); });
  column->addWidget(save);
  return padded(body);
}

QWidget* OperatorAccountPage::passwordCard() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  const auto addField = [&](const char* name, const QString& label, QString* value) {
    AppTextFieldArgs args;
    args.label = label;
    args.obscure = true;
    auto* f = new AppTextField(args);
    f->setObjectName(QStringLiteral("operatorAccount_") + QLatin1String(name));
    // Refilled from the member, so passwords being typed survive a refresh that rebuilds the page.
    f->setText(*value);
    connect(f, &AppTextField::changed, this, [value](const QString& text) { *value = text; });
    column->addWidget(f);
  };
  addField("current", QStringLiteral("رمز فعلی"), &current_);
  addField("fresh", QStringLiteral("رمز جدید"), &fresh_);
  addField("repeated", QStringLiteral("تکرار رمز جدید"), &repeated_);
  // Made without text; refreshFlags() fills it and shows it only while there is a password error.
  auto* hint = new AppHint(QString(), AppHintTone::error);
  hint->setObjectName(QStringLiteral("operatorAccountPasswordError"));
  column->addWidget(hint);
  auto* change = new AppButton(QStringLiteral("تغییر رمز"), AppButtonVariant::secondary, AppButtonSize::medium);
  change->setObjectName(QStringLiteral("operatorAccountChangePassword"));
  change->setExpand(true);
  connect(change, &AppButton::pressed, this, [this] { changePassword(); });
  column->addWidget(change);
  return padded(body);
}

// Brings the widgets on screen in line with the flags and the picture state. Each look-up may give
// null, as under the spinner or the error view, and that part is then skipped.
void OperatorAccountPage::refreshFlags() {
  if (auto* save = findChild<AppButton*>(QStringLiteral("operatorAccountSave"))) {
    save->setLoading(saving_);
    save->setEnabled(!saving_);
  }
  if (auto* change = findChild<AppButton*>(QStringLiteral("operatorAccountChangePassword"))) {
    change->setLoading(changing_);
    change->setEnabled(!changing_);
  }
  if (auto* avatar = findChild<Pressable*>(QStringLiteral("operatorAccountAvatar"))) {
    avatar->setEnabled(!saving_);
    // A picture uploaded and not yet saved shows a check; otherwise the stored picture, or the
    // person icon while there is none or it cannot be loaded.
    const AppIcon icon = pendingPicture_ ? AppIcon::check : AppIcon::user;
    // No address while a new picture waits, so the check icon is shown and not the old picture.
    const std::optional<QString> url = pendingPicture_ ? std::nullopt : pictureUrl_;
    // The image is made anew only when its fallback icon has to change. After an upload the icon
    // goes from user to check, so the old image is deleted and one without an address takes its
    // place; later calls with the same icon only set the address.
    if (!avatarImage_ || avatarImage_->fallback().icon != icon) {
      delete avatarImage_;
      ReserveImageFallback fallback{.icon = icon, .iconShare = 0.45};
      if (pendingPicture_) fallback.iconColor = AppColors::success;
      avatarImage_ = new ReserveNetworkImage(url, 84, fallback, true, avatar->findChild<QWidget*>(QStringLiteral("operatorAccountPictureHolder")));
      avatarImage_->setObjectName(QStringLiteral("operatorAccountPicture"));
      // Qt leaves a child hidden when it is added to a parent that is already visible, as happens
      // after an upload.
      avatarImage_->show();
    } else {
      avatarImage_->setUrl(url);
    }
  }
  if (auto* caption = findChild<AppText*>(QStringLiteral("operatorAccountCaption")))
    caption->setText(pendingPicture_ ? QStringLiteral("تصویر جدید آماده\u200cی ذخیره است") : QStringLiteral("برای تغییر تصویر بزنید"));
  if (auto* hint = findChild<AppHint*>(QStringLiteral("operatorAccountPasswordError"))) {
    hint->setVisible(passwordError_.has_value());
    if (passwordError_) hint->setText(*passwordError_);
  }
}

}  // namespace brivel
