/*
 * Shows the comments customers left on a store, filters them by status and lets the seller answer
 * one. The page follows its cubit: each state it publishes rebuilds the whole body, while a filter
 * change only updates the list in place. Cards are recycled, so each one is filled anew from the
 * visible comments. A press on a card opens the answer sheet, whose submit function goes through
 * the cubit and hands back a warning or nothing, and that decides whether the sheet closes.
 */
#include "app/features/store/presentation/pages/store_comments_page.h"

#include <QHBoxLayout>
#include <QImage>
#include <QNetworkReply>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/tour/coach.h"
#include "app/core/utils/dates.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_skeleton_list.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_star_rating.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/dashboard/presentation/widgets/seller_page_header.h"
#include "app/features/store/data/store_comment_repository.h"

namespace brivel {

namespace {

// A coroutine of its own, holding its arguments: the sheet that started it may close first.
// None when the server holds the answer; else the warning the state after it carries.
QCoro::Task<std::optional<QString>> submitStoreCommentAnswer(QPointer<StoreCommentsCubit> cubit, StoreComment comment, QString answer,
                                                             int statusId) {
  if (!cubit) co_return std::nullopt;
  co_await cubit->answer(std::move(comment), statusId, std::move(answer));
  // The page may have been destroyed during the write and the cubit with it, so the pointer is
  // tested again before the state is read.
  if (!cubit) co_return std::nullopt;
  // The awaited call yields no value here; the outcome is taken from the state it leaves behind. A
  // state that is not loaded gives no warning.
  const StoreCommentsState::Loaded* loaded = cubit->state().loaded();
  co_return loaded ? loaded->warning : std::nullopt;
}

// The colour is chosen by the exact label text, so a label worded differently falls through to the
// warning colour.
AdaptiveColor commentBadgeColor(const QString& label) {
  if (label == QStringLiteral("تأیید شده")) return AppColors::success;
  if (label == QStringLiteral("رد شده")) return AppColors::danger;
  return AppColors::warning;
}

// The commenter's picture, cropped to fill a rounded square; the initial on an accent tint while
// there is none, and when it cannot be loaded.
class StoreCommentAvatar : public QWidget {
 public:
  explicit StoreCommentAvatar(QWidget* parent = nullptr) : QWidget(parent) { setFixedSize(40, 40); }

  // Sets the letter each time but fetches only when the address differs from the last one, so
  // refilling a card with the same commenter starts no new request. A failed load is likewise not
  // repeated until the address changes.
  void showCommenter(const QString& letter, const std::optional<QString>& url) {
    letter_ = letter;
    const QString wanted = url.value_or(QString());
    if (wanted != url_) {
      url_ = wanted;
      // Dropped before the new request, so the previous commenter's picture is not shown beside
      // the new name while loading.
      picture_ = QImage();
      // Raised before the address is checked, so a change to an empty or refused address also
      // makes replies still under way stale.
      const quint64 generation = ++generation_;
      const QUrl address(url_.trimmed());
      const QString scheme = address.scheme().toLower();
      // Other schemes and relative addresses start no request, and the letter stays.
      if (address.isValid() && (scheme == QLatin1String("https") || scheme == QLatin1String("http"))) {
        QNetworkReply* reply = sharedGet(QNetworkRequest(address));
        QPointer<StoreCommentAvatar> self(this);
        // The reply itself is the context object, so this still runs, and frees the reply, after
        // the avatar is gone. With the avatar as context the connection would end with it and the
        // reply would not be deleted here.
        connect(reply, &QNetworkReply::finished, reply, [self, reply, generation] {
          reply->deleteLater();
          // A recycled card may show another commenter by now.
          if (!self || self->generation_ != generation || reply->error() != QNetworkReply::NoError) return;
          QImage picture;
          // Data that is no readable image leaves the letter in place.
          if (!picture.loadFromData(reply->readAll())) return;
          self->picture_ = picture;
          self->update();
        });
      }
    }
    update();
  }
  bool hasPicture() const { return !picture_.isNull(); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 10, 10);
    if (!picture_.isNull()) {
      p.setClipPath(shape);
      // Expanding scales until both sides cover the square, and the overflow is split evenly. An
      // 80 by 40 picture in the 40 by 40 square stays 80 wide and is drawn from x = (40 - 80) / 2
      // = -20, losing 20 at each side to the clip.
      const QSizeF cover = QSizeF(picture_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
      p.drawImage(QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), picture_);
      return;
    }
    p.fillPath(shape, QColor(AppColors::brand.withOpacity(0.12)));
    QFont f = font();
    f.setPixelSize(16);
    p.setFont(f);
    p.setPen(QColor(AppColors::brand));
    p.drawText(rect(), Qt::AlignCenter, letter_);
  }

