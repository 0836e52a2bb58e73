/*
 * Edits one product the seller proposes for the catalogue: its pictures, name, brand, variety,
 * description, price and stock, to be saved or also submitted. The constructor fills the fields
 * and records the resulting draft as a baseline; draft() reads the fields back, and comparing the
 * two tells whether closing would lose input. New pictures wait in pending_, each processed on its
 * own, until store() uploads them through the view model. State changes end in refresh(), which
 * rebuilds the picture strip and the action buttons and sets what is enabled. busy_ keeps writes
 * from overlapping, and the coroutines check a QPointer after waiting because the sheet may have
 * closed.
 */
#include "app/features/products/presentation/pages/missing_product_edit_sheet.h"

#include <QBuffer>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

#include <qcorofuture.h>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/presentation/widgets/product_sheet_parts.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

namespace {

constexpr int kTileWidth = 96;
// 12 pixels taller than a 96-pixel tile. The strip has its vertical scroll bar switched off, so a
// tile taller than this would be cut with no bar to reach the rest.
constexpr int kStripHeight = 108;

// A small picture of the bytes for a tile; null when they do not decode.
QImage thumbnailOf(const QByteArray& bytes) { return decodeUntrustedImage(bytes, 2 * kTileWidth); }

// Gives an empty array when the file cannot be opened, for example because it was moved after
// being picked. The thumbnail is then null and the tile shows just its background.
QByteArray fileBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// The picture fitted whole in the tile, on the field colour.
class FittedPicture : public QWidget {
 public:
  explicit FittedPicture(QImage image) : image_(std::move(image)) { setFixedSize(kTileWidth, kTileWidth); }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), AppRadius::sm, AppRadius::sm);
    p.setClipPath(clip);
    p.fillRect(rect(), QColor(AppColors::fieldFill));
    // Without a picture the tile stays a plain rounded square in the field colour.
    if (image_.isNull()) return;
    // Scales to fit and centres the rest: a 192 by 96 picture becomes 96 by 48 and is drawn at x
    // 0, y 24, leaving equal bands above and below.
    const QSizeF fitted = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted), image_);
  }

 private:
  QImage image_;
};

// A tile of the strip: the picture with a badge at the bottom and a remove button at the top.
QWidget* tileFrame(QWidget* picture, const std::optional<QString>& badge, AdaptiveColor badgeColor, AppIconButton* remove) {
  auto* tile = new QWidget;
  tile->setFixedSize(kTileWidth, kTileWidth);
  picture->setParent(tile);
  picture->move(0, 0);
  if (badge) {
    auto* mark = new StatusBadge(*badge, badgeColor);
    mark->setParent(tile);
    // No layout sizes the badge, so it must take its own size before its width and height are
    // used. A badge 40 wide and 20 high lands at x 28, y 72, four pixels above the bottom edge.
    mark->adjustSize();
    mark->move((kTileWidth - mark->width()) / 2, kTileWidth - mark->height() - 4);
  }
  // Callers pass null while the picture may not be removed.
  if (remove) {
    remove->setParent(tile);
    remove->adjustSize();
    remove->move(2, 2);
  }
  return tile;
}

// Trimming is just for the test: a name of spaces gets the placeholder, while any other name is
// shown exactly as stored.
QString headerName(const MissingProduct& product) { return product.name.trimmed().isEmpty() ? QStringLiteral("محصول بدون نام") : product.name; }

}  // namespace

// The switch has no default, so a compiler can warn when a status is added without a colour. The
// return after it covers values outside the enum.
AdaptiveColor missingProductStatusColor(MissingProductStatus status) {
  switch (status) {
    case MissingProductStatus::draft: return AppColors::textMuted;
    case MissingProductStatus::submitted: return AppColors::warning;
    case MissingProductStatus::approved: return AppColors::success;
    case MissingProductStatus::rejected: return AppColors::danger;
  }
  return AppColors::textMuted;
}

// Compares search keys rather than raw text and returns the spelling used in the list. If two
// listed names share a key, the first one wins. A missing or blank brand matches nothing.
std::optional<QString> MissingProductEditSheet::matchBrand(const std::optional<QString>& brand, const QStringList& brands) {
  if (!brand || brand->trimmed().isEmpty()) return std::nullopt;
  const QString key = productSearchKey(*brand);
  for (const QString& name : brands)
    if (productSearchKey(name) == key) return name;
  return std::nullopt;
}

