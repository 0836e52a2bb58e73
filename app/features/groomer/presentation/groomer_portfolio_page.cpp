/*
 * Shows a groomer's posts as cards and lets the groomer add, edit and delete them and remove
 * customer comments. The page loads the list into posts_ and rebuilds its content in render(),
 * where card() wires the buttons to edit(), comments() and remove(). edit() opens a
 * PortfolioPostSheet, whose saved signal closes it and leads to a reload. The sheet changes its
 * members first and then calls refresh(), which redraws from them. Server work runs in coroutines
 * that watch their widget through a QPointer and hold their own shared_ptr to the repository.
 */
#include "app/features/groomer/presentation/groomer_portfolio_page.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>

#include "app/core/presentation/overlay_host.h"
#include "app/core/presentation/widgets/app_image_cropper.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_detail_header.h"
#include "app/core/widgets/app_empty_state.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/groomer/data/groomer_portfolio_repository.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_texts.h"
#include "app/features/role_panel/presentation/role_wizard_parts.h"

namespace brivel {
namespace {

// With a null owner the layout belongs to nobody yet, and the caller has to add it to another
// layout, as card() does with its text column.
QVBoxLayout* stackIn(QWidget* owner, int spacing = AppSpacing::md) {
  auto* layout = new QVBoxLayout(owner);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  return layout;
}

// The scroll area takes ownership of the body and, being resizable, keeps it as wide as the
// viewport, so long texts wrap instead of running sideways. It is returned without a parent, so
// the caller has to place it.
QScrollArea* scrolled(QWidget* body) {
  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->setWidget(body);
  return scroll;
}

// Gives the placeholder both when nothing is chosen and when the chosen id is not among the
// options, as happens before loadOptions() has filled the lists. The id itself is untouched, so a
// stored choice is still saved while its label is unknown.
QString optionLabel(const QList<CompanionLookupOption>& options, std::optional<qint64> id, const QString& placeholder) {
  for (const CompanionLookupOption& o : options)
    if (id && o.id == *id) return o.label;
  return placeholder;
}

}  // namespace

// --- The post sheet ---------------------------------------------------------------------------

PortfolioPostSheet::PortfolioPostSheet(std::shared_ptr<GroomerPortfolioRepository> portfolio, std::shared_ptr<RoleRepository> role, qint64 groomerId,
                                       std::optional<PortfolioPost> post, QWidget* parent)
    : QWidget(parent), portfolio_(std::move(portfolio)), role_(std::move(role)), groomerId_(groomerId), post_(std::move(post)) {
  setObjectName(QStringLiteral("portfolioPostSheet"));
  setLayoutDirection(Qt::RightToLeft);
  // The sheet edits copies of these values. post_ stays as it was handed in, and save() takes only
  // the id from it.
  if (post_) {
    pictures_ = post_->pictures;
    serviceId_ = post_->groomerServiceId;
    petId_ = post_->petId;
  }
  QVBoxLayout* column = stackIn(this);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new AppDetailHeader(AppDetailHeaderArgs{.icon = AppIcon::image,
                                                            .title = post_ ? QStringLiteral("ویرایش نمونه‌کار") : QStringLiteral("نمونه‌کار جدید"),
                                                            .color = AppColors::brand,
                                                            .onClose = [this] { OverlayHost::dismiss(this); }}));
  column->addWidget(new AppText(QStringLiteral("حداقل یک و حداکثر ۱۰ تصویر. ترتیب تصویرها همان ترتیب نمایش است؛ برای کار قبل و بعد، نوع هر تصویر را مشخص کنید."),
                                AppTextStyles::size12.c(AppColors::textSecondary), 0));
  rows_ = new QWidget;
  stackIn(rows_, AppSpacing::sm);
  column->addWidget(rows_);
  add_ = new AppButton(QStringLiteral("افزودن تصویر"), AppButtonVariant::secondary);
  add_->setIcon(AppIcon::imagePlus);
  connect(add_, &AppButton::pressed, this, [this] { addPicture(); });
  column->addWidget(add_);
  caption_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("کپشن"), .hint = QStringLiteral("درباره‌ی این کار بنویسید"), .maxLines = 3});
  caption_->setText(post_ ? post_->caption : QString());
  column->addWidget(caption_);
  serviceField_ = new AppButton(QString(), AppButtonVariant::secondary);
  connect(serviceField_, &AppButton::pressed, this, [this] { pickService(); });
  column->addWidget(new AppText(QStringLiteral("خدمت مرتبط (اختیاری)"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  column->addWidget(serviceField_);
  petField_ = new AppButton(QString(), AppButtonVariant::secondary);
  connect(petField_, &AppButton::pressed, this, [this] { pickPet(); });
  column->addWidget(new AppText(QStringLiteral("نوع حیوان (اختیاری)"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  column->addWidget(petField_);
  errorHint_ = new AppHint(QString(), AppHintTone::error);
  column->addWidget(errorHint_);
  save_ = new AppButton(QStringLiteral("ذخیره"), AppButtonVariant::primary, AppButtonSize::large);
  save_->setExpand(true);
  connect(save_, &AppButton::pressed, this, [this] { save(); });
  column->addWidget(save_);
  column->addStretch(1);
  // The first refresh() needs the widgets created above. loadOptions() runs without being awaited,
  // so the sheet can be used at once, and it refreshes again when the names arrive.
  refresh();
  loadOptions();
}

// Redraws the picture rows, labels, error and button states from the members. Code that changes
// one of these members has to call it afterwards, or the sheet keeps showing the old state.
void PortfolioPostSheet::refresh() {
  QLayout* layout = rows_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (qsizetype i = 0; i < pictures_.size(); ++i) {
    const PortfolioPicture& picture = pictures_.at(i);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(AppSpacing::sm);
    // Empty for a picture that was not uploaded in this sheet; that one is drawn from its url. A
    // fresh upload has no url yet and is drawn from these bytes.
    const QByteArray bytes = uploaded_.value(picture.pictureId);
    line->addWidget(new RoleThumb(picture.url.isEmpty() ? std::nullopt : std::optional(picture.url),
                                  bytes.isEmpty() ? std::nullopt : std::optional(bytes), 48, AppIcon::image));
    for (int kind : {PortfolioPicture::kOrdinary, PortfolioPicture::kBefore, PortfolioPicture::kAfter, PortfolioPicture::kVideo}) {
      // "ویدئو" only for a picture that already is one.
      if (kind == PortfolioPicture::kVideo && picture.kind != kind) continue;
      auto* chip = new AppChoiceChip(PortfolioPicture::kindText(kind), picture.kind == kind, AppColors::brand);
      // The position is captured by value. It stays right because adding or removing a picture
      // rebuilds the rows and connects them with new positions.
      connect(chip, &AppChoiceChip::tapped, this, [this, i, kind] { setKind(i, kind); });
      line->addWidget(chip);
    }
    line->addStretch(1);
    auto* remove = new AppIconButton(AppIcon::trash, QStringLiteral("حذف تصویر"), AppIconButtonStyle{.color = AppColors::danger});
    connect(remove, &AppIconButton::pressed, this, [this, i] { removePicture(i); });
    line->addWidget(remove);
    layout->addWidget(row);
  }
  // With 9 pictures the button still works; with 10 it is disabled and its label tells why.
  const bool full = pictures_.size() >= PortfolioPost::kMaxPictures;
  add_->setLabel(full ? QStringLiteral("به سقف ۱۰ تصویر رسیدید") : QStringLiteral("افزودن تصویر"));
  add_->setEnabled(!full);
  add_->setLoading(uploading_);
  serviceField_->setLabel(optionLabel(services_, serviceId_, QStringLiteral("انتخاب خدمت")));
  petField_->setLabel(optionLabel(pets_, petId_, QStringLiteral("انتخاب حیوان")));
  errorHint_->setVisible(error_.has_value());
  if (error_) errorHint_->setText(*error_);
  // A picture still uploading is not in pictures_ yet, so saving now would leave it out. save()
  // makes the same check for callers that don't come through the button.
  save_->setEnabled(!uploading_);
  save_->setLoading(saving_);
}

// Reads both lists into locals and puts them into the members only when both reads succeeded. If
// the pets fail, the services already read are dropped too, and the two buttons keep their
// placeholders.
QCoro::Task<void> PortfolioPostSheet::loadOptions() {
  QPointer<PortfolioPostSheet> self(this);
  // The local copy keeps the repository alive if the sheet is deleted between the two reads; after
  // the first await the members may be gone.
  const std::shared_ptr<RoleRepository> role = role_;
  QList<RoleService> services;
  QList<CompanionLookupOption> pets;
  bool failed = false;
  try {
    services = co_await role->loadServices(groomerId_);
    pets = co_await role->loadPets();
  } catch (...) {
    failed = true;
  }
  if (!self) co_return;
  // Cleared before the failure check, so optionsLoading() ends on a failure as well.
  optionsLoading_ = false;
  if (failed) co_return;
  services_.clear();
  for (const RoleService& s : services) services_.append(CompanionLookupOption(int(s.id), s.assistanceName));
  pets_ = pets;
  refresh();
}

// Checks the limit before the picker opens, so the user does not crop a picture that can't be
// added. usePicture() checks again, because the state may have changed while the picker was open.
QCoro::Task<void> PortfolioPostSheet::addPicture() {
  if (uploading_ || pictures_.size() >= PortfolioPost::kMaxPictures) co_return;
  QPointer<PortfolioPostSheet> self(this);
  const std::optional<AppCroppedImage> picked = co_await pickAndCropImage(this, AppImageCropPreset::landscape, QStringLiteral("برش تصویر نمونه‌کار"));
  if (!self || !picked) co_return;
  co_await usePicture(picked->bytes, picked->name);
}

// Uploads the bytes and adds the picture at the end of the list once the server has given it an
// id. The arguments are taken by value because the coroutine still needs them after its caller has
// moved on.
QCoro::Task<void> PortfolioPostSheet::usePicture(QByteArray bytes, QString fileName) {
  if (uploading_ || pictures_.size() >= PortfolioPost::kMaxPictures) co_return;
  QPointer<PortfolioPostSheet> self(this);
  const std::shared_ptr<RoleRepository> role = role_;
  // Set before the await, so a second upload or a save started meanwhile is turned away. It is
  // cleared below on success and failure alike.
  uploading_ = true;
  refresh();
  std::optional<int> id;
  std::exception_ptr failure;
  try {
    id = co_await role->uploadPicture(bytes, fileName);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  uploading_ = false;
  if (id) {
    // The url stays empty, since the upload gives back only an id. The bytes stored under that
    // same id on the next line let refresh() draw the thumbnail.
    pictures_.append(PortfolioPicture{*id, QString(), PortfolioPicture::kOrdinary, QString()});
    uploaded_.insert(*id, bytes);
  } else {
    showAppToast(this, QStringLiteral("آپلود تصویر انجام نشد: ") + roleErrorText(failure), ToastType::error);
  }
  refresh();
}

// Replaces the picture with a copy of the new kind. A position outside the list is ignored, for
// instance index 3 of 3 pictures.
void PortfolioPostSheet::setKind(qsizetype index, int kind) {
  if (index < 0 || index >= pictures_.size()) return;
  pictures_[index] = pictures_.at(index).withKind(kind);
  refresh();
}

// Later pictures move up by one: removing index 1 of 3 makes the old index 2 the new 1. The bytes
// in uploaded_ are found by picture id, not by position, so the remaining thumbnails stay with
// their pictures.
void PortfolioPostSheet::removePicture(qsizetype index) {
  if (index < 0 || index >= pictures_.size()) return;
  pictures_.removeAt(index);
  refresh();
}

// Leaving the picker without an answer keeps the present service, while an answer that is cleared
// or has no value removes it. The two cases must stay apart, or closing the picker would erase the
// choice.
QCoro::Task<void> PortfolioPostSheet::pickService() {
  QPointer<PortfolioPostSheet> self(this);
  std::optional<CompanionLookupOption> current;
  for (const CompanionLookupOption& o : services_)
    if (serviceId_ && o.id == *serviceId_) current = o;
  const auto labelOf = [](const CompanionLookupOption& o) { return o.label; };
  const auto picked = co_await showAppPicker<CompanionLookupOption>(this, services_, labelOf, QStringLiteral("خدمت مرتبط"), current, QString(), true);
  if (!self || !picked) co_return;
  serviceId_ = picked->cleared || !picked->value ? std::nullopt : std::optional<qint64>(picked->value->id);
  refresh();
}

// Follows the same rules as pickService(), with the pets list and petId_.
QCoro::Task<void> PortfolioPostSheet::pickPet() {
  QPointer<PortfolioPostSheet> self(this);
  std::optional<CompanionLookupOption> current;
  for (const CompanionLookupOption& o : pets_)
    if (petId_ && o.id == *petId_) current = o;
  const auto labelOf = [](const CompanionLookupOption& o) { return o.label; };
  const auto picked = co_await showAppPicker<CompanionLookupOption>(this, pets_, labelOf, QStringLiteral("نوع حیوان"), current, QString(), true);
  if (!self || !picked) co_return;
  petId_ = picked->cleared || !picked->value ? std::nullopt : std::optional<qint64>(picked->value->id);
  refresh();
}

// Checks the input, sends the post and reports whether it was stored. It returns false at once
// while a save or an upload is running, so a double press sends one request.
QCoro::Task<bool> PortfolioPostSheet::save() {
  if (saving_ || uploading_) co_return false;
  QPointer<PortfolioPostSheet> self(this);
  const QString caption = caption_->text().trimmed();
  // The missing picture is reported first, so only one message shows at a time. The caption is
  // measured after trimming: 2000 UTF-16 units pass and 2001 do not. Passing input clears the
  // message of an earlier try.
  if (pictures_.isEmpty()) error_ = kNoPicture;
  else if (caption.size() > PortfolioPost::kMaxCaption) error_ = kCaptionTooLong;
  else error_.reset();
  if (error_) {
    refresh();
    co_return false;
  }
  PortfolioPost post;
  // Id 0 stands for a post that is not stored yet; an edited post keeps its id.
  post.id = post_ ? post_->id : 0;
  post.caption = caption;
  post.petId = petId_;
  post.groomerServiceId = serviceId_;
  post.pictures = pictures_;
  saving_ = true;
  refresh();
  // The repository and the post are locals of the coroutine, so both outlive the request even if
  // the sheet is closed meanwhile.
  const std::shared_ptr<GroomerPortfolioRepository> portfolio = portfolio_;
  std::exception_ptr failure;
  try {
    co_await portfolio->savePost(groomerId_, post);
  } catch (...) {
    failure = std::current_exception();
  }
  // The sheet is gone, so no member may be touched, but a caller awaiting the result still learns
  // whether the write succeeded.
  if (!self) co_return !failure;
  saving_ = false;
  if (failure) {
    // The sheet stays open with its pictures and caption, so the user can press save again.
    error_ = roleErrorText(failure, QStringLiteral("ثبت انجام نشد."));
    refresh();
    co_return false;
  }
  // The receiver in edit() closes the sheet, so nothing after this line may use its members.
  Q_EMIT saved();
  co_return true;
}

// --- The page ---------------------------------------------------------------------------------

GroomerPortfolioPage::GroomerPortfolioPage(std::shared_ptr<GroomerPortfolioRepository> portfolio, std::shared_ptr<RoleRepository> role, qint64 groomerId,
                                           QWidget* parent)
    : QWidget(parent), portfolio_(std::move(portfolio)), role_(std::move(role)), groomerId_(groomerId) {
  setObjectName(QStringLiteral("groomerPortfolioPage"));
  setLayoutDirection(Qt::RightToLeft);
  column_ = stackIn(this, 0);
  // Nothing is loaded and no error is set yet, so this first render() shows the spinner. It needs
  // column_, which is why the layout is created before it.
  render();
  load();
}

// Reads the posts and redraws the page. A failure sets error_ but leaves posts_ alone, and
// render() looks at posts_ first, so the error view appears only while no load has ever succeeded.
QCoro::Task<void> GroomerPortfolioPage::load() {
  QPointer<GroomerPortfolioPage> self(this);
  // Only the newest load may write its answer. If load 1 is still running when load 2 starts,
  // generation_ is 2, and the answer of load 1 is dropped whether it arrives before or after the
  // other.
  const int generation = ++generation_;
  const std::shared_ptr<GroomerPortfolioRepository> portfolio = portfolio_;
  std::optional<QList<PortfolioPost>> posts;
  std::exception_ptr failure;
  try {
    posts = co_await portfolio->loadPosts(groomerId_);
  } catch (...) {
    failure = std::current_exception();
  }
  // The pointer has to be tested first, because generation_ is a member of the page.
  if (!self || generation != generation_) co_return;
  if (posts) {
    posts_ = std::move(posts);
    error_.reset();
  } else {
    error_ = roleErrorText(failure, QStringLiteral("دریافت نمونه‌کارها انجام نشد."));
  }
  render();
}

// Replaces the whole content with one of three views: the spinner, the error with a retry button,
// or the list. The add button belongs to the list view, so it is there for an empty portfolio too.
void GroomerPortfolioPage::render() {
  // On the first call content_ is null and the delete does nothing. Being a QPointer, it also
  // turns null by itself once the widget is deleted.
  delete content_;
  QWidget* content = nullptr;
  if (!posts_) {
    if (error_) {
      auto* retry = new AppButton(QStringLiteral("تلاش مجدد"), AppButtonVariant::primary);
      connect(retry, &AppButton::pressed, this, [this] { load(); });
      content = new AppEmptyState(AppIcon::alertCircle, *error_, std::nullopt, retry);
    } else {
      content = new QWidget;
      stackIn(content)->addWidget(new AppSpinner(28, 2.5, AppColors::brand), 0, Qt::AlignCenter);
    }
  } else {
    auto* body = new QWidget;
    QVBoxLayout* column = stackIn(body, 12);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    auto* add = new AppButton(QStringLiteral("افزودن نمونه‌کار"), AppButtonVariant::primary);
    add->setIcon(AppIcon::plus);
    connect(add, &AppButton::pressed, this, [this] { edit(std::nullopt); });
    column->addWidget(add, 0, Qt::AlignLeading);
    if (posts_->isEmpty()) {
      auto* empty = new AppEmptyState(AppIcon::image, QStringLiteral("هنوز نمونه‌کاری ندارید"),
                                      QStringLiteral("عکس‌های قبل و بعد از کار را منتشر کنید؛ مشتری‌ها در فید نمونه‌کارها آن‌ها را می‌بینند و لایک می‌کنند."));
      empty->setMinimumHeight(280);
      column->addWidget(empty);
    }
    if (!posts_->isEmpty()) {
      // Only the cards on screen are built: a salon of hundreds of posts opens and scrolls as a
      // small one, and fetches only the thumbnails it shows.
      const QList<PortfolioPost> posts = *posts_;
      // The builder holds its own copy of the list, so cards built later, while scrolling, match
      // the count given here even if posts_ has been replaced by then.
      auto* grid = new AppCardGrid(int(posts.size()), [this, posts](QWidget*, int index) { return card(posts[index]); }, 12);
      grid->setObjectName(QStringLiteral("portfolioGrid"));
      column->addWidget(grid);
    }
    column->addStretch(1);
    content = scrolled(body);
  }
  content_ = content;
  column_->addWidget(content);
}

// Builds one card from the post. The button handlers copy the post, because the reference passed
// in need not last until a press.
QWidget* GroomerPortfolioPage::card(const PortfolioPost& post) {
  auto* body = new QWidget;
  auto* row = new QHBoxLayout(body);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(AppSpacing::md);
  // Only the first picture is shown. Without pictures, or when the first has no url, RoleThumb
  // gets neither a url nor bytes.
  const std::optional<QString> first = post.pictures.isEmpty() || post.pictures.first().url.isEmpty() ? std::nullopt : std::optional(post.pictures.first().url);
  row->addWidget(new RoleThumb(first, std::nullopt, 72, AppIcon::image), 0, Qt::AlignTop);
  QVBoxLayout* texts = stackIn(nullptr, AppSpacing::xs);
  auto* head = new QHBoxLayout;
  head->addWidget(new AppText(post.caption.isEmpty() ? QStringLiteral("بدون کپشن") : post.caption, AppTextStyles::size13.c(AppColors::textPrimary), 2), 1);
  if (post.hidden()) head->addWidget(new StatusBadge(QStringLiteral("پنهان"), AppColors::warning));
  texts->addLayout(head);
  if (post.hidden() && !post.approvalValue.isEmpty())
    texts->addWidget(new AppHint(QStringLiteral("دلیل پنهان‌شدن: ") + post.approvalValue, AppHintTone::warning));
  // Names are left out when empty, while the three counts are always there. A post with a pet but
  // no service gets four parts: pet, pictures, likes and comments.
  QStringList parts;
  if (!post.serviceName.isEmpty()) parts.append(post.serviceName);
  if (!post.petName.isEmpty()) parts.append(post.petName);
  parts.append(faNumber(double(post.pictures.size())) + QStringLiteral(" تصویر"));
  parts.append(faNumber(double(post.likeCount)) + QStringLiteral(" لایک"));
  parts.append(faNumber(double(post.commentCount)) + QStringLiteral(" نظر"));
  texts->addWidget(new AppText(parts.join(QStringLiteral(" · ")), AppTextStyles::size11.c(AppColors::textMuted), 1));
  auto* actions = new QHBoxLayout;
  auto* editButton = new AppButton(QStringLiteral("ویرایش"), AppButtonVariant::secondary, AppButtonSize::small);
  connect(editButton, &AppButton::pressed, this, [this, post] { edit(post); });
  auto* commentsButton = new AppButton(QStringLiteral("نظرها"), AppButtonVariant::secondary, AppButtonSize::small);
  connect(commentsButton, &AppButton::pressed, this, [this, post] { comments(post); });
  auto* removeButton = new AppIconButton(AppIcon::trash, QStringLiteral("حذف"), AppIconButtonStyle{.color = AppColors::danger});
  connect(removeButton, &AppIconButton::pressed, this, [this, post] { remove(post); });
  editButton->setExpand(true);
  commentsButton->setExpand(true);
  actions->addWidget(editButton, 1);
  actions->addWidget(commentsButton, 1);
  actions->addWidget(removeButton);
  texts->addLayout(actions);
  // This gives the text column, created without an owner, its place in the card; its widgets
  // become children of the card's body.
  row->addLayout(texts, 1);
  auto* card = new AppCard(body, AppCardArgs{.style = AppCardStyle{.padding = QMargins(12, 12, 12, 12)}});
  card->setObjectName(QStringLiteral("portfolioPostCard"));
  return card;
}

// Opens the sheet for a stored post, or for a new one when given none, and waits until it is
// closed. Without an overlay host it does nothing.
QCoro::Task<void> GroomerPortfolioPage::edit(std::optional<PortfolioPost> post) {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  QPointer<GroomerPortfolioPage> self(this);
  auto* sheet = new PortfolioPostSheet(portfolio_, role_, groomerId_, std::move(post));
  auto* scroll = scrolled(sheet);
  // The host was given the scroll area, not the sheet, so that is what gets closed. The value true
  // marks the result as a save, as opposed to the header's dismiss.
  connect(sheet, &PortfolioPostSheet::saved, scroll, [scroll] { OverlayHost::close(scroll, true); });
  const SheetArgs args{.heightFraction = 0.9};
  const OverlayResult result = co_await host->showSheet(scroll, args);
  // The page may have been deleted while the sheet was open. The list is read again only when the
  // sheet closed with a result.
  if (self && result) co_await load();
}

// Shows a post's comments in a sheet and lets the groomer delete them one by one. The list has its
// own fill function, which runs once at the start and again after each deletion attempt.
QCoro::Task<void> GroomerPortfolioPage::comments(PortfolioPost post) {
  OverlayHost* host = OverlayHost::of(this);
  if (!host) co_return;
  QPointer<GroomerPortfolioPage> self(this);
  const std::shared_ptr<GroomerPortfolioRepository> portfolio = portfolio_;
  auto* body = new QWidget;
  body->setLayoutDirection(Qt::RightToLeft);
  QVBoxLayout* column = stackIn(body, AppSpacing::sm);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->addWidget(new AppDetailHeader(AppDetailHeaderArgs{.icon = AppIcon::message, .title = QStringLiteral("نظرها"), .color = AppColors::brand,
                                                            .onClose = [body] { OverlayHost::dismiss(body); }}));
  auto* list = new QWidget;
  QVBoxLayout* rows = stackIn(list, AppSpacing::sm);
  column->addWidget(list);
  column->addStretch(1);
  // Fills the list from the server; a deletion reloads it.
  auto fill = std::make_shared<std::function<QCoro::Task<void>()>>();
  *fill = [list, rows, portfolio, postId = post.id, weak = std::weak_ptr(fill)]() -> QCoro::Task<void> {
    QPointer<QWidget> alive(list);
    std::optional<QList<PortfolioComment>> loaded;
    std::exception_ptr failure;
    try {
      loaded = co_await portfolio->loadPostComments(postId);
    } catch (...) {
      failure = std::current_exception();
    }
    // Closing the sheet during the request destroys the list together with its layout, so rows
    // must not be used past this point without the check.
    if (!alive) co_return;
    if (!loaded) {
      // The rows already shown are kept, and the error is added below them.
      rows->addWidget(new AppText(roleErrorText(failure, QStringLiteral("دریافت نظرها انجام نشد.")), AppTextStyles::size12.c(AppColors::danger), 0));
      co_return;
    }
    // The old rows go only after the new comments have arrived. Taking an item out of a layout
    // does not delete its widget, so both are deleted here.
    while (QLayoutItem* item = rows->takeAt(0)) {
      delete item->widget();
      delete item;
    }
    if (loaded->isEmpty()) rows->addWidget(new AppEmptyState(AppIcon::message, QStringLiteral("نظری ثبت نشده است")));
    for (const PortfolioComment& c : *loaded) {
      auto* line = new QWidget;
      auto* h = new QHBoxLayout(line);
      h->setContentsMargins(0, 0, 0, 0);
      QVBoxLayout* texts = stackIn(nullptr, AppSpacing::xxs);
      texts->addWidget(new AppText(c.userName.isEmpty() ? QStringLiteral("کاربر بریول") : c.userName, AppTextStyles::size13.c(AppColors::textPrimary), 1));
      texts->addWidget(new AppText(c.text, AppTextStyles::size12.c(AppColors::textSecondary), 0));
      h->addLayout(texts, 1);
      auto* del = new AppIconButton(AppIcon::trash, QStringLiteral("حذف نظر"), AppIconButtonStyle{.color = AppColors::danger});
      QObject::connect(del, &AppIconButton::pressed, list, [list, portfolio, postId, id = c.id, weak]() -> void {
        // What the coroutine needs is passed as parameters, which are copied into its own frame.
        // The captures of the handler live with the connection and vanish when the reload deletes
        // this button, while the coroutine is still running.
        [](QWidget* owner, std::shared_ptr<GroomerPortfolioRepository> repo, qint64 postOf, qint64 commentId,
           std::weak_ptr<std::function<QCoro::Task<void>()>> again) -> QCoro::Task<void> {
          QPointer<QWidget> alive(owner);
          const ConfirmArgs ask{.title = QStringLiteral("حذف نظر"), .message = QStringLiteral("این نظر از زیر نمونه‌کار شما حذف می‌شود."),
                                .confirmLabel = QStringLiteral("حذف"), .destructive = true};
          const bool yes = co_await confirmAppAction(owner, ask);
          if (!alive || !yes) co_return;
          std::exception_ptr failure;
          try {
            co_await repo->deletePostComment(postOf, commentId);
          } catch (...) {
            failure = std::current_exception();
          }
          if (!alive) co_return;
          if (failure) showAppToast(owner, roleErrorText(failure), ToastType::error);
          // Reloads after a failed deletion too, so the list shows what the server has. The lock
          // fails once comments() has released the function, and it keeps the function alive
          // during the awaited call.
          if (const auto reload = again.lock()) co_await (*reload)();
        }(list, portfolio, postId, id, weak);
      });
      h->addWidget(del);
      rows->addWidget(line);
    }
  };
  // A coroutine lambda reads its captures from the function object, not from its own frame. This
  // copy lives in the frame of comments(), so it is still there after fill is reset.
  const std::function<QCoro::Task<void>()> first = *fill;
  first();
  // The comments arrive after the sheet is up: a height of its own, not the empty list's.
  const SheetArgs args{.heightFraction = 0.6, .maxHeightFraction = 0.75};
  co_await host->showSheet(scrolled(body), args);
  // Releases the owner of the fill function once the sheet is closed, so a deletion that ends
  // later no longer starts a reload.
  fill.reset();
  // The cards show comment counts, which deletions in the sheet may have changed.
  if (self) co_await load();
}

// Asks first, then deletes the post and reads the list again. The reload follows a failed deletion
// as well, after the message, so the page does not rest on a guess about what the server did.
QCoro::Task<void> GroomerPortfolioPage::remove(PortfolioPost post) {
  QPointer<GroomerPortfolioPage> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("حذف نمونه‌کار"), .message = QStringLiteral("این پست با همه‌ی لایک‌ها و نظرهایش حذف می‌شود."),
                        .confirmLabel = QStringLiteral("حذف"), .destructive = true};
  const bool yes = co_await confirmAppAction(this, ask);
  if (!self || !yes) co_return;
  const std::shared_ptr<GroomerPortfolioRepository> portfolio = portfolio_;
  std::exception_ptr failure;
  try {
    co_await portfolio->deletePost(groomerId_, post.id);
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) showAppToast(this, roleErrorText(failure), ToastType::error);
  co_await load();
}

}  // namespace brivel