 private:
  QString letter_;
  QString url_;
  QImage picture_;
  // Number of the latest address change; a reply carrying an older number is ignored.
  quint64 generation_ = 0;
};

}  // namespace

// --- The card -----------------------------------------------------------------------------------

StoreCommentCard::StoreCommentCard(QWidget* parent) : QWidget(parent) {
  // Builds the widgets once, with empty contents; setComment fills them, and does so again for
  // each comment a recycled card takes over.
  setObjectName(QStringLiteral("storeCommentCard"));
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(14, 12, 14, 12);
  column->setSpacing(8);
  auto* top = new QHBoxLayout;
  // setComment casts avatar_, stars_ and badge_ back with static_cast, which checks nothing, so
  // the objects created here must keep the types named there.
  avatar_ = new StoreCommentAvatar;
  avatar_->setObjectName(QStringLiteral("storeCommentAvatar"));
  top->addWidget(avatar_, 0, Qt::AlignTop);
  auto* who = new QVBoxLayout;
  who->setSpacing(2);
  name_ = new AppText({}, AppTextStyles::size14.c(AppColors::textPrimary));
  mobile_ = new AppText({}, AppTextStyles::size12.c(AppColors::textSecondary));
  // Keeps the number in left-to-right order inside a right-to-left page.
  mobile_->setLayoutDirection(Qt::LeftToRight);
  date_ = new AppText({}, AppTextStyles::size11.c(AppColors::textSecondary));
  who->addWidget(name_);
  who->addWidget(mobile_);
  who->addWidget(date_);
  top->addLayout(who, 1);
  auto* end = new QVBoxLayout;
  end->setSpacing(4);
  stars_ = new AppStarRating(0, AppStarRatingStyle{});
  badge_ = new StatusBadge(QString(), AppColors::warning);
  end->addWidget(stars_, 0, Qt::AlignTrailing);
  end->addWidget(badge_, 0, Qt::AlignTrailing);
  top->addLayout(end);
  column->addLayout(top);
  text_ = new AppText({}, AppTextStyles::size13.c(AppColors::textPrimary), 12);
  column->addWidget(text_);
  // The kit's thumbs beside their counts, not emoji.
  auto* votes = new QHBoxLayout;
  votes->setSpacing(4);
  votes->addWidget(new AppIconView(AppIcon::thumbsUp, 14, AppColors::textSecondary));
  likes_ = new AppText({}, AppTextStyles::size12.c(AppColors::textSecondary));
  likes_->setObjectName(QStringLiteral("storeCommentLikes"));
  votes->addWidget(likes_);
  votes->addSpacing(12);
  votes->addWidget(new AppIconView(AppIcon::thumbsDown, 14, AppColors::textSecondary));
  dislikes_ = new AppText({}, AppTextStyles::size12.c(AppColors::textSecondary));
  dislikes_->setObjectName(QStringLiteral("storeCommentDislikes"));
  votes->addWidget(dislikes_);
  votes->addStretch(1);
  column->addLayout(votes);
  answerBox_ = new QWidget;
  answerBox_->setObjectName(QStringLiteral("storeCommentAnswer"));
  answerBox_->setAttribute(Qt::WA_StyledBackground);
  // The selector names the object, so the tint stays off the labels inside; it must match the
  // object name set above. HexArgb writes the alpha too, without which the 8 percent tint would
  // turn solid.
  answerBox_->setStyleSheet(QStringLiteral("#storeCommentAnswer { background: %1; border-radius: 10px; }").arg(QColor(AppColors::brand.withOpacity(0.08)).name(QColor::HexArgb)));
  auto* answerColumn = new QVBoxLayout(answerBox_);
  answerColumn->setContentsMargins(10, 8, 10, 8);
  answerColumn->addWidget(new AppText(QStringLiteral("پاسخ فروشگاه:"), AppTextStyles::size12.c(AppColors::brand)));
  answer_ = new AppText({}, AppTextStyles::size13.c(AppColors::textPrimary), 8);
  answerColumn->addWidget(answer_);
  column->addWidget(answerBox_);
  button_ = new AppButton(QString(), AppButtonVariant::secondary, AppButtonSize::small);
  button_->setObjectName(QStringLiteral("storeCommentAnswerButton"));
  // Reads comment_ at the time of the press, so a recycled card reports the comment it shows now
  // and the connection is needed only once.
  connect(button_, &AppButton::pressed, this, [this] { Q_EMIT answerPressed(comment_); });
  column->addWidget(button_, 0, Qt::AlignLeading);
  AppCardArgs args;
  args.shadow = false;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new AppCard(body, args));
}