// opened_ keeps the record as it was when the sheet opened and drives the rejection reason and the
// approved button. product_ starts out equal but is replaced by the view model's latest record
// after a store or a picture removal.
MissingProductEditSheet::MissingProductEditSheet(MissingProductEditSheetArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), opened_(args_.product), product_(args_.product), viewModel_(args_.viewModel) {
  setObjectName(QStringLiteral("missingProductSheet"));
  brand_ = product_.brand;
  if (product_.packageSize) {
    // A package size that parses is split into kind, value and unit for the inputs. One that does
    // not is kept word for word in storedVariety_, so varietyText() can return it unchanged until
    // the user picks a kind.
    if (const std::optional<ProductVariety> parsed = ProductVariety::parse(*product_.packageSize)) {
      kind_ = parsed->kind;
      varietyValueText_ = parsed->value;
      unit_ = parsed->unit;
    } else {
      storedVariety_ = product_.packageSize;
    }
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  // Header: the name and the status (the sheet's frame draws the grab handle).
  auto* header = new QWidget;
  auto* headerColumn = productColumn(header, AppSpacing::sm);
  headerColumn->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  auto* headRow = new QHBoxLayout;
  headRow->setSpacing(AppSpacing::md);
  title_ = new AppText(headerName(product_), AppTextStyles::size16.c(AppColors::textPrimary), 1);
  title_->setObjectName(QStringLiteral("missingSheetTitle"));
  headRow->addWidget(title_, 1);
  headRow->addWidget(new StatusBadge(missingProductStatusLabel(product_.status), missingProductStatusColor(product_.status)));
  headerColumn->addLayout(headRow);
  column->addWidget(header);
  auto* divider = new TintedFrame(TintedFrameStyle{.fill = AppColors::border, .border = AppColors::border, .radius = 0, .borderWidth = 0});
  divider->setFixedHeight(1);
  column->addWidget(divider);

  auto* content = new QWidget;
  auto* list = productColumn(content, AppSpacing::md);
  list->setContentsMargins(AppSpacing::lg, AppSpacing::md, AppSpacing::lg, AppSpacing::lg);

  // Pictures.
  auto* picturesHead = new QHBoxLayout;
  picturesHead->addWidget(new AppText(QStringLiteral("تصاویر"), AppTextStyles::size14.c(AppColors::textPrimary), 1), 1);
  pictureNote_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 1);
  pictureNote_->setObjectName(QStringLiteral("missingPictureCount"));
  picturesHead->addWidget(pictureNote_);
  list->addLayout(picturesHead);
  if (editable()) {
    autoHint_ = new AppHint(QStringLiteral("تصویر هر محصول به‌صورت خودکار با پس‌زمینه‌ی سفید و کادر مربع سازمانی ذخیره می‌شود."), AppHintTone::info);
    list->addWidget(autoHint_);
  }
  auto* stripScroll = new QScrollArea;
  stripScroll->setFrameShape(QFrame::NoFrame);
  stripScroll->setWidgetResizable(true);
  stripScroll->setFixedHeight(kStripHeight);
  stripScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  stripScroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  stripHost_ = new QWidget;
  strip_ = new QHBoxLayout(stripHost_);
  strip_->setContentsMargins(0, 0, 0, 0);
  strip_->setSpacing(AppSpacing::sm);
  stripScroll->setWidget(stripHost_);
  list->addWidget(stripScroll);
  toggleNote_ = new AppText(QStringLiteral("روی تصویر «آپلود نشده» بزنید تا بین نسخه‌ی پس‌زمینه‌سفید و تصویر اصلی جابه‌جا شوید."),
                            AppTextStyles::size11.c(AppColors::textSecondary), 0);
  list->addWidget(toggleNote_);

  // Product information.
  list->addWidget(new AppText(QStringLiteral("اطلاعات محصول"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  name_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("نام محصول")});
  name_->setObjectName(QStringLiteral("missingName"));
  name_->setText(product_.name);
  connect(name_, &AppTextField::changed, this, [this](const QString&) { refresh(); });
  list->addWidget(name_);
  // Starts in the loading state; awaitBrands() ends it when the list arrives or turns out to be
  // missing.
  brandField_ = new AppPickerField(AppPickerFieldArgs{.label = QStringLiteral("برند"),
                                                       .placeholder = QStringLiteral("برند را از فهرست انتخاب کنید"),
                                                       .value = brand_.value_or(QString()),
                                                       .loading = true});
  brandField_->setObjectName(QStringLiteral("missingBrand"));
  connect(brandField_, &AppPickerField::tapped, this, [this] { pickBrand(); });
  list->addWidget(brandField_);
  brandError_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::danger), 0);
  brandError_->setObjectName(QStringLiteral("missingBrandError"));
  list->addWidget(brandError_);
  varietyHost_ = new QWidget;
  variety_ = productColumn(varietyHost_, AppSpacing::sm);
  list->addWidget(varietyHost_);
  description_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("ویژگی‌ها و توضیحات"), .hint = QStringLiteral("جنس، طعم، گونه‌ی حیوان و …"), .maxLines = 3});
  description_->setObjectName(QStringLiteral("missingDescription"));
  description_->setText(product_.description.value_or(QString()));
  list->addWidget(description_);

  // Price and stock.
  list->addWidget(new AppText(QStringLiteral("قیمت و موجودی"), AppTextStyles::size14.c(AppColors::textPrimary), 1));
  price_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("قیمت فروش (تومان)"),
                                             .keyboardType = AppKeyboardType::number,
                                             .inputFormatters = {std::make_shared<AmountInputFormatter>(12)},
                                             .textDirection = Qt::LeftToRight,
                                             .textAlign = Qt::AlignRight});
  price_->setObjectName(QStringLiteral("missingPrice"));
  // An unset price leaves the field blank instead of showing 0; the stock below does the same.
  if (product_.price) price_->setText(formatAmount(double(*product_.price)));
  quantity_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("موجودی"),
                                                .keyboardType = AppKeyboardType::number,
                                                .inputFormatters = {std::make_shared<LatinDigitsFormatter>(7)},
                                                .textDirection = Qt::LeftToRight,
                                                .textAlign = Qt::AlignRight});
  quantity_->setObjectName(QStringLiteral("missingQuantity"));
  if (product_.quantity) quantity_->setText(QString::number(*product_.quantity));
  list->addWidget(new SideBySideFields(price_, quantity_, 0));
  if (opened_.status == MissingProductStatus::rejected && opened_.rejectionReason)
    list->addWidget(new AppHint(QStringLiteral("دلیل رد: ") + *opened_.rejectionReason, AppHintTone::error));
  if (editable()) {
    deleteButton_ = new AppButton(QStringLiteral("حذف از فهرست"), AppButtonVariant::destructiveSecondary);
    deleteButton_->setObjectName(QStringLiteral("missingDelete"));
    deleteButton_->setIcon(AppIcon::trash);
    connect(deleteButton_, &AppButton::pressed, this, [this] { remove(); });
    list->addWidget(deleteButton_, 0, Qt::AlignRight);
  }
  list->addStretch(1);
  column->addWidget(productSheetScroll(content), 1);

  actionsHost_ = new QWidget;
  actions_ = productColumn(actionsHost_, AppSpacing::sm);
  actions_->setContentsMargins(AppSpacing::lg, AppSpacing::sm, AppSpacing::lg, AppSpacing::md);
  column->addWidget(actionsHost_);

  // The order of these last steps matters. buildVariety() fills varietyInputs_ before refresh()
  // enables or disables them. The baseline is read back through draft() and not from the
  // arguments, so trimming and reformatting do not count as edits. awaitBrands() comes last
  // because it compares against the baseline and, without a valid future, runs through to its end
  // right here.
  buildVariety();
  refresh();
  baseline_ = draft().toUpdateJson();
  awaitBrands();
}

