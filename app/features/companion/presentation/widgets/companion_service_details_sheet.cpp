/*
 * Builds the page of one service and fills its package area once the loader answers. The
 * constructor lays out the header, description, settings grid and buttons from the item it was
 * given, draws a spinner for the packages and starts the load as its last step. When the load
 * ends, `state_` is set first, because the redraw picks what to show from it, and the signal goes
 * out after the redraw. Editing and deleting belong to the opener: the buttons just call its
 * callbacks.
 */
#include "app/features/companion/presentation/widgets/companion_service_details_sheet.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

namespace cs = companion_services;

// An upper limit handed to the sheet's frame; on a narrower host the content takes the width there
// is.
constexpr int kDetailsSheetWidth = 720;
// Compared with the grid's own width, not the window's: 560 px gives two columns, 559 px gives
// one.
constexpr int kDetailsGridWideWidth = 560;

struct ServiceDetailValue {
  QString label;
  QString value;
  AppIcon icon;
};

// Rows in two columns from 560 px on, else one; laid out again when the width crosses it.
class ServiceDetailsGrid : public QWidget {
 public:
  // The cells are made once, in the order of the values, and only moved afterwards. The final
  // width isn't known here, so they start in one column and a resize event corrects that.
  explicit ServiceDetailsGrid(QList<ServiceDetailValue> values, QWidget* parent = nullptr)
      : QWidget(parent), values_(std::move(values)), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setSpacing(10);
    for (const ServiceDetailValue& v : values_) {
      auto* row = new CompanionTintBox(AppColors::border, 0.25, 1.0, 10, this);
      auto* line = new QHBoxLayout;
      line->setSpacing(8);
      line->addWidget(new AppIconView(v.icon, 18, AppColors::brand, row), 0, Qt::AlignTop);
      auto* texts = new QVBoxLayout;
      texts->setSpacing(2);
      texts->addWidget(new AppText(v.label, AppTextStyles::size11.c(AppColors::textMuted), 1, row));
      texts->addWidget(new AppText(v.value, AppTextStyles::size13.c(AppColors::textPrimary), 2, row));
      line->addLayout(texts, 1);
      row->contentLayout()->addLayout(line);
      cells_.append(row);
    }
    arrange(false);
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    arrange(event->size().width() >= kDetailsGridWideWidth);
  }

 private:
  // `arranged_` lets the first call through: `wide_` starts as false, so the constructor's
  // `arrange(false)` would otherwise look like no change and leave the layout empty. Later calls
  // with the same answer return at once, so resizing within one side of the limit moves nothing.
  void arrange(bool wide) {
    if (wide == wide_ && arranged_) return;
    wide_ = wide;
    arranged_ = true;
    // Taking a cell out of the layout doesn't delete it: it stays a child of the grid and is
    // placed again below.
    for (QWidget* cell : cells_) grid_->removeWidget(cell);
    const int columns = wide ? 2 : 1;
    // Fills row by row. With five values and two columns, index 3 goes to row 1, column 1, and
    // index 4 to row 2, column 0; with one column the index is the row.
    for (int i = 0; i < cells_.size(); ++i) grid_->addWidget(cells_[i], i / columns, i % columns);
    grid_->setColumnStretch(0, 1);
    // The layout keeps a column's stretch even when the column has no cells, so it goes back to 0;
    // otherwise the empty second column would take a share of the width.
    grid_->setColumnStretch(1, wide ? 1 : 0);
  }

  QList<ServiceDetailValue> values_;
  QList<QWidget*> cells_;
  QGridLayout* grid_;
  bool wide_ = false;
  bool arranged_ = false;
};