QString StoreCommentCard::avatarLetter() const {
  const QString name = comment_.displayName().trimmed();
  // A name that is empty or only spaces gives a question mark, so the avatar has something to
  // draw.
  return name.isEmpty() ? QStringLiteral("؟") : name.left(1);
}

QString StoreCommentCard::dateText() const {
  // Slashes become dashes before formatting, so 2024/05/01 is passed on as 2024-05-01. No date is
  // passed as an empty text.
  return formatJalali(comment_.createDate.value_or(QString()).replace(QLatin1Char('/'), QLatin1Char('-')));
}

bool StoreCommentCard::showsAnswer() const { return comment_.hasAnswer(); }

// Sets each part for both cases, shown and hidden, busy and idle, because the card may still carry
// the look of another comment.
void StoreCommentCard::setComment(const StoreComment& comment, bool busy) {
  // Must come first: avatarLetter() and dateText() below read comment_, not the parameter.
  comment_ = comment;
  static_cast<StoreCommentAvatar*>(avatar_)->showCommenter(avatarLetter(), comment.userPictureUrl);
  name_->setText(comment.displayName());
  mobile_->setText(toPersianDigits(comment.userMobile.value_or(QString())));
  mobile_->setVisible(comment.userMobile.has_value());
  const QString date = dateText();
  date_->setText(toPersianDigits(date));
  date_->setVisible(!date.isEmpty());
  // The cast cuts a fraction instead of rounding, so a rate of 4.7 shows 4 stars.
  static_cast<AppStarRating*>(stars_)->setRating(int(comment.rate));
  auto* badge = static_cast<StatusBadge*>(badge_);
  // Without a status label the badge is hidden and keeps its old text and colour, which are
  // replaced before it is shown again.
  badge->setVisible(comment.statusLabel.has_value());
  if (comment.statusLabel) {
    badge->setLabel(*comment.statusLabel);
    badge->setColor(commentBadgeColor(*comment.statusLabel));
  }
  text_->setText(comment.text.value_or(QString()));
  likes_->setText(toPersianDigits(QString::number(comment.likeCount)));
  dislikes_->setText(toPersianDigits(QString::number(comment.disLikeCount)));
  answerBox_->setVisible(comment.hasAnswer());
  answer_->setText(comment.answer.value_or(QString()));
  button_->setLabel(comment.hasAnswer() ? QStringLiteral("ویرایش پاسخ و وضعیت") : QStringLiteral("پاسخ و تأیید"));
  button_->setIcon(comment.hasAnswer() ? AppIcon::edit : AppIcon::message);
  button_->setLoading(busy);
  button_->setEnabled(!busy);
}