MissingProductEditSheet::~MissingProductEditSheet() = default;

// Waits for the brand names and then settles the brand field. An invalid future is treated as an
// empty list, for which refresh() shows the message that the brands could not be loaded.
QCoro::Task<void> MissingProductEditSheet::awaitBrands() {
  QPointer<MissingProductEditSheet> self(this);
  QFuture<QStringList> brands = args_.brands;
  QStringList names;
  if (brands.isValid()) names = co_await brands;
  if (!self) co_return;
  brandList_ = names;
  brandsLoading_ = false;
  // The stored brand written as the list writes it is not the user's change.
  const bool untouched = draft().toUpdateJson() == baseline_;
  // The comparison above has to come before this swap, because changing the spelling of brand_
  // changes the draft as well.
  if (const std::optional<QString> listed = matchBrand(brand_, brandList_)) brand_ = listed;
  // If nothing had been edited, the listed spelling becomes part of the baseline and closing asks
  // nothing. If the user had already changed the name, the old baseline stays and the edit still
  // counts.
  if (untouched) baseline_ = draft().toUpdateJson();
  refresh();
}

// True while at least one new picture has no result yet. processPending() either fills the result
// in or removes the entry, and store() refuses to start until then.
bool MissingProductEditSheet::processing() const {
  return std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return !p.processed; });
}

// Keeps the order of pending_, which store() relies on when it drops the first uploaded entries
// afterwards.
QList<MissingProductUpload> MissingProductEditSheet::uploads() const {
  QList<MissingProductUpload> files;
  for (const Pending& p : pending_) {
    // The original file goes out when the user chose it, when there is no result, or when the
    // result holds no processed version. Otherwise the processed upload is used.
    if (p.useOriginal || !p.processed || !p.processed->processed()) files << MissingProductUpload{p.path, std::nullopt};
    else files << p.processed->upload();
  }
  return files;
}

// Stays false while the list is loading and when it is empty, since nothing can be judged against
// it then; refresh() has a separate message for an empty list.
bool MissingProductEditSheet::brandUnknown() const {
  if (brandsLoading_ || !brand_) return false;
  return !brandList_.isEmpty() && !matchBrand(brand_, brandList_);
}

// Builds the text from the chosen kind, the trimmed value and the unit. Without a kind or a value
// it falls back to the stored text that could not be parsed, which is none if there was no such
// text.
std::optional<QString> MissingProductEditSheet::varietyText() const {
  if (!kind_ || varietyValueText_.trimmed().isEmpty()) return storedVariety_;
  ProductVariety variety{*kind_, varietyValueText_.trimmed(), std::nullopt};
  // The unit defaults to the first one of the kind: a typed " 2 " with no unit chosen becomes the
  // value 2 in that first unit. Taking first() needs a non-empty list, hence the check for units.
  if (productVarietyHasUnits(*kind_)) variety.unit = unit_.value_or(productVarietyUnits(*kind_).first());
  return variety.text();
}

// Gives the record as it would be written now. The brand and the variety come from members, the
// rest from the text fields, so the widgets must exist before this is called.
MissingProduct MissingProductEditSheet::draft() const {
  const QString description = description_->text().trimmed();
  const QString digits = amountDigits(quantity_->text());
  std::optional<qint64> quantity;
  bool ok = false;
  const qint64 n = digits.toLongLong(&ok);
  // An empty or unreadable stock stays unset, which is different from a typed 0. A number too
  // large for 64 bits fails the conversion and counts as unset too.
  if (!digits.isEmpty() && ok) quantity = n;
  return product_.copyWith(name_->text().trimmed(), brand_, description.isEmpty() ? std::nullopt : std::optional(description), varietyText(),
                           parseAmount(price_->text()), quantity);
}

// New pictures are checked separately because they are not part of the draft. A sheet that cannot
// be edited has nothing to lose, so closing it asks nothing.
bool MissingProductEditSheet::hasUnsavedInput() const { return editable() && (!pending_.isEmpty() || draft().toUpdateJson() != baseline_); }