QWidget* servicePackageCard(const CompanionServicePackageDraft& package, QWidget* parent) {
  auto* card = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14, parent);
  card->setObjectName(QStringLiteral("servicePackageCard_%1").arg(package.id));
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  top->addWidget(companionServiceImage(package.coverUrl(), 64, card), 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* title = new QHBoxLayout;
  title->addWidget(new AppText(package.name.isEmpty() ? QStringLiteral("پکیج بدون عنوان") : package.name,
                               AppTextStyles::size14.c(AppColors::textPrimary), 2, card), 1);
  title->addWidget(companionServiceTag(package.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"),
                                       package.active ? AppColors::success : AppColors::textMuted, card), 0, Qt::AlignTop);
  texts->addLayout(title);
  texts->addWidget(new AppText(QStringLiteral("اندازه: ") + petSizesLabel(package.petSize), AppTextStyles::size12.c(AppColors::textSecondary), 1, card));
  // Tested after trimming, so a description of spaces alone adds no blank line.
  if (!package.description.trimmed().isEmpty())
    texts->addWidget(new AppText(package.description, AppTextStyles::size12.c(AppColors::textSecondary), 3, card));
  top->addLayout(texts, 1);
  card->contentLayout()->addLayout(top);
  // A single picture gets no strip; from two on, the strip lists them all.
  if (package.images.size() > 1) {
    auto* strip = new QScrollArea(card);
    strip->setFrameShape(QFrame::NoFrame);
    strip->setFixedHeight(60);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("servicePackageThumbnails"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(6);
    for (const CompanionPackageImageDraft& image : package.images) line->addWidget(companionServiceImage(image.url, 52, row));
    // The row is widened to fill the viewport, so this keeps a few thumbnails together at the
    // leading edge.
    line->addStretch(1);
    strip->setWidget(row);
    strip->setWidgetResizable(true);
    // With no fill the card shows through. Both calls come after `setWidget`, which switches the
    // row's background fill on.
    strip->viewport()->setAutoFillBackground(false);
    row->setAutoFillBackground(false);
    card->contentLayout()->addWidget(strip);
  }
  card->contentLayout()->addWidget(new PackagePriceList(package, card));
  return card;
}

}  // namespace