// --- The answer sheet ---------------------------------------------------------------------------

StoreCommentAnswerSheet::StoreCommentAnswerSheet(StoreComment comment, std::function<QCoro::Task<std::optional<QString>>(QString, int)> submit, QWidget* parent)
    : QWidget(parent), comment_(std::move(comment)), submit_(std::move(submit)), statusId_(int(comment_.statusId.value_or(1))) {
  // A comment without a status starts at 1. The initialiser reads that from comment_, since the
  // parameter has been moved from by then, so comment_ has to be declared ahead of statusId_ in
  // the class.
  setObjectName(QStringLiteral("storeCommentAnswerSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(12);
  column->addWidget(new AppText(QStringLiteral("پاسخ و وضعیت نظر"), AppTextStyles::size16.c(AppColors::textPrimary)));
  const QString name = comment_.name.value_or(QString());
  column->addWidget(new AppText(name.isEmpty() ? QStringLiteral("پاسخ شما در صفحه فروشگاه نمایش داده می‌شود.")
                                               : QStringLiteral("پاسخ شما به ") + name + QStringLiteral(" در صفحه فروشگاه درج می‌شود."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 3));
  auto* quoted = new AppText(comment_.text.value_or(QString()), AppTextStyles::size13.c(AppColors::textPrimary), 8);
  quoted->setObjectName(QStringLiteral("storeCommentQuoted"));
  AppCardArgs plain;
  plain.shadow = false;
  auto* quotedBox = new QWidget;
  auto* quotedLayout = new QVBoxLayout(quotedBox);
  quotedLayout->setContentsMargins(10, 8, 10, 8);
  quotedLayout->addWidget(quoted);
  column->addWidget(new AppCard(quotedBox, plain));
  column->addWidget(new AppText(QStringLiteral("وضعیت نمایش نظر"), AppTextStyles::size13.c(AppColors::textPrimary)));
  AppSegmented::Options options;
  // Each option carries the status id as its value, and the handler below turns it back into an
  // int.
  for (const auto& [id, title] : StoreComment::commentStatusLabels()) options.append({id, title});
  status_ = new AppSegmented(options, statusId_);
  status_->setObjectName(QStringLiteral("storeCommentStatus"));
  connect(status_, &AppSegmented::changed, this, [this](const QVariant& value) { statusId_ = value.toInt(); });
  column->addWidget(status_);
  AppTextFieldArgs args;
  args.label = QStringLiteral("متن پاسخ فروشگاه");
  args.hint = QStringLiteral("پاسخ محترمانه خود را بنویسید...");
  args.keyboardType = AppKeyboardType::multiline;
  args.maxLines = 4;
  field_ = new AppTextField(args);
  field_->setObjectName(QStringLiteral("storeCommentAnswerText"));
  // An existing answer is loaded for editing; send() compares the field with this same text to see
  // whether anything changed.
  field_->setText(comment_.answer.value_or(QString()));
  column->addWidget(field_);
  button_ = new AppButton(QStringLiteral("ثبت"), AppButtonVariant::primary, AppButtonSize::large);
  button_->setObjectName(QStringLiteral("storeCommentSubmit"));
  button_->setIcon(AppIcon::check);
  button_->setExpand(true);
  // The returned task is dropped on purpose: a QCoro task starts at once and runs on without being
  // awaited.
  connect(button_, &AppButton::pressed, this, [this] { send(); });
  column->addWidget(button_);
}

QCoro::Task<void> StoreCommentAnswerSheet::send() {
  // Stops a second press from sending the answer again while the first write is under way.
  if (sending_) co_return;
  const QString answer = field_->text().trimmed();
  // Refuses only when both the text, ignoring outer spaces, and the status are unchanged. A new
  // status alone is enough, even with an empty answer. A comment that had no status never equals
  // the default 1, so it can be sent as it stands.
  if (answer == comment_.answer.value_or(QString()).trimmed() && comment_.statusId == std::optional<qint64>(statusId_)) {
    field_->setErrorText(QStringLiteral("پاسخ بنویسید یا وضعیت نظر را تغییر دهید."));
    co_return;
  }
  // Taken before the wait, because the sheet can be closed and deleted while the write runs.
  QPointer<StoreCommentAnswerSheet> self(this);
  sending_ = true;
  field_->setErrorText({});
  button_->setEnabled(false);
  button_->setLoading(true);
  // The form keeps its text until the page's state holder has settled the write.
  const std::optional<QString> failure = co_await submit_(answer, statusId_);
  // No member may be touched before this test, since the sheet may no longer exist.
  if (!self) co_return;
  sending_ = false;
  button_->setLoading(false);
  button_->setEnabled(true);
  if (!failure) {
    // Success closes the sheet with true as its result; a failure skips this and shows the message
    // in the field.
    OverlayHost::close(this, QVariant(true));
    co_return;
  }
  // Not stored (or not known to be): the typed answer stays for another try.
  field_->setErrorText(*failure);
}

// --- The page -----------------------------------------------------------------------------------

StoreCommentsPage::StoreCommentsPage(StoreCommentsSeams seams, QWidget* parent)
    : QWidget(parent),
      seams_(std::move(seams)),
      cubit_(new StoreCommentsCubit(std::make_shared<StoreCommentRepository>(seams_.client ? *seams_.client : DioClient::instance().httpClient(),
                                                                              seams_.fileHost),
                                    this)) {
  // The cubit is a child of the page and ends with it. Its repository uses the client given in
  // seams_, or the shared one when none is given, so seams_ must be initialised before cubit_.
  setObjectName(QStringLiteral("storeCommentsPage"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  SellerPageHeaderArgs header{.icon = AppIcon::message, .title = QStringLiteral("نظرات کاربران"), .subtitle = QStringLiteral("نظرات مشتریان درباره فروشگاه")};
  header.titleTip = tour::CoachTip{QStringLiteral("نظرات کاربران"),
                                   QStringLiteral("نظر مشتریان دربارهٔ فروشگاه. با «پاسخ و تأیید» پاسخ شما در صفحهٔ فروشگاه کنار نظر نمایش داده می‌شود و می‌توانید وضعیت نظر را تغییر دهید.")};
  column->addWidget(new SellerPageHeader(header, this));
  body_ = new QVBoxLayout;
  column->addLayout(body_, 1);
  connect(cubit_, &StoreCommentsCubit::stateChanged, this, [this](const StoreCommentsState& state) {
    // Runs before the messages, so the view already shows the new state when a message appears
    // over it.
    render(state);
    // One-shot messages: each published state shows its own once.
    if (const StoreCommentsState::Loaded* loaded = state.loaded()) {
      if (loaded->toast) showAppSnackBar(this, appSnackBar(*loaded->toast, AppSnackBarArgs{.type = ToastType::success}));
      if (loaded->warning)
        showAppSnackBar(this, appSnackBar(*loaded->warning, AppSnackBarArgs{.backgroundColor = AppColors::danger, .type = ToastType::error}));
    }
  });
  // The order matters: the connection above exists before load() can publish anything, and the
  // present state is drawn first so that the page is not blank meanwhile.
  render(cubit_->state());
  cubit_->load();
}

StoreCommentsPage::~StoreCommentsPage() = default;

void StoreCommentsPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Once a scope is found later shows return here, so insetsChanged is connected a single time.
  // When none is found the next show looks again.
  if (chrome_) return;
  // Looked up on show and not in the constructor, where the page may not yet sit under the parents
  // that hold the scope.
  chrome_ = ChromeScope::maybeOf(this);
  if (!chrome_) return;
  connect(chrome_, &ChromeScope::insetsChanged, this, &StoreCommentsPage::applyChromeInsets);
  applyChromeInsets();
}

// The header and the list sit below the shell's floating bar and above its bottom inset.
void StoreCommentsPage::applyChromeInsets() {
  if (chrome_) layout()->setContentsMargins(0, chrome_->top(), 0, chrome_->bottom());
}

void StoreCommentsPage::setFilter(std::optional<int> statusId) {
  filter_ = statusId;
  // With a list on screen its rows and chips are updated in place. In the loading, error and empty
  // views list_ is null, and the view is drawn again with the filter remembered for the next list.
  if (list_) applyFilter();
  else render(cubit_->state());
}

void StoreCommentsPage::applyFilter() {
  // Must be replaced before setItemCount(), because the row builder takes its comments from
  // visible_.
  visible_ = shown();
  for (const auto& [id, chip] : chips_)
    if (chip) chip->setSelected(id == filter_);
  if (noMatch_) noMatch_->setVisible(visible_.isEmpty());
  list_->setItemCount(int(visible_.size()));
  Q_EMIT rendered();
}

QList<StoreComment> StoreCommentsPage::shown() const {
  QList<StoreComment> out;
  if (const StoreCommentsState::Loaded* loaded = cubit_->state().loaded())
    for (const StoreComment& c : loaded->comments)
      if (!filter_ || c.statusId == std::optional<qint64>(*filter_)) out.append(c);
  return out;
}

// The comment is taken by value, so the sheet keeps the one that was pressed even if the card is
// refilled meanwhile.
QCoro::Task<void> StoreCommentsPage::openAnswerSheet(StoreComment comment) {
  OverlayHost* host = OverlayHost::of(this);
  // Without an overlay host there is nowhere to show the sheet, and the press does nothing.
  if (!host) co_return;
  QPointer<StoreCommentsCubit> cubit(cubit_);
  // Not a coroutine itself: it copies what it captured into the arguments of one. The write can
  // then go on after the sheet, and this function object with it, has been destroyed. The cubit is
  // held weakly, so the sheet does not rely on the page staying alive.
  std::function<QCoro::Task<std::optional<QString>>(QString, int)> submit = [cubit, comment](QString answer, int statusId) {
    return submitStoreCommentAnswer(cubit, comment, std::move(answer), statusId);
  };
  auto* sheet = new StoreCommentAnswerSheet(comment, std::move(submit));
  sheet_ = sheet;
  SheetArgs args;
  args.maxWidth = 560;
  co_await host->showSheet(sheet, args);
}

// Builds the chips, the text for no match and the list, and leaves their pointers in members so
// that applyFilter() can update them later without a rebuild.
QWidget* StoreCommentsPage::buildList(const StoreCommentsState::Loaded& loaded) {
  auto* header = new QWidget;
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setContentsMargins(0, 0, 0, 0);
  auto* chips = new AppFlow(8);
  chips->setObjectName(QStringLiteral("storeCommentChips"));
  chips_.clear();
  auto* all = new AppChoiceChip(QStringLiteral("همه"), !filter_);
  all->setObjectName(QStringLiteral("storeCommentChipAll"));
  all->setCount(int(loaded.comments.size()));
  connect(all, &AppChoiceChip::tapped, this, [this] { setFilter(std::nullopt); });
  chips->add(all);
  chips_.append({std::nullopt, all});
  // The counts are over every comment, whatever the filter.
  QHash<qint64, int> counts;
  for (const StoreComment& c : loaded.comments)
    if (c.statusId) ++counts[*c.statusId];
  for (const auto& [id, title] : StoreComment::commentStatusLabels()) {
    auto* chip = new AppChoiceChip(title, filter_ == id);
    chip->setObjectName(QStringLiteral("storeCommentChip%1").arg(id));
    chip->setCount(counts.value(id));
    // Copies the id into the handler, since the loop variable is gone by the time the chip is
    // tapped.
    connect(chip, &AppChoiceChip::tapped, this, [this, id = id] { setFilter(id); });
    chips->add(chip);
    chips_.append({id, chip});
  }
  headerColumn->addWidget(chips);
  auto* none = new AppText(QStringLiteral("نظری با این وضعیت نیست."), AppTextStyles::size13.c(AppColors::textSecondary));
  none->setObjectName(QStringLiteral("storeCommentsNoMatch"));
  none->setAlignment(Qt::AlignCenter);
  headerColumn->addWidget(none);
  noMatch_ = none;
  // Kept in a member because the builder below runs later, when the loaded state passed in here
  // may have been replaced.
  busyId_ = loaded.busyId;
  AppAdaptiveListArgs args;
  args.header = header;
  args.padding = QMargins(16, 12, 16, 24);
  args.itemBuilder = [this](QWidget* recycled, int index) -> QWidget* {
    auto* card = qobject_cast<StoreCommentCard*>(recycled);
    // Null when the list offers no widget or one of another kind. Connecting only here, and not on
    // reuse, keeps one press from opening several sheets.
    if (!card) {
      card = new StoreCommentCard;
      connect(card, &StoreCommentCard::answerPressed, this, [this](const StoreComment& c) { openAnswerSheet(c); });
    }
    // A list on its way out may still ask for a row of the comments it showed.
    if (index < 0 || index >= visible_.size()) return card;
    // Only the comment being written shows its button as loading; the others stay usable.
    card->setComment(visible_[index], busyId_ == visible_[index].id);
    return card;
  };
  auto* list = new AppAdaptiveList(args);
  list->setObjectName(QStringLiteral("storeCommentsList"));
  list_ = list;
  // shown() reads the cubit's own state and not the argument, so both must be the same state. It
  // is filled before the count is set, as the builder needs it.
  visible_ = shown();
  none->setVisible(visible_.isEmpty());
  list->setItemCount(int(visible_.size()));
  return list;
}

// Builds the view for the state first and swaps it in at the end, so the old one stays up while
// the new one is made.
void StoreCommentsPage::render(const StoreCommentsState& state) {
  QWidget* next = nullptr;
  // These point into the view about to be removed; clearing them keeps setFilter() from updating
  // widgets that are on their way out.
  list_ = nullptr;
  noMatch_ = nullptr;
  chips_.clear();
  if (const StoreCommentsState::Error* error = state.error()) {
    auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
    retry->setObjectName(QStringLiteral("storeCommentsRetry"));
    connect(retry, &AppButton::pressed, this, [this] { cubit_->load(); });
    auto* failed = new AppEmptyState(AppIcon::alertCircle, error->message, std::nullopt, retry);
    failed->setObjectName(QStringLiteral("storeCommentsError"));
    next = failed;
  } else if (const StoreCommentsState::Loaded* loaded = state.loaded()) {
    // Looks at all comments, not the filtered ones. When only the filter matches nothing the list
    // is still built, so its chips remain there to choose another status.
    if (loaded->comments.isEmpty()) {
      // A desktop window has no pull on an empty view: the reload is a button.
      auto* reload = new AppButton(QStringLiteral("بارگذاری دوباره"), AppButtonVariant::secondary, AppButtonSize::small);
      connect(reload, &AppButton::pressed, this, [this] { cubit_->load(); });
      auto* empty = new AppEmptyState(AppIcon::message, QStringLiteral("هنوز نظری برای فروشگاه ثبت نشده است."), std::nullopt, reload);
      empty->setObjectName(QStringLiteral("storeCommentsEmpty"));
      next = empty;
    } else {
      next = buildList(*loaded);
    }
  } else {
    // Any state that is neither an error nor loaded shows the placeholder rows.
    next = new AppSkeletonList(5);
    next->setObjectName(QStringLiteral("storeCommentsLoading"));
  }
  if (current_) {
    // Hidden at once; deleted later, since the press that led here may come from inside it.
    current_->hide();
    body_->removeWidget(current_);
    current_->deleteLater();
  }
  current_ = next;
  body_->addWidget(next, 1);
  // Sent after the swap, so a listener finds the new view in place.
  Q_EMIT rendered();
}

}  // namespace brivel