// Tapping the selected kind again clears it; another kind selects it with its first unit. The
// typed value is emptied either way, because it belonged to the previous kind. The inputs are
// rebuilt before refresh(), which then sets the enabled state on the new ones.
void MissingProductEditSheet::chooseKind(ProductVarietyKind kind) {
  if (!enabled()) return;
  if (kind_ == kind) {
    kind_.reset();
  } else {
    kind_ = kind;
    const QStringList units = productVarietyUnits(kind);
    unit_ = units.isEmpty() ? std::nullopt : std::optional(units.first());
    // Choosing a kind gives up the unparsed stored text for good, so deselecting the kind
    // afterwards leaves the draft without a variety.
    storedVariety_.reset();
  }
  varietyValueText_.clear();
  buildVariety();
  refresh();
}

void MissingProductEditSheet::setUnit(const QString& unit) {
  if (!enabled()) return;
  // Nothing is redrawn here; varietyText() picks the unit up the next time a draft is made.
  unit_ = unit;
}

void MissingProductEditSheet::toggleOriginal(int key) {
  // Entries are found by key, not by position, because removing one shifts the others. A picture
  // still being processed has no second version to switch to and is left alone.
  for (Pending& p : pending_)
    if (p.key == key && p.processed) p.useOriginal = !p.useOriginal;
  refresh();
}

void MissingProductEditSheet::dropPending(int key) {
  // store() drops the first uploaded entries by count once the write returns. Removing one in the
  // meantime would shift the list, and a picture that was never sent would be dropped instead.
  if (busy_) return;
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(), [key](const Pending& p) { return p.key == key; }), pending_.end());
  refresh();
}

QCoro::Task<void> MissingProductEditSheet::pickBrand() {
  if (!enabled() || brandList_.isEmpty()) co_return;
  QPointer<MissingProductEditSheet> self(this);
  const QStringList names = brandList_;
  const std::optional<QString> current = brand_;
  QCoro::Task<std::optional<PickerResult<QString>>> picker =
      showAppPicker<QString>(this, names, [](const QString& name) { return name; }, QStringLiteral("انتخاب برند"), current,
                             QStringLiteral("نام برند را جست‌وجو کنید"), true);
  const std::optional<PickerResult<QString>> picked = co_await std::move(picker);
  // Leaving the picker without a choice keeps the brand as it is. Clearing it is a result of its
  // own, handled below.
  if (!self || !picked) co_return;
  if (picked->cleared) brand_.reset();
  else brand_ = picked->value;
  refresh();
}

QCoro::Task<void> MissingProductEditSheet::pickPictures() {
  if (!enabled() || !canAddPicture()) co_return;
  QPointer<MissingProductEditSheet> self(this);
  const int room = kMaxPictures - pictureCount();
  QCoro::Task<QStringList> chooser = pickImages(this, false, room);
  QStringList paths = co_await std::move(chooser);
  if (!self || paths.isEmpty()) co_return;
  // The room is counted again because the list may have changed while the chooser was open. If
  // there was room for 2 before and there is room for 1 now, just the first path is kept.
  const int left = kMaxPictures - pictureCount();
  if (left <= 0) co_return;
  paths = paths.mid(0, left);
  QList<int> keys;
  for (const QString& path : paths) {
    Pending p;
    p.key = nextKey_++;
    p.path = path;
    keys << p.key;
    pending_ << p;
  }
  refresh();
  // Runs over the saved keys and not over pending_, because each call starts at once and may
  // already remove its own entry. The refresh before it puts the waiting tiles on screen first.
  // The tasks are not awaited, so one slow picture does not hold up the next.
  for (int i = 0; i < keys.size(); ++i) processPending(keys.at(i), paths.at(i));
}

// Takes the key and the path by value, since the coroutine outlives the caller's lists. The
// processor is held by a shared pointer for the same reason.
QCoro::Task<void> MissingProductEditSheet::processPending(int key, QString path) {
  QPointer<MissingProductEditSheet> self(this);
  std::shared_ptr<ProductImageProcessor> processor = args_.processor;
  std::optional<ProcessedProductImage> result;
  std::optional<QString> failure;
  try {
    result = co_await processor->process(path);
  } catch (const MessageError& error) {
    // A MessageError carries text meant for the user; any other exception gets the fixed message
    // for an unreadable picture.
    failure = error.message();
  } catch (...) {
    failure = ProductImageProcessor::kPickedUnreadable;
  }
  if (!self) co_return;  // the sheet closed: the result goes with this frame
  // The entry is looked up after the wait, as pending_ may have changed in between. The iterator
  // stays valid because nothing below suspends before it is last used.
  const auto it = std::find_if(pending_.begin(), pending_.end(), [key](const Pending& p) { return p.key == key; });
  if (it == pending_.end()) co_return;
  if (failure) {
    // A picture that cannot be read would wait for ever and hold the save back: it goes.
    pending_.erase(it);
    error_ = *failure;
  } else {
    it->processed = result;
    // The original's thumbnail is made even when a processed version exists, because the user can
    // switch the tile between the two.
    it->originalThumb = thumbnailOf(fileBytes(path));
    if (result->bytes) it->processedThumb = thumbnailOf(*result->bytes);
  }
  refresh();
}

// Stores without submitting, so unlike submit() it also accepts a product that has no picture yet.
QCoro::Task<void> MissingProductEditSheet::save() { co_await store(false); }

QCoro::Task<void> MissingProductEditSheet::submit() { co_await store(true); }