CompanionServiceDetailsSheet::CompanionServiceDetailsSheet(CompanionServiceItem item, CompanionPackagesLoader loader, std::function<void()> onEdit,
                                                           std::function<void()> onDelete, QWidget* parent)
    : QWidget(parent), item_(std::move(item)), packages_(new QVBoxLayout) {
  setObjectName(QStringLiteral("companionServiceDetailsSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 8);
  column->setSpacing(14);

  auto* header = new QHBoxLayout;
  header->setSpacing(12);
  header->addWidget(companionServiceImage(item_.pictureUrl, 78, this));
  auto* names = new QVBoxLayout;
  names->setSpacing(6);
  names->addWidget(new AppText(item_.name, AppTextStyles::size16.c(AppColors::textPrimary), 2, this));
  auto* tags = new QHBoxLayout;
  tags->setSpacing(6);
  tags->addWidget(companionServiceTag(item_.isSinglePackage ? QStringLiteral("تک انتخابی") : QStringLiteral("چند انتخابی"), AppColors::info, this));
  tags->addWidget(companionServiceTag(item_.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), item_.active ? AppColors::success : AppColors::textMuted, this));
  tags->addStretch(1);
  names->addLayout(tags);
  header->addLayout(names, 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, this);
  close->setObjectName(QStringLiteral("serviceDetailsClose"));
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  header->addWidget(close, 0, Qt::AlignTop);
  column->addLayout(header);

  // Server texts may hold markup: it is taken out and the rest shown as plain text.
  description_ = cs::plainText(item_.description.isEmpty() ? item_.summary : item_.description);
  // Tested after the markup is out, so a description that comes out empty gets this sentence too.
  // The summary stands in only when the raw description is empty.
  if (description_.isEmpty()) description_ = QStringLiteral("توضیحی برای این خدمت ثبت نشده است.");
  auto* about = new CompanionTintBox(AppColors::border, 0.25, 1.0, 12, this);
  about->contentLayout()->addWidget(new AppText(QStringLiteral("توضیحات خدمت"), AppTextStyles::size13.c(AppColors::textPrimary), 1, about));
  auto* aboutText = new AppText(description_, AppTextStyles::size12.c(AppColors::textSecondary), 0, about);
  aboutText->setObjectName(QStringLiteral("serviceDetailsDescription"));
  about->contentLayout()->addWidget(aboutText);
  column->addWidget(about);

  const QStringList modes = cs::serviceModeLabels(item_);
  QList<ServiceDetailValue> values;
  // The one row that can be missing: an item without a type name gives four rows instead of five.
  if (!item_.companionTypeName.isEmpty()) values.append({QStringLiteral("نوع مرکز"), item_.companionTypeName, AppIcon::store});
  values.append({QStringLiteral("ساختار انتخاب پکیج"), item_.isSinglePackage ? QStringLiteral("تک انتخابی") : QStringLiteral("چند انتخابی"), AppIcon::box});
  values.append({QStringLiteral("روش\u200cهای ارائه"), modes.isEmpty() ? QStringLiteral("تعریف نشده") : modes.join(QStringLiteral("، ")), AppIcon::mapPin});
  values.append({QStringLiteral("وضعیت نمایش"), item_.active ? QStringLiteral("فعال و قابل رزرو") : QStringLiteral("غیرفعال"), AppIcon::eye});
  values.append({QStringLiteral("وضعیت تأیید"), item_.approved ? QStringLiteral("تأیید شده") : QStringLiteral("در حال بررسی"), AppIcon::shield});
  // Keeps label and value, without the icon, for `detailRows()`, in the same order as the grid.
  for (const ServiceDetailValue& v : values) rows_.append({v.label, v.value});
  column->addWidget(new ServiceDetailsGrid(values, this));

  column->addWidget(new AppText(QStringLiteral("پکیج\u200cها"), AppTextStyles::size14.c(AppColors::textPrimary), 1, this));
  packages_->setSpacing(10);
  column->addLayout(packages_);
  // `state_` is still `loading`, so this draws the spinner and the empty argument isn't looked at.
  showPackages(std::nullopt);

  auto* actions = new QHBoxLayout;
  actions->setSpacing(10);
  auto* edit = new AppButton(QStringLiteral("ویرایش کامل"), AppButtonVariant::primary, AppButtonSize::large, this);
  edit->setObjectName(QStringLiteral("serviceDetailsEdit"));
  edit->setExpand(true);
  // The callback is copied into the connection. Calling an empty `std::function` throws, hence the
  // test.
  connect(edit, &AppButton::pressed, this, [onEdit] {
    if (onEdit) onEdit();
  });
  auto* remove = new AppButton(QStringLiteral("حذف خدمت"), AppButtonVariant::destructiveSecondary, AppButtonSize::large, this);
  remove->setObjectName(QStringLiteral("serviceDetailsDelete"));
  remove->setExpand(true);
  connect(remove, &AppButton::pressed, this, [onDelete] {
    if (onDelete) onDelete();
  });
  actions->addWidget(edit, 1);
  actions->addWidget(remove, 1);
  column->addLayout(actions);
  // Comes last because the coroutine starts running at once. A loader that finishes without
  // suspending redraws the packages before the constructor returns, when nobody can be connected
  // to `packagesChanged` yet; `packagesState()` already tells the result then.
  loadPackages(std::move(loader));
}

// The sheet goes in as the scrolling body with no header or footer, so its title and buttons
// scroll along with the rest. The frame has no parent yet.
QWidget* CompanionServiceDetailsSheet::framed(CompanionServiceDetailsSheet* sheet) {
  return new CompanionSheetBody(nullptr, sheet, nullptr, kDetailsSheetWidth);
}

// The loader is taken by value so that it lives in the coroutine's frame across the wait; a
// reference could dangle once the constructor has returned.
QCoro::Task<void> CompanionServiceDetailsSheet::loadPackages(CompanionPackagesLoader loader) {
  QPointer<CompanionServiceDetailsSheet> self(this);
  std::optional<QList<CompanionServicePackageDraft>> packages;
  bool failed = false;
  try {
    // Whatever the loader throws ends as the `failed` state, and so does an empty loader, whose
    // call throws as well.
    packages = co_await loader();
  } catch (...) {
    failed = true;
  }
  // The sheet can be closed and destroyed during the wait, so no member may be touched before this
  // test.
  if (!self) co_return;
  state_ = failed ? PackagesState::failed : PackagesState::loaded;
  showPackages(packages);
  Q_EMIT packagesChanged();
}

void CompanionServiceDetailsSheet::showPackages(const std::optional<QList<CompanionServicePackageDraft>>& packages) {
  // `takeAt` hands over the layout item but not its widget, so each is disposed of separately. The
  // widget is hidden first because `deleteLater` waits for the event loop, and until then it would
  // still be painted under the new content.
  while (QLayoutItem* old = packages_->takeAt(0)) {
    if (QWidget* w = old->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete old;
  }
  if (state_ == PackagesState::loading) {
    packages_->addWidget(new AppSpinner(22, 2.5, AppColors::brand, this), 0, Qt::AlignHCenter);
  } else if (state_ == PackagesState::failed) {
    auto* hint = new AppHint(QStringLiteral("دریافت پکیج\u200cها ناموفق بود."), AppHintTone::error, this);
    hint->setObjectName(QStringLiteral("serviceDetailsPackagesFailed"));
    packages_->addWidget(hint);
  } else if (!packages || packages->isEmpty()) {
    // Reached only after a successful load. Testing for a missing list here as well makes the
    // dereference in the last branch valid.
    packages_->addWidget(new AppText(QStringLiteral("هنوز پکیجی برای این خدمت ثبت نشده است."), AppTextStyles::size12.c(AppColors::textMuted), 0, this));
  } else {
    for (const CompanionServicePackageDraft& package : *packages) packages_->addWidget(servicePackageCard(package, this));
  }
}

}  // namespace brivel