// The shared path of save() and submit(). The checks and the early returns come before busy_ is
// raised, so none of them can leave the sheet locked; each validation failure shows its message
// through refresh().
QCoro::Task<void> MissingProductEditSheet::store(bool send) {
  if (busy_ || !editable() || processing()) co_return;
  const MissingProduct edited = draft();
  // draft() has already trimmed the name, so one made of spaces is refused here too.
  if (edited.name.isEmpty()) {
    error_ = kNameMissing;
    refresh();
    co_return;
  }
  if (send && pictureCount() == 0) {
    error_ = kPictureMissing;
    refresh();
    co_return;
  }
  QPointer<MissingProductsViewModel> viewModel = viewModel_;
  if (!viewModel) co_return;
  QPointer<MissingProductEditSheet> self(this);
  busy_ = true;
  error_.reset();
  refresh();
  // The files are gathered before the write starts, so switching a tile to its original while it
  // runs does not change what is sent.
  const QList<MissingProductUpload> files = uploads();
  QCoro::Task<MissingProductSaveResult> write = send ? viewModel->submit(edited, files) : viewModel->save(edited, files);
  const MissingProductSaveResult result = co_await std::move(write);
  if (!self) co_return;
  // The pictures the server holds now are not sent again; the record is the latest it gave.
  const int uploaded = std::min(result.uploaded, int(pending_.size()));
  // Applies after a failure as well: with 3 pictures waiting and 2 uploaded, the first two go and
  // the third stays for the next attempt. The count is capped at the list size so the erase cannot
  // run past the end.
  pending_.erase(pending_.begin(), pending_.begin() + uploaded);
  // The view model may have gone during the write, so its pointer is tested again. Taking its
  // record lets the strip show the stored pictures in place of the entries just dropped.
  if (viewModel)
    if (const std::optional<MissingProduct> latest = viewModel->find(product_.id)) product_ = *latest;
  if (!result.message) {
    // busy_ stays raised on success, so the sheet accepts no second write while it closes.
    OverlayHost::close(this, QVariant(true));
    co_return;
  }
  // On failure the sheet is unlocked and stays open. refresh() does not write to the text fields,
  // so what was typed is still there for another try.
  busy_ = false;
  error_ = result.message;
  refresh();
}

QCoro::Task<void> MissingProductEditSheet::remove() {
  if (!enabled()) co_return;
  QPointer<MissingProductEditSheet> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("حذف محصول"), .message = QStringLiteral("این محصول از فهرست شما حذف شود؟"), .confirmLabel = QStringLiteral("حذف")};
  const bool confirmed = co_await confirmAppAction(this, ask);
  // busy_ is tested again because another write may have started while the confirmation was on
  // screen.
  if (!self || !confirmed || busy_) co_return;
  QPointer<MissingProductsViewModel> viewModel = viewModel_;
  if (!viewModel) co_return;
  busy_ = true;
  error_.reset();
  refresh();
  // A copy, so the record being removed does not depend on the sheet staying open.
  const MissingProduct target = product_;
  QCoro::Task<std::optional<QString>> write = viewModel->remove(target);
  const std::optional<QString> message = co_await std::move(write);
  if (!self) co_return;
  if (!message) {
    OverlayHost::close(this, QVariant(true));
    co_return;
  }
  busy_ = false;
  error_ = message;
  refresh();
}

// Deletes a picture the server already holds; new ones go through dropPending() without a request.
// Unlike remove() it leaves the sheet open on success, and pictures still waiting in pending_ are
// not touched.
QCoro::Task<void> MissingProductEditSheet::removePicture(qint64 pictureId) {
  if (!enabled()) co_return;  // refused while the picture or a save is under way
  QPointer<MissingProductsViewModel> viewModel = viewModel_;
  if (!viewModel) co_return;
  QPointer<MissingProductEditSheet> self(this);
  busy_ = true;
  error_.reset();
  refresh();
  const MissingProduct target = product_;
  QCoro::Task<std::optional<QString>> write = viewModel->deletePicture(target, pictureId);
  const std::optional<QString> message = co_await std::move(write);
  if (!self) co_return;
  busy_ = false;
  // An empty message means success and clears the error line at the same time.
  error_ = message;
  if (viewModel)
    if (const std::optional<MissingProduct> latest = viewModel->find(product_.id)) product_ = *latest;
  refresh();
}

// A product opened with a price above 0 leads to the store's products, one without a price or with
// 0 to the catalogue. buildActions() words the button by the same test, so the two have to change
// together. The route is worked out before the close, while the sheet's members can still be read.
void MissingProductEditSheet::openApproved() {
  const QString route = opened_.price.value_or(0) > 0 ? QStringLiteral("/products") : QStringLiteral("/catalog");
  OverlayHost::close(this, QVariant(true));
  AppRouter::router().push(route);
}

QWidget* MissingProductEditSheet::storedTile(const MissingProductPicture& picture, bool cover) {
  auto* image = productThumbnail(picture.pictureUrl, kTileWidth, args_.fileHost);
  AppIconButton* remove = nullptr;
  if (enabled()) {
    remove = new AppIconButton(AppIcon::close, QStringLiteral("حذف تصویر"));
    remove->setObjectName(QStringLiteral("missingPictureRemove%1").arg(picture.pictureId));
    // The id is copied because the picture belongs to product_, which can be replaced before the
    // button is pressed.
    const qint64 id = picture.pictureId;
    connect(remove, &AppIconButton::pressed, this, [this, id] { removePicture(id); });
  }
  QWidget* tile = tileFrame(image, cover ? std::optional(QStringLiteral("کاور")) : std::nullopt, AppColors::success, remove);
  tile->setObjectName(QStringLiteral("missingPicture%1").arg(picture.pictureId));
  return tile;
}

QWidget* MissingProductEditSheet::pendingTile(const Pending& picture) {
  // Until processing ends the tile shows a spinner and offers neither a remove button nor the
  // switch between versions.
  if (!picture.processed) {
    auto* tile = new TintedFrame(TintedFrameStyle{.fill = AppColors::fieldFill, .border = AppColors::border, .radius = AppRadius::sm});
    tile->setFixedSize(kTileWidth, kTileWidth);
    auto* column = productColumn(tile, AppSpacing::xs, AppSpacing::xs);
    column->addStretch(1);
    column->addWidget(new AppSpinner(18, 2, AppColors::brand), 0, Qt::AlignHCenter);
    auto* text = new AppText(QStringLiteral("سفیدسازی پس‌زمینه…"), AppTextStyles::size11.c(AppColors::textSecondary), 2);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    tile->setObjectName(QStringLiteral("missingPendingBusy%1").arg(picture.key));
    return tile;
  }
  // The original is also shown when processing gave no separate version. The badge follows the
  // user's choice alone, so such a picture does not get the label for a chosen original.
  const bool original = picture.useOriginal || !picture.processed->processed();
  auto* image = new FittedPicture(original ? picture.originalThumb : picture.processedThumb);
  const int key = picture.key;
  AppIconButton* remove = nullptr;
  // Matches the check in dropPending(), so no button is offered that would do nothing.
  if (!busy_) {
    remove = new AppIconButton(AppIcon::close, QStringLiteral("حذف تصویر"));
    remove->setObjectName(QStringLiteral("missingPendingRemove%1").arg(key));
    connect(remove, &AppIconButton::pressed, this, [this, key] { dropPending(key); });
  }
  QWidget* framed = tileFrame(image, picture.useOriginal ? QStringLiteral("اصلی • آپلود نشده") : QStringLiteral("آپلود نشده"), AppColors::warning, remove);
  auto* tile = new Pressable(framed, [this, key] { toggleOriginal(key); });
  tile->setFixedSize(kTileWidth, kTileWidth);
  tile->setObjectName(QStringLiteral("missingPending%1").arg(key));
  tile->setToolTip(QStringLiteral("جابه‌جایی بین تصویر اصلی و پس‌زمینه‌سفید"));
  return tile;
}

// Rebuilds the whole strip: stored pictures first, then the new ones in upload order, then the add
// tile if there is room.
void MissingProductEditSheet::buildStrip() {
  while (QLayoutItem* item = strip_->takeAt(0)) {
    // Deletion is deferred because a tap on a tile can lead here through toggleOriginal() and
    // refresh(), while that tile is still handling the tap. The closing stretch has no widget,
    // hence the test.
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Cleared because the old tile is about to be deleted and a new one is not made in every state.
  addTile_ = nullptr;
  // The first stored picture carries the cover badge.
  for (int i = 0; i < product_.pictures.size(); ++i) strip_->addWidget(storedTile(product_.pictures.at(i), i == 0));
  for (const Pending& p : pending_) strip_->addWidget(pendingTile(p));
  if (editable() && canAddPicture()) {
    auto* face = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::outline, .radius = AppRadius::sm});
    face->setFixedSize(kTileWidth, kTileWidth);
    auto* column = productColumn(face, AppSpacing::xs, AppSpacing::xs);
    column->addStretch(1);
    column->addWidget(new AppIconView(AppIcon::imagePlus, 24, AppColors::brand), 0, Qt::AlignHCenter);
    auto* text = new AppText(QStringLiteral("افزودن تصویر"), AppTextStyles::size11.c(AppColors::brand), 1);
    text->setAlignment(Qt::AlignCenter);
    column->addWidget(text);
    column->addStretch(1);
    auto* add = new Pressable(face, [this] { pickPictures(); });
    add->setFixedSize(kTileWidth, kTileWidth);
    add->setObjectName(QStringLiteral("missingAddPicture"));
    add->setToolTip(QStringLiteral("افزودن تصویر"));
    add->setEnabled(!busy_);
    addTile_ = add;
    strip_->addWidget(add);
  }
  if (pictureCount() == 0 && !editable()) strip_->addWidget(new AppText(QStringLiteral("بدون تصویر"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  strip_->addStretch(1);
}

// Rebuilds the kind chips and the inputs of the chosen kind. It runs when the kind changes and not
// from refresh(), so the variety field survives an ordinary refresh with its cursor in place.
void MissingProductEditSheet::buildVariety() {
  while (QLayoutItem* item = variety_->takeAt(0)) {
    // The tapped chip is among the widgets removed here and its signal is still running, so they
    // are deleted later and not at once.
    if (QWidget* w = item->widget()) w->deleteLater();
    else if (QLayout* l = item->layout()) {
      // The value row is a nested layout. Deleting a layout does not delete the widgets it
      // arranges, so they are taken out one by one; without this the old field would stay on the
      // sheet.
      while (QLayoutItem* inner = l->takeAt(0)) {
        if (QWidget* w = inner->widget()) w->deleteLater();
        delete inner;
      }
    }
    delete item;
  }
  // refresh() walks this list, so it must not keep pointers to inputs that are being deleted.
  varietyInputs_.clear();
  varietyValue_ = nullptr;
  variety_->addWidget(new AppText(QStringLiteral("تنوع اصلی (وزن، حجم، سایز، رنگ …)"), AppTextStyles::size12.c(AppColors::textSecondary), 1));
  QList<QWidget*> chips;
  for (ProductVarietyKind kind : kProductVarietyKinds) {
    auto* chip = new AppChoiceChip(productVarietyLabel(kind), kind_ == kind);
    chip->setObjectName(QStringLiteral("missingKind%1").arg(int(kind)));
    connect(chip, &AppChoiceChip::tapped, this, [this, kind] { chooseKind(kind); });
    chips << chip;
    varietyInputs_ << chip;
  }
  auto* flow = new AppFlow(AppSpacing::sm);
  for (QWidget* chip : chips) flow->add(chip);
  variety_->addWidget(flow);
  // Without a kind there is no value field, just the stored text that could not be split, if there
  // is one.
  if (!kind_) {
    if (storedVariety_)
      variety_->addWidget(new AppText(QStringLiteral("مقدار ثبت‌شده: ") + *storedVariety_ + QStringLiteral(" (برای تغییر یک نوع تنوع انتخاب کنید)"),
                                      AppTextStyles::size12.c(AppColors::textSecondary), 0));
    return;
  }
  const ProductVarietyKind kind = *kind_;
  const QStringList units = productVarietyUnits(kind);
  QString hint = QStringLiteral("مثلاً ");
  if (!units.isEmpty()) hint += QStringLiteral("2");
  else if (kind == ProductVarietyKind::size) hint += QStringLiteral("M یا 42");
  else if (kind == ProductVarietyKind::color) hint += QStringLiteral("قرمز");
  else if (kind == ProductVarietyKind::flavor) hint += QStringLiteral("مرغ");
  AppTextFieldArgs valueArgs{.label = productVarietyLabel(kind), .hint = hint};
  // Kinds with units take a decimal number. The others, such as a colour or a flavour, need free
  // text and keep the normal keyboard.
  if (!units.isEmpty()) {
    valueArgs.keyboardType = AppKeyboardType::number;
    valueArgs.inputFormatters = {std::make_shared<LatinDecimalFormatter>()};
  }
  varietyValue_ = new AppTextField(valueArgs);
  varietyValue_->setObjectName(QStringLiteral("missingVarietyValue"));
  // The text is put back before the handler is connected, so filling the field cannot come back as
  // an edit.
  varietyValue_->setText(varietyValueText_);
  connect(varietyValue_, &AppTextField::changed, this, [this](const QString& text) { varietyValueText_ = text; });
  varietyInputs_ << varietyValue_;
  auto* row = new QHBoxLayout;
  row->setSpacing(AppSpacing::md);
  row->addWidget(varietyValue_, 1);
  // Two or more units give a switch, a single unit is plain text beside the field, and a kind
  // without units gets neither.
  if (units.size() >= 2) {
    AppSegmented::Options options;
    for (const QString& u : units) options << qMakePair(QVariant(u), u);
    const QString shown = unit_ && units.contains(*unit_) ? *unit_ : units.first();
    auto* segmented = new AppSegmented(options, shown);
    segmented->setObjectName(QStringLiteral("missingUnit"));
    segmented->setFixedWidth(168);
    connect(segmented, &AppSegmented::changed, this, [this](const QVariant& value) { setUnit(value.toString()); });
    varietyInputs_ << segmented;
    row->addWidget(segmented, 0, Qt::AlignBottom);
  } else if (units.size() == 1) {
    row->addWidget(new AppText(units.first(), AppTextStyles::size13.c(AppColors::textSecondary), 1), 0, Qt::AlignBottom);
  }
  variety_->addLayout(row);
}

// An editable product gets the save and submit buttons, an approved one the button that leads to
// it, and other states get no button. An error is shown above them whichever applies.
void MissingProductEditSheet::buildActions() {
  while (QLayoutItem* item = actions_->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  // Reset first, because not every state creates these buttons and the old ones are on their way
  // out.
  saveButton_ = nullptr;
  submitButton_ = nullptr;
  approvedButton_ = nullptr;
  if (error_) {
    auto* hint = new AppHint(*error_, AppHintTone::error);
    hint->setObjectName(QStringLiteral("missingSheetError"));
    actions_->addWidget(hint);
  }
  if (editable()) {
    auto* row = new QWidget;
    auto* buttons = new QHBoxLayout(row);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(AppSpacing::sm);
    saveButton_ = new AppButton(QStringLiteral("فقط ذخیره"), AppButtonVariant::secondary, AppButtonSize::large);
    saveButton_->setObjectName(QStringLiteral("missingSave"));
    saveButton_->setExpand(true);
    saveButton_->setEnabled(!busy_ && !processing());
    connect(saveButton_, &AppButton::pressed, this, [this] { save(); });
    submitButton_ = new AppButton(processing() ? QStringLiteral("آماده‌سازی تصاویر…") : QStringLiteral("ذخیره و ارسال به کاتالوگ"), AppButtonVariant::primary,
                                  AppButtonSize::large);
    submitButton_->setObjectName(QStringLiteral("missingSubmit"));
    submitButton_->setExpand(true);
    // Submitting needs at least one picture, stored or new, while saving does not; store() makes
    // the same check. Both buttons wait until the pictures are processed.
    submitButton_->setEnabled(!busy_ && !processing() && pictureCount() > 0);
    submitButton_->setLoading(busy_);
    connect(submitButton_, &AppButton::pressed, this, [this] { submit(); });
    buttons->addWidget(saveButton_, 1);
    buttons->addWidget(submitButton_, 2);
    actions_->addWidget(row);
  } else if (opened_.status == MissingProductStatus::approved) {
    approvedButton_ = new AppButton(opened_.price.value_or(0) > 0 ? QStringLiteral("مشاهده در محصولات فروشگاه") : QStringLiteral("افزودن قیمت و موجودی از کاتالوگ"),
                                    AppButtonVariant::primary, AppButtonSize::large);
    approvedButton_->setObjectName(QStringLiteral("missingOpenApproved"));
    approvedButton_->setExpand(true);
    connect(approvedButton_, &AppButton::pressed, this, [this] { openApproved(); });
    actions_->addWidget(approvedButton_);
  }
  // With neither an error nor a button the bar is hidden, otherwise its margins would leave an
  // empty band under the content.
  actionsHost_->setVisible(actions_->count() > 0);
}

// Brings the widgets in line with the current state after a change. The strip and the actions are
// rebuilt from scratch, while the text fields are just enabled or disabled so that typed text is
// kept. The focus order comes after the rebuilds because it needs the new widgets, and the signal
// goes out last, when everything is in place.
void MissingProductEditSheet::refresh() {
  const bool on = enabled();
  title_->setText(headerName(product_));
  pictureNote_->setText(QStringLiteral("تصاویر: ") + toPersianDigits(QString::number(pictureCount())) + QStringLiteral(" از ") + toPersianDigits(QStringLiteral("5")));
  // The note explains switching between versions, so it appears once at least one new picture has
  // its result.
  toggleNote_->setVisible(std::any_of(pending_.begin(), pending_.end(), [](const Pending& p) { return p.processed.has_value(); }));
  for (QWidget* input : std::initializer_list<QWidget*>{name_, description_, price_, quantity_}) input->setEnabled(on);
  for (QWidget* input : varietyInputs_) input->setEnabled(on);
  brandField_->setValue(brand_.value_or(QString()));
  brandField_->setLoading(brandsLoading_);
  // With no names to choose from the field is disabled, in line with pickBrand(), which returns at
  // once for an empty list.
  brandField_->setEnabled(on && !brandList_.isEmpty());
  QString brandError;
  if (brandUnknown()) brandError = QStringLiteral("برند «") + *brand_ + QStringLiteral("» در فهرست بریول نیست؛ یکی از برندهای فهرست را انتخاب کنید.");  // fix-zwnj: keep (brands)
  else if (!brandsLoading_ && brandList_.isEmpty()) brandError = QStringLiteral("فهرست برندها دریافت نشد؛ بعداً دوباره تلاش کنید.");
  brandError_->setText(brandError);
  brandError_->setVisible(!brandError.isEmpty());
  // The delete button exists only for an editable product.
  if (deleteButton_) deleteButton_->setEnabled(on);
  buildStrip();
  buildActions();
  orderFocus();
  Q_EMIT refreshed();
}

// Tab follows reading order: the pictures, the fields top to bottom, then the actions. Rebuilt
// parts join the chain at the end otherwise.
void MissingProductEditSheet::orderFocus() {
  QList<QWidget*> order;
  // Adds the widget itself and then its descendants at any depth, skipping those Tab cannot reach.
  // Null is accepted, as the delete button may not exist.
  const auto takeFocusable = [&order](QWidget* root) {
    if (!root) return;
    if (root->focusPolicy() & Qt::TabFocus) order << root;
    for (QWidget* child : root->findChildren<QWidget*>())
      if (child->focusPolicy() & Qt::TabFocus) order << child;
  };
  // Tiles are read from the layout rather than from the host's children, which still include old
  // tiles waiting to be deleted. The closing stretch gives a null widget and is skipped.
  for (int i = 0; i < strip_->count(); ++i) takeFocusable(strip_->itemAt(i)->widget());
  takeFocusable(name_->editor());
  takeFocusable(brandField_);
  takeFocusable(varietyHost_);
  takeFocusable(description_->editor());
  takeFocusable(price_->editor());
  takeFocusable(quantity_->editor());
  takeFocusable(deleteButton_);
  takeFocusable(actionsHost_);
  order.removeAll(nullptr);
  // Links neighbours in pairs: for a, b and c it sets a before b, then b before c.
  for (int i = 1; i < order.size(); ++i) QWidget::setTabOrder(order.at(i - 1), order.at(i));
}

// Shows the sheet and finishes when it has closed. Without an overlay host around the context
// nothing is opened.
QCoro::Task<void> MissingProductEditSheet::open(QWidget* context, MissingProductEditSheetArgs args) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return;
  auto* sheet = new MissingProductEditSheet(std::move(args));
  SheetArgs sheetArgs;
  sheetArgs.heightFraction = 0.94;
  sheetArgs.maxHeightFraction = 0.94;
  sheetArgs.maxWidth = 720;
  // Asked before the sheet is dismissed. It holds a QPointer, so a sheet that has already gone
  // simply allows it; otherwise unsaved input needs the user's confirmation, and refusing keeps
  // the sheet open with its contents.
  sheetArgs.mayDismiss = [guarded = QPointer<MissingProductEditSheet>(sheet)]() -> QCoro::Task<bool> {
    if (!guarded || !guarded->hasUnsavedInput()) co_return true;
    const ConfirmArgs ask{.title = QStringLiteral("بستن بدون ذخیره"), .message = kCloseUnsaved, .confirmLabel = QStringLiteral("بستن"), .destructive = true};
    co_return co_await confirmAppAction(guarded, ask);
  };
  co_await host->showSheet(sheet, sheetArgs);
}

}  // namespace brivel
