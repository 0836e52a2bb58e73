/*
 * Presents import candidates as cards in a list, where a product, variant, price, quantity and
 * condition can be set before the selected rows are saved. The view model holds the state:
 * controls write to it, and its change signal reaches onChanged(), which refreshes one card in
 * place or queues a rebuild of header and list. A draft's index in the view model and its row in
 * the list differ once the issues-only filter is on; shown_ maps row to index. A rebuild finds the
 * focused control again by object name, so those names carry behaviour. confirm() leaves the page
 * after a save without failures.
 */
#include "app/features/products/presentation/pages/product_import_review_page.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/app_config.h"
#include "app/core/network/dio_client.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/presentation/display/reserve_network_image.h"
#include "app/core/router/app_router.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/input_formatters.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/chrome_scope.h"
#include "app/core/widgets/status_badge.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/presentation/widgets/item_condition_fields.h"
#include "app/features/products/presentation/widgets/product_widgets.h"

namespace brivel {

namespace {

// Row widths in pixels from which the card's header, the guide and the form fields lie side by
// side. At 540 the first two are wide while the fields are still stacked. widthBands() has to know
// each limit, or a resize across it rebuilds nothing.
constexpr int kWideHeader = 460;
constexpr int kWideGuide = 520;
constexpr int kWideFields = 560;

// Like any layout built on a widget, it belongs to host, which must not have one yet. Zero default
// margins keep nested columns aligned.
QVBoxLayout* reviewColumn(QWidget* host, int spacing, QMargins margins = {}) {
  auto* column = new QVBoxLayout(host);
  column->setContentsMargins(margins);
  column->setSpacing(spacing);
  return column;
}

// The limits are inclusive: 0.8 is already green and 0.5 already amber, while 0.49 is red. bind()
// uses the same 0.8 for its own hint and pill, so these places should move together.
AdaptiveColor levelColor(double score) {
  if (score >= 0.8) return AppColors::success;
  if (score >= 0.5) return AppColors::warning;
  return AppColors::danger;
}

// The ring of the match's confidence: a faint track, the arc of the score from the top, and the
// score as a whole number in the middle.
class ConfidenceRing : public QWidget {
 public:
  ConfidenceRing(double score, int diameter) : score_(score) {
    setFixedSize(diameter, diameter);
    setObjectName(QStringLiteral("reviewConfidenceRing"));
    // The accessible name carries the same rounded percentage as the painted number: a score of
    // 0.874 reads 87.
    setAccessibleName(QString::number(std::lround(score * 100)));
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Resolved at each paint and not stored, so the ring takes the colour that is valid at that
    // moment.
    const QColor color = levelColor(score_).resolved();
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::surface.resolved());
    p.drawEllipse(rect().adjusted(1, 1, -1, -1));
    // Keeps the stroke inside the filled disc. For a diameter of 36 the radius is 13.8, and half
    // the 2.6 pen brings the outer edge to 15.1, within the disc's radius of 17.
    const qreal radius = width() / 2.0 - 2 - 2.2;
    const QRectF ring(QPointF(width() / 2.0 - radius, height() / 2.0 - radius), QSizeF(2 * radius, 2 * radius));
    QColor track = color;
    track.setAlphaF(0.22);
    QPen pen(track, 2.6, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(ring);
    pen.setColor(color);
    p.setPen(pen);
    // Limits the arc to between nothing and one full turn.
    const double fraction = std::clamp(score_, 0.0, 1.0);
    // Qt counts arc angles in sixteenths of a degree, from three o'clock and counter-clockwise. 90
    // * 16 therefore starts at the top, and the negative span runs clockwise: a fraction of 0.75
    // gives -4320, which is 270 degrees.
    p.drawArc(ring, 90 * 16, -int(std::lround(fraction * 360 * 16)));
    QFont font = p.font();
    // The digits scale with the ring but do not go below 8 pixels. A diameter of 36 gives 12.
    font.setPixelSize(std::max(8, int(width() * 0.36)));
    p.setFont(font);
    p.drawText(rect(), Qt::AlignCenter, QString::number(std::lround(score_ * 100)));
  }

 private:
  double score_;
};

// Builds the picture with its ring, or a spinner alone while the preview is on its way. The parts
// are placed by hand because the ring overlaps the picture, which a box layout would not allow.
QWidget* thumbnailWithConfidence(const std::optional<QString>& picture, int size, bool loading, double score, const QUrl& fileHost) {
  auto* host = new QWidget;
  // The four extra pixels make room for the ring below the picture. With a size of 92 the host is
  // 96 high; the ring is 36 high and starts at 59, so it ends at 95 and is not clipped.
  host->setFixedSize(size + 4, size + 4);
  QWidget* thumb = nullptr;
  if (loading) {
    thumb = new QWidget;
    auto* center = new QVBoxLayout(thumb);
    center->addWidget(new AppSpinner(22, 2, AppColors::brand), 0, Qt::AlignCenter);
  } else {
    thumb = productThumbnail(picture, size, fileHost);
  }
  thumb->setParent(host);
  thumb->setGeometry(0, 0, size, size);
  if (!loading) {
    const int d = int(size * 0.4);
    auto* ring = new ConfidenceRing(score, d);
    ring->setParent(host);
    // At the bottom end corner, hanging a little outside the picture.
    const bool rtl = QApplication::layoutDirection() == Qt::RightToLeft;
    ring->move(rtl ? size + 3 - d : 0 - 3 + 4, size + 3 - d);
  }
  return host;
}

StatusBadge* metaPill(const QString& text, AdaptiveColor color) {
  auto* pill = new StatusBadge(text, color);
  // Caps a long brand or code so that one pill cannot take the whole line.
  pill->setMaximumWidth(170);
  return pill;
}

// The count passes through a double, which holds whole numbers exactly up to 2^53, far beyond a
// number of rows.
QString persianCount(qint64 n) { return formatPersianNumber(double(n), 0); }

// Widgets added to a shown parent's layout show only on the next turn, and until then the layout
// counts them as hidden: a card rebuilt in place would be measured without its content.
void showNewChildren(QLayout* layout) {
  // Looks at the layout's direct widgets. Those already shown or hidden by a call keep that state,
  // so a problem area hidden by fillProblems() does not reappear here. Widgets under a parent that
  // is not visible are left to show with it.
  for (int i = 0; i < layout->count(); ++i)
    if (QWidget* w = layout->itemAt(i)->widget())
      if (!w->testAttribute(Qt::WA_WState_ExplicitShowHide) && w->parentWidget() && w->parentWidget()->isVisible()) w->show();
}

}  // namespace

// --- the card -------------------------------------------------------------------------------

ProductImportReviewCard::ProductImportReviewCard(ProductImportReviewViewModel* viewModel, QUrl fileHost)
    : viewModel_(viewModel), fileHost_(std::move(fileHost)) {
  setObjectName(QStringLiteral("importReviewCard"));
  auto* outer = reviewColumn(this, 0);
  // The frame and its column are made once per card. bind() empties and refills the column, so a
  // recycled card keeps its frame and refreshState() can restyle it.
  frame_ = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::border, .radius = AppRadius::lg});
  outer->addWidget(frame_);
  body_ = reviewColumn(frame_, AppSpacing::md, QMargins(16, 14, 16, 14));
}

// Empties the card and builds it for another draft, or again for the same one. The arrangement is
// chosen from width at once, because the card is measured before it is laid out. A width of zero
// or less means not known yet: the header is then wide and the form fields are stacked. Handlers
// use index_ when they run, so they act on the draft the card is bound to at that time.
void ProductImportReviewCard::bind(int index, int width) {
  index_ = index;
  setProperty("draftIndex", index);
  // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
  // The widgets are hidden at once, as they would otherwise stay painted until the deferred
  // deletion. The stretch at the end has an item without a widget.
  while (QLayoutItem* item = body_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // From here on the old pointers lead to widgets awaiting deletion. The form's pointers are set
  // again only for a selected row, and refreshState() takes null as a sign that the field is not
  // there.
  suggestions_.clear();
  price_ = quantity_ = nullptr;
  variantField_ = nullptr;
  variantError_ = nullptr;
  condition_ = nullptr;
  const ProductImportReviewDraft& d = viewModel_->draft(index);
  const ProductImportCandidate& c = d.candidate;
  const QList<ProductImportMatchOption> matches = d.matches();

  // Status and row number.
  auto* statusRow = new QWidget;
  auto* statusLine = new QHBoxLayout(statusRow);
  statusLine->setContentsMargins(0, 0, 0, 0);
  // Created blank: refreshState() at the end of bind() sets its label and colour, so the rules for
  // them stand in one place.
  status_ = new StatusBadge(QString(), AppColors::success);
  status_->setObjectName(QStringLiteral("reviewStatus"));
  statusLine->addWidget(status_);
  statusLine->addWidget(new AppText(QStringLiteral("ردیف ") + c.rowId, AppTextStyles::size12.c(AppColors::textMuted)));
  statusLine->addStretch();
  body_->addWidget(statusRow);

  // Thumbnail, details and the selection control.
  const std::optional<ProductImportMatchOption> previewMatch = d.previewMatch();
  const std::optional<ProductCatalogPreview> preview = viewModel_->catalogPreviewFor(previewMatch);
  // A spinner needs all three: a match to preview, look-ups still running, and no answer yet for
  // this match. Once the look-ups end without one, the thumbnail is built without a picture.
  const bool loading = previewMatch && viewModel_->loadingPreviews() && !preview;
  const bool wide = width <= 0 || width >= kWideHeader;
  headerRow_ = new QWidget;
  auto* header = new QHBoxLayout(headerRow_);
  header->setContentsMargins(0, 0, 0, 0);
  header->setSpacing(AppSpacing::md);
  header->addWidget(thumbnailWithConfidence(preview ? preview->imageUrl : std::nullopt, wide ? 92 : 84, loading, c.confidenceScore, fileHost_), 0,
                    Qt::AlignTop);
  auto* details = new QWidget;
  auto* detailColumn = reviewColumn(details, AppSpacing::xs);
  auto* detected = new AppText(QStringLiteral("تشخیص تصویر: ") + c.detectedName, AppTextStyles::size13.c(AppColors::textPrimary), 2);
  detected->setObjectName(QStringLiteral("reviewDetectedName"));
  detailColumn->addWidget(detected);
  // The first fitting case wins. A candidate without a match and with a definite catalogue status
  // shows its reason even while previews for others are loading; after that come a loaded preview,
  // the loading text, a match whose details did not arrive, and a general reason.
  QString catalogue;
  AdaptiveColor catalogueColor = AppColors::textPrimary;
  if (!previewMatch && c.catalogStatus() == ProductCatalogStatus::missing) {
    // The reason is dereferenced here and in the next branch, so a candidate with status missing
    // or failed has to carry one. The last branch makes no such demand and has a text of its own
    // to fall back on.
    catalogue = *c.noMatchReason();
    catalogueColor = AppColors::danger;
  } else if (!previewMatch && c.catalogStatus() == ProductCatalogStatus::failed) {
    catalogue = *c.noMatchReason();
    catalogueColor = AppColors::danger;
  } else if (preview) {
    catalogue = QStringLiteral("کاتالوگ بریول: ") + preview->name;
  } else if (viewModel_->loadingPreviews()) {
    catalogue = QStringLiteral("در حال دریافت عکس و اطلاعات از کاتالوگ بریول…");
    catalogueColor = AppColors::warning;
  } else if (previewMatch) {
    catalogue = QStringLiteral("پیشنهاد هوش مصنوعی: ") + previewMatch->name + QStringLiteral(" — اطلاعات کاتالوگ دریافت نشد");
    catalogueColor = AppColors::warning;
  } else {
    catalogue = c.noMatchReason().value_or(QStringLiteral("پیشنهادی برای این کالا نیامد."));
    catalogueColor = AppColors::danger;
  }
  auto* catalogueLine = new AppText(catalogue, AppTextStyles::size12.c(catalogueColor), 2);
  catalogueLine->setObjectName(QStringLiteral("reviewCatalogueLine"));
  detailColumn->addWidget(catalogueLine);
  auto* pills = new AppFlow(AppSpacing::xs);
  // The pill knows two colours where the ring has three: a score of 0.4 gives an amber pill beside
  // a red ring.
  pills->add(metaPill(productMatchConfidenceLabel(c.confidence()), c.confidenceScore >= 0.8 ? AppColors::success : AppColors::warning));
  if (preview) {
    if (const std::optional<QString> bc = preview->brandOrCategory()) pills->add(metaPill(*bc, AppColors::info));
    if (preview->code && !preview->code->isEmpty()) pills->add(metaPill(*preview->code, AppColors::brand));
  }
  // A code of nothing but blanks counts as absent and gets no pill.
  if (c.externalCode && !c.externalCode->trimmed().isEmpty()) pills->add(metaPill(c.externalCode->trimmed(), AppColors::orange));
  detailColumn->addWidget(pills);
  header->addWidget(details, 1);
  select_ = new AppButton(d.selected ? QStringLiteral("آماده ثبت") : QStringLiteral("انتخاب محصول"),
                          d.selected ? AppButtonVariant::primary : AppButtonVariant::secondary, AppButtonSize::small);
  select_->setObjectName(QStringLiteral("reviewSelect"));
  select_->setIcon(d.selected ? std::optional(AppIcon::check) : std::optional(AppIcon::circle));
  // A draft that cannot be selected keeps the button visible but disabled; the notices further
  // down list what is in the way.
  select_->setEnabled(d.canBeSelected());
  select_->setAccessibleName(QStringLiteral("انتخاب ردیف ") + c.rowId);
  connect(select_, &AppButton::pressed, this, [this] {
    // The draft is read again at the press and not captured at build time, so the toggle starts
    // from the current state.
    const ProductImportReviewDraft& now = viewModel_->draft(index_);
    viewModel_->setSelected(index_, !now.selected);
  });
  // A narrow row has no room for the button beside the picture and texts, so it moves to a line of
  // its own below them.
  if (wide) {
    header->addWidget(select_, 0, Qt::AlignTop);
    body_->addWidget(headerRow_);
  } else {
    body_->addWidget(headerRow_);
    body_->addWidget(select_, 0, Qt::AlignLeading);
  }

  // Notices.
  problemsHost_ = new QWidget;
  reviewColumn(problemsHost_, 0);
  body_->addWidget(problemsHost_);
  fillProblems();
  // These warnings come with the candidate and are drawn once per bind. The blocking issues above
  // come from the draft and can change with each edit.
  if (!c.issues.isEmpty()) body_->addWidget(new AppNotice(AppIcon::alert, AppColors::warning, QStringLiteral("هشدار تحلیل هوشمند"), c.issues));
  // The hint to check the suggestion is left out when a blocking issue already asks for attention.
  // A score of 0.8 needs no hint.
  if (!d.hasBlockingIssue() && c.confidenceScore < 0.8)
    body_->addWidget(new AppNotice(AppIcon::eye, AppColors::warning, std::nullopt,
                                   {QStringLiteral("پیشنهاد هوش مصنوعی را پیش از ثبت با تصویر و محصول کاتالوگ بررسی کنید.")}));

  // Catalogue suggestions.
  if (!matches.isEmpty()) {
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    body_->addWidget(divider);
    auto* head = new TintedFrame(TintedFrameStyle{.fill = AppColors::violet, .fillOpacity = 0.08, .border = AppColors::violet, .borderOpacity = 0.2,
                                                  .radius = AppRadius::sm});
    auto* headColumn = reviewColumn(head, AppSpacing::xxs, QMargins(12, 8, 12, 8));
    headColumn->addWidget(new AppText(matches.size() == 1 ? QStringLiteral("پیشنهاد هوش مصنوعی از کاتالوگ بریول")
                                                          : QString::number(matches.size()) + QStringLiteral(" پیشنهاد هوش مصنوعی از کاتالوگ بریول"),
                                      AppTextStyles::size13.c(AppColors::violet)));
    headColumn->addWidget(new AppText(QStringLiteral("محصول درست را از روی تصویر و نام انتخاب کنید."), AppTextStyles::size12.c(AppColors::textSecondary)));
    body_->addWidget(head);
    for (const ProductImportMatchOption& match : matches) {
      const std::optional<ProductCatalogPreview> p = viewModel_->catalogPreviewFor(match);
      // The chosen suggestion is the one whose product the draft points to; it gets the green
      // border, the check mark and the longer accessible name.
      const bool chosen = d.productId == match.productId;
      auto* content = new QWidget;
      auto* row = new QHBoxLayout(content);
      row->setContentsMargins(0, 0, 0, 0);
      row->setSpacing(AppSpacing::md);
      if (!p && viewModel_->loadingPreviews()) {
        auto* spin = new QWidget;
        spin->setFixedSize(72, 72);
        (new QVBoxLayout(spin))->addWidget(new AppSpinner(22, 2, AppColors::brand), 0, Qt::AlignCenter);
        row->addWidget(spin);
      } else {
        row->addWidget(productThumbnail(p ? p->imageUrl : std::nullopt, 72, fileHost_));
      }
      auto* texts = new QVBoxLayout;
      texts->setSpacing(AppSpacing::xxs);
      // The catalogue's name takes precedence, and the name from the analysis stands in until a
      // preview arrives or when none does.
      const QString name = p ? p->name : match.name;
      texts->addWidget(new AppText(name, AppTextStyles::size13.c(AppColors::textPrimary), 2));
      const std::optional<QString> bc = p ? p->brandOrCategory() : std::nullopt;
      texts->addWidget(new AppText(bc ? *bc
                                   : viewModel_->loadingPreviews() ? QStringLiteral("دریافت اطلاعات کاتالوگ…")
                                                                  : QStringLiteral("اطلاعات کاتالوگ در دسترس نیست"),
                                   AppTextStyles::size12.c(bc ? AppColors::info : AppColors::textMuted)));
      row->addLayout(texts, 1);
      if (chosen) row->addWidget(new AppIconView(AppIcon::check, 18, AppColors::success));
      else row->addWidget(new AppText(QStringLiteral("انتخاب"), AppTextStyles::size12.c(AppColors::textMuted)));
      auto* card = new AppCard(content, AppCardArgs{.tappable = true, .borderColor = chosen ? std::optional(AppColors::success) : std::nullopt});
      // The product id makes the name unique within the card, so rebuild() can put the focus back
      // on the same suggestion.
      card->setObjectName(QStringLiteral("reviewSuggestion-") + QString::number(match.productId));
      card->setProperty("productId", match.productId);
      card->setAccessibleName(name + (chosen ? QStringLiteral("، انتخاب شده") : QString()));
      // Copied out because match refers into a list local to bind(), which no longer exists when
      // the card is tapped.
      const qint64 productId = match.productId;
      connect(card, &AppCard::tapped, this, [this, productId] { viewModel_->selectCatalogSuggestion(index_, productId); });
      suggestions_ << card;
      body_->addWidget(card);
    }
  }

  // The form of a selected row.
  if (d.selected) {
    const QList<ProductImportVariantOption> variants = d.availableVariants();
    // The field also appears while variants are loading, before there is a list to choose from. A
    // product without variants gets no field once loading is over.
    if (!variants.isEmpty() || d.variantsLoading()) {
      body_->addWidget(new AppText(QStringLiteral("انتخاب تنوع محصول"), AppTextStyles::size13.c(AppColors::textPrimary)));
      // A variant kept from earlier may be absent from the current list. The field then shows its
      // placeholder and not a label that cannot be picked.
      const bool shown = d.variant && variants.contains(*d.variant);
      variantField_ = new AppPickerField(AppPickerFieldArgs{.label = QStringLiteral("تنوع محصول در بریول"),
                                                            .placeholder = QStringLiteral("انتخاب تنوع"),
                                                            .value = shown ? d.variant->label : QString(),
                                                            .loading = d.variantsLoading()});
      variantField_->setObjectName(QStringLiteral("reviewVariant"));
      connect(variantField_, &AppPickerField::tapped, this, [this] { pickVariant(); });
      body_->addWidget(variantField_);
      // Starts empty; refreshState() gives it a text and hides it when there is no issue.
      variantError_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::danger), 2);
      body_->addWidget(variantError_);
    }
    body_->addWidget(new AppText(QStringLiteral("قیمت و موجودی فروشگاه"), AppTextStyles::size13.c(AppColors::textPrimary)));
    price_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("قیمت فروش (تومان)"),
                                               .keyboardType = AppKeyboardType::number,
                                               .inputFormatters = {std::make_shared<AmountInputFormatter>(12)}});
    price_->setObjectName(QStringLiteral("reviewPrice"));
    // The text is set before the signal is connected, here and for the quantity, so filling a
    // field is not reported to the view model as an edit.
    price_->setText(d.priceText);
    // An edit comes back through the view model's change signal. When that is not structural, the
    // card is refreshed in place and the field being typed in survives with its cursor.
    connect(price_, &AppTextField::changed, this, [this](const QString& text) { viewModel_->updatePrice(index_, text); });
    quantity_ = new AppTextField(AppTextFieldArgs{.label = QStringLiteral("موجودی"),
                                                  .keyboardType = AppKeyboardType::number,
                                                  .inputFormatters = {std::make_shared<LatinDigitsFormatter>()}});
    quantity_->setObjectName(QStringLiteral("reviewQuantity"));
    quantity_->setText(d.quantityText);
    connect(quantity_, &AppTextField::changed, this, [this](const QString& text) { viewModel_->updateQuantity(index_, text); });
    // Side by side from 560 on, chosen now: the card is measured before it is laid out.
    auto* fields = new QWidget;
    // The direction is fixed for this build. At 560 the fields stand side by side with a gap of
    // 20, at 559 one above the other with 12. Crossing the limit later makes the page bind the
    // card again.
    auto* fieldsLayout = new QBoxLayout(width >= kWideFields ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom, fields);
    fieldsLayout->setContentsMargins(0, 0, 0, 0);
    fieldsLayout->setSpacing(width >= kWideFields ? 20 : 12);
    fieldsLayout->addWidget(price_, 1);
    fieldsLayout->addWidget(quantity_, 1);
    body_->addWidget(fields);
    body_->addWidget(new AppText(QStringLiteral("انقضا و سلامت کالا"), AppTextStyles::size13.c(AppColors::textPrimary)));
    condition_ = new ItemConditionFields(d.condition, [this](const ItemCondition& next) { viewModel_->updateCondition(index_, next); }, true);
    condition_->setObjectName(QStringLiteral("reviewCondition"));
    body_->addWidget(condition_);
  }
  // Surplus height collects at the bottom, so the content stays at the top of a card given more
  // room than it needs.
  body_->addStretch(1);
  // Runs once the widgets exist, as it fills in their texts and errors. It comes before
  // showNewChildren() so that what it hides explicitly remains hidden.
  refreshState();
  showNewChildren(body_);
}

// Replaces the problem notice by a new one built from the draft's current issues. With no issues
// it just hides the host, so the card closes the gap.
void ProductImportReviewCard::fillProblems() {
  if (problems_) {
    problems_->hide();
    problems_->deleteLater();
  }
  const ProductImportReviewDraft& d = viewModel_->draft(index_);
  const QStringList issues = d.blockingIssues();
  problemsHost_->setVisible(!issues.isEmpty());
  if (issues.isEmpty()) return;
  AppButton* retry = nullptr;
  // Failed variant loading is a problem the seller cannot correct by editing, so the notice then
  // carries a button that loads them again for this row.
  if (d.selected && d.variantsError()) {
    retry = new AppButton(QStringLiteral("دریافت دوبارهٔ تنوع\u200cها"), AppButtonVariant::secondary, AppButtonSize::small);
    retry->setObjectName(QStringLiteral("reviewVariantsRetry"));
    connect(retry, &AppButton::pressed, this, [this] { viewModel_->loadVariants(index_); });
  }
  auto* notice = new AppNotice(AppIcon::alertCircle, AppColors::danger, QStringLiteral("موارد نیازمند اصلاح"), issues, retry);
  notice->setObjectName(QStringLiteral("reviewProblems"));
  problems_ = notice;
  problemsHost_->layout()->addWidget(notice);
}

// Updates status, frame, problems and field errors without replacing the input fields, so it can
// run on each keystroke. bind() uses it for the first fill and onChanged() for later edits.
void ProductImportReviewCard::refreshState() {
  // With a negative index no draft is bound, so there is nothing to read.
  if (index_ < 0) return;
  const ProductImportReviewDraft& d = viewModel_->draft(index_);
  const bool blocking = d.hasBlockingIssue();
  // A blocking issue outranks a plain one. A row without issues gets the success tone even when it
  // is not selected; its label tells the two apart.
  const AdaptiveColor tone = blocking ? AppColors::danger : d.hasIssue() ? AppColors::warning : AppColors::success;
  status_->setLabel(blocking ? QStringLiteral("نیاز به اصلاح") : d.hasIssue() ? QStringLiteral("نیازمند بازبینی") : d.selected ? QStringLiteral("آماده ثبت")
                                                                                                                              : QStringLiteral("انتخاب\u200cنشده"));
  status_->setColor(tone);
  // The tone colours the border only when there is an issue; otherwise the border is neutral. A
  // blocking issue also makes it thicker, so it does not stand out by colour alone.
  frame_->setFrameStyle(TintedFrameStyle{.fill = AppColors::surface,
                                    .border = blocking || d.hasIssue() ? tone : AppColors::border,
                                    .borderOpacity = blocking || d.hasIssue() ? 0.7 : 1.0,
                                    .radius = AppRadius::lg,
                                    .borderWidth = blocking ? 1.6 : 1.0});
  // The problem list changes as the seller types; a notice already showing the same lines stays.
  const QStringList issues = d.blockingIssues();
  auto* shownNotice = qobject_cast<AppNotice*>(problems_.data());
  // Refills when issues and notice do not match in existence, or when both exist but the lines
  // differ. With neither present both sides are true and nothing happens.
  if (issues.isEmpty() != !shownNotice || (shownNotice && shownNotice->property("lines").toStringList() != issues)) {
    fillProblems();
    // The lines are stored on the notice itself, so the record disappears together with it and the
    // next comparison starts clean.
    if (problems_) problems_->setProperty("lines", issues);
  }
  if (price_) {
    // The price has to be above zero, whereas a quantity of zero is accepted below. A missing
    // value is tested first, since the comparison dereferences it.
    price_->setErrorText(!d.price ? QStringLiteral("قیمت فروش را وارد کنید.") : *d.price <= 0 ? QStringLiteral("قیمت فروش باید بیشتر از صفر باشد.") : QString());
  }
  if (quantity_) {
    quantity_->setErrorText(!d.quantity ? QStringLiteral("موجودی را وارد کنید.") : *d.quantity < 0 ? QStringLiteral("موجودی نمی\u200cتواند منفی باشد.") : QString());
  }
  // Present only when bind() built a variant field. Hiding the empty line keeps it from taking up
  // space.
  if (variantError_) {
    const std::optional<QString> issue = d.variantIssue();
    variantError_->setText(issue.value_or(QString()));
    variantError_->setVisible(issue.has_value());
  }
}

// Lets the seller choose a variant and writes it to the draft the picker was opened for. The draft
// reference is used before the wait only.
QCoro::Task<void> ProductImportReviewCard::pickVariant() {
  QPointer<ProductImportReviewCard> self(this);
  // Remembered because a recycled card can be bound to another draft while the picker is open.
  const int index = index_;
  const ProductImportReviewDraft& d = viewModel_->draft(index);
  const QList<ProductImportVariantOption> variants = d.availableVariants();
  if (variants.isEmpty()) co_return;
  // Only a variant that is still on offer is passed as the current choice.
  const std::optional<ProductImportVariantOption> current = d.variant && variants.contains(*d.variant) ? d.variant : std::nullopt;
  std::function<QString(const ProductImportVariantOption&)> labelOf = [](const ProductImportVariantOption& v) {
    // The suffix tells whether saving updates an item the store already has or adds a new one.
    return v.label + (v.existsForCurrentStore ? QStringLiteral(" • به\u200cروزرسانی") : QStringLiteral(" • افزودن"));
  };
  QCoro::Task<std::optional<PickerResult<ProductImportVariantOption>>> asked =
      showAppPicker<ProductImportVariantOption>(this, variants, labelOf, QStringLiteral("تنوع محصول در بریول"), current);
  const std::optional<PickerResult<ProductImportVariantOption>> picked = co_await std::move(asked);
  // The answer is dropped if the card is gone, the picker closed without a value, or the card now
  // shows another draft. Without the last test the choice could go to a row the seller no longer
  // has in view.
  if (!self || !picked || !picked->value || self->index_ != index) co_return;
  viewModel_->setVariant(index, picked->value);
}

// --- the page -------------------------------------------------------------------------------

ProductImportReviewPage::ProductImportReviewPage(std::optional<ProductImportReviewRouteData> data, ProductImportReviewPageSeams seams, QWidget* parent)
    : QWidget(parent),
      client_(seams.client ? *seams.client : DioClient::instance().httpClient()),
      fileHost_(seams.fileHost.isValid() ? seams.fileHost : AppConfig::fileBaseUrl()),
      leave_(seams.leave ? std::move(seams.leave) : [] { AppRouter::router().go(QStringLiteral("/products/import")); }) {
  setObjectName(QStringLiteral("productImportReviewPage"));
  auto* column = reviewColumn(this, 0);
  // Opened without an analysis or a look-up, the page is a message with a way back. viewModel_ and
  // the list are then not created, which is why other methods test for them first.
  if (!data || !data->lookUp) {
    auto* missing = new QWidget;
    missing->setObjectName(QStringLiteral("importReviewMissingData"));
    auto* inner = reviewColumn(missing, AppSpacing::md, QMargins(24, 24, 24, 24));
    inner->addStretch();
    inner->addWidget(new AppIconView(AppIcon::info, 40, AppColors::textSecondary), 0, Qt::AlignHCenter);
    auto* text = new AppText(QStringLiteral("نتیجهٔ تحلیل برای بازبینی در دسترس نیست. دوباره از صفحهٔ ورود هوشمند شروع کنید."),
                             AppTextStyles::size13.c(AppColors::textPrimary), 0);
    text->setAlignment(Qt::AlignHCenter);
    inner->addWidget(text);
    auto* back = new AppButton(QStringLiteral("بازگشت"));
    back->setObjectName(QStringLiteral("importReviewBack"));
    connect(back, &AppButton::pressed, this, [this] { leave_(); });
    inner->addWidget(back, 0, Qt::AlignHCenter);
    inner->addStretch();
    column->addWidget(missing);
    return;
  }
  viewModel_ = new ProductImportReviewViewModel(std::make_shared<ProductImportRepository>(client_), data->candidates, data->lookUp, this);

  // The strip sits above the list and not inside it, so an error stays in view however far the
  // seller has scrolled.
  errorStrip_ = new TintedFrame(TintedFrameStyle{.fill = AppColors::danger, .fillOpacity = 0.14, .border = AppColors::danger, .borderOpacity = 0, .radius = 0});
  errorStrip_->setObjectName(QStringLiteral("importReviewError"));
  auto* stripRow = new QHBoxLayout(errorStrip_);
  stripRow->setContentsMargins(16, 10, 16, 10);
  errorText_ = new AppText(QString(), AppTextStyles::size13.c(AppColors::danger), 0);
  errorText_->setAlignment(Qt::AlignHCenter);
  stripRow->addWidget(errorText_);
  column->addWidget(errorStrip_);

  // One header widget serves the list for the life of the page. refreshHeader() replaces its
  // content, so the list's pointer to it stays valid.
  header_ = new QWidget;
  reviewColumn(header_, AppSpacing::md);
  empty_ = new AppText(QStringLiteral("موردی برای نمایش وجود ندارد."), AppTextStyles::size13.c(AppColors::textMuted));
  empty_->setAlignment(Qt::AlignHCenter);
  empty_->setObjectName(QStringLiteral("importReviewEmpty"));
  auto* footer = new QWidget;
  auto* footerColumn = reviewColumn(footer, 0, QMargins(0, 24, 0, 110));
  footerColumn->addWidget(empty_);
  list_ = new AppAdaptiveList(AppAdaptiveListArgs{
      .itemCount = 0,
      .itemBuilder =
          [this](QWidget* recycled, int i) -> QWidget* {
            // The cast gives null both for no widget and for one of another type, and a new card
            // is made in either case. A recycled card is reused with its frame.
            auto* card = qobject_cast<ProductImportReviewCard*>(recycled);
            if (!card) card = new ProductImportReviewCard(viewModel_, fileHost_);
            // i is a row of the list, and shown_ turns it into a draft index. With shown_ holding
            // 1 and 4, row 1 binds draft 4.
            card->bind(shown_.value(i), rowWidth());
            return card;
          },
      .padding = QMargins(16, 16, 16, 0),
      .header = header_,
      .spacing = 12,
      .footer = footer,
      .columnsAt = [](int) { return 1; },
  });
  list_->setObjectName(QStringLiteral("importReviewList"));
  column->addWidget(list_, 1);

  auto* bar = new TintedFrame(TintedFrameStyle{.fill = AppColors::surface, .border = AppColors::border, .radius = 0});
  auto* barRow = new QHBoxLayout(bar);
  barRow->setContentsMargins(16, 10, 16, 10);
  confirm_ = new AppButton(QString(), AppButtonVariant::primary, AppButtonSize::large);
  confirm_->setObjectName(QStringLiteral("importReviewConfirm"));
  confirm_->setIcon(AppIcon::shield);
  confirm_->setMaximumWidth(kMaxWidth);
  connect(confirm_, &AppButton::pressed, this, [this] { confirm(); });
  barRow->addWidget(confirm_);
  column->addWidget(bar);

  // Connected before the look-ups start, so none of their answers is missed.
  connect(viewModel_, &ProductImportReviewViewModel::changed, this, &ProductImportReviewPage::onChanged);
  // Builds the page from the candidates alone, so there is something to read while previews and
  // variants are still loading.
  rebuild();
  viewModel_->loadCatalogPreviews();
  // Variants are requested for every draft at the start, selected or not. The many separate
  // answers are why onChanged() gathers rebuilds.
  for (int i = 0; i < viewModel_->drafts().size(); ++i) viewModel_->loadVariants(i);
}

ProductImportReviewPage::~ProductImportReviewPage() = default;

// The 32 are the list's left and right padding of 16 each, so a viewport of 592 gives a row of
// 560. Zero stands for unknown and is returned when there is no list.
int ProductImportReviewPage::rowWidth() const { return list_ ? list_->viewport()->width() - 32 : 0; }

namespace {

// Packs the three rules into one number with a bit each: 540 gives 3 and 600 gives 7. Comparing
// two such numbers tells whether a rule flipped, while a resize within the same band changes
// nothing.
int widthBands(int width) { return (width >= kWideHeader ? 1 : 0) | (width >= kWideGuide ? 2 : 0) | (width >= kWideFields ? 4 : 0); }

}  // namespace

void ProductImportReviewPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // A card lays its header, guide and fields out by width: rebuilt when a rule flips.
  if (viewModel_ && builtBands_ >= 0 && widthBands(rowWidth()) != builtBands_)
    QTimer::singleShot(0, this, [self = QPointer<ProductImportReviewPage>(this)] {
      // Runs on the next turn, after the resize event has finished, so cards are not replaced in
      // the middle of it. rebuild() then records the new bands.
      if (self) self->rebuild();
    });
}

// The scope is looked up on show because the page has to be in its final widget tree to find it. A
// failed search is repeated at the next show; after a successful one the early return prevents a
// second connection.
void ProductImportReviewPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (chrome_) return;
  chrome_ = ChromeScope::maybeOf(this);
  if (!chrome_) return;
  connect(chrome_, &ChromeScope::insetsChanged, this, &ProductImportReviewPage::applyChromeInsets);
  applyChromeInsets();
}

// The strip, the list and the confirm bar sit below the shell's floating bar and above its
// bottom inset.
void ProductImportReviewPage::applyChromeInsets() {
  // Goes through the page's own layout, so strip, list and confirm bar move together. The sides
  // stay at zero.
  if (chrome_) layout()->setContentsMargins(0, chrome_->top(), 0, chrome_->bottom());
}

// Takes a draft index, not a list row. The answer is null when the filter hides the draft or the
// list gives no card for its row, so callers have to check it.
ProductImportReviewCard* ProductImportReviewPage::cardOf(int index) const {
  if (!list_) return nullptr;
  const qsizetype row = shown_.indexOf(index);
  return row < 0 ? nullptr : qobject_cast<ProductImportReviewCard*>(list_->itemView(int(row)));
}

// Rebuilds at once, also when called from the chip in the header. That chip is deleted later and
// not during its own tap.
void ProductImportReviewPage::setIssuesOnly(bool on) {
  if (issuesOnly_ == on || !viewModel_) return;
  issuesOnly_ = on;
  rebuild();
}

// Decides between two costs. A plain edit of one row refreshes its card in place and keeps the
// field being typed in. A structural change, or one with a negative index that belongs to no
// single row, queues a rebuild.
void ProductImportReviewPage::onChanged(int index, bool structural) {
  // An edit that took the save summary away changes the header's height too.
  const bool summaryGone = summaryShown_ && !viewModel_->summary();
  if (structural || summaryGone || index < 0) {
    // Later, and once for many changes: the change may come from a control of a card that the
    // rebuild replaces, and the answers of a long review's look-ups arrive one by one.
    if (!rebuildQueued_) {
      rebuildQueued_ = true;
      // Keeps rebuilds at least kRebuildSpacingMs apart. If the last one was 30 ms ago, the wait
      // is the spacing minus 30; if there was none, or it was long ago, the wait is zero and the
      // rebuild comes on the next turn.
      const qint64 since = lastRebuild_.isValid() ? lastRebuild_.elapsed() : kRebuildSpacingMs;
      QTimer::singleShot(int(std::max<qint64>(0, kRebuildSpacingMs - since)), this, [self = QPointer<ProductImportReviewPage>(this)] {
        if (!self) return;
        // Cleared before the rebuild, so a change signalled while it runs can queue another one.
        self->rebuildQueued_ = false;
        self->rebuild();
      });
    }
    // The confirm bar and error strip are not part of the rebuild, so they are updated now and
    // show a save or an error without waiting for the timer.
    refreshConfirm();
    return;
  }
  if (ProductImportReviewCard* card = cardOf(index)) {
    // A row without a card needs nothing here: bind() reads the current draft when the card is
    // built.
    card->refreshState();
    // Messages that came or went change the card's height.
    list_->remeasure(int(shown_.indexOf(index)));
  }
  refreshChrome();
}

// Returns the selected count so that refreshChrome() can use the same number without asking again.
int ProductImportReviewPage::refreshConfirm() {
  const std::optional<QString>& error = viewModel_->errorMessage();
  errorStrip_->setVisible(error.has_value());
  errorText_->setText(error.value_or(QString()));
  const int selected = viewModel_->selectedCount();
  confirm_->setLabel(QStringLiteral("تأیید و ثبت ") + persianCount(selected) + QStringLiteral(" محصول"));
  // Disabled with nothing selected and while a save is running, so a second press cannot start
  // another save.
  confirm_->setEnabled(selected > 0 && !viewModel_->saving());
  confirm_->setLoading(viewModel_->saving());
  return selected;
}

void ProductImportReviewPage::refreshChrome() {
  const int selected = refreshConfirm();
  // refreshHeader() adds the three counters in a fixed order: total, selected, with issues. The
  // positions used here depend on it.
  if (counters_.size() == 3) {
    counters_[0]->setText(persianCount(viewModel_->drafts().size()));
    counters_[1]->setText(persianCount(selected));
    counters_[2]->setText(persianCount(viewModel_->issueCount()));
  }
  // The bar runs to 1000 for finer steps than whole percents: 3 of 7 selected gives 429. An empty
  // review is set to 0, which avoids dividing by zero.
  if (progress_) progress_->setValue(viewModel_->drafts().isEmpty() ? 0 : int(std::lround(1000.0 * selected / viewModel_->drafts().size())));
}

QWidget* ProductImportReviewPage::buildHeader() { return header_; }

// Throws the header's content away and builds it again for the current width, filter and save
// summary. The counters are left blank, so refreshChrome() has to follow, as it does in rebuild().
void ProductImportReviewPage::refreshHeader() {
  QLayout* layout = header_->layout();
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      // Hidden at once but deleted later, as the issues-only chip whose tap led here may be among
      // these widgets.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // The entries refer to labels now awaiting deletion, and appending to them would break the count
  // of three that refreshChrome() expects.
  counters_.clear();
  // Counters and progress.
  auto* summaryContent = new QWidget;
  auto* summaryColumn = reviewColumn(summaryContent, AppSpacing::sm);
  auto* tiles = new QHBoxLayout;
  const struct {
    const char16_t* label;
    AdaptiveColor color;
    AppIcon icon;
  } specs[] = {{u"کل", AppColors::info, AppIcon::box}, {u"انتخابی", AppColors::success, AppIcon::check}, {u"بررسی", AppColors::warning, AppIcon::alert}};
  // The order of specs becomes the order of counters_, so a change here has to be matched in
  // refreshChrome().
  for (const auto& spec : specs) {
    auto* tile = new QWidget;
    auto* tileColumn = reviewColumn(tile, AppSpacing::xxs);
    tileColumn->addWidget(new AppIconView(spec.icon, 20, spec.color), 0, Qt::AlignHCenter);
    auto* value = new AppText(QString(), AppTextStyles::size20.c(spec.color));
    value->setAlignment(Qt::AlignHCenter);
    tileColumn->addWidget(value);
    auto* label = new AppText(QString::fromUtf16(spec.label), AppTextStyles::size12.c(AppColors::textSecondary));
    label->setAlignment(Qt::AlignHCenter);
    tileColumn->addWidget(label);
    counters_ << value;
    tiles->addWidget(tile, 1);
  }
  summaryColumn->addLayout(tiles);
  progress_ = new QProgressBar;
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(6);
  summaryColumn->addWidget(progress_);
  auto* summaryCard = new AppCard(summaryContent);
  summaryCard->setObjectName(QStringLiteral("importReviewSummary"));
  layout->addWidget(summaryCard);
  // The guide with the issues-only chip.
  auto* guide = new TintedFrame(TintedFrameStyle{.fill = AppColors::info, .fillOpacity = 0.08, .border = AppColors::info, .borderOpacity = 0.25});
  // A width that is not known yet counts as wide, as it does for the card's header.
  const bool wideGuide = rowWidth() <= 0 || rowWidth() >= kWideGuide;
  // The two layout types do not convert to each other, so one branch is cast to their common base
  // to give the expression a type.
  QBoxLayout* guideLayout = wideGuide ? static_cast<QBoxLayout*>(new QHBoxLayout(guide)) : new QVBoxLayout(guide);
  guideLayout->setContentsMargins(14, 10, 14, 10);
  guideLayout->setSpacing(AppSpacing::md);
  auto* guideRow = new QHBoxLayout;
  guideRow->addWidget(new AppIconView(AppIcon::star, 20, AppColors::violet), 0, Qt::AlignTop);
  guideRow->addWidget(new AppText(QStringLiteral("محصول پیشنهادی بریول و اطلاعات استخراج\u200cشده را بررسی کنید. قیمت و موجودی فقط پس از تأیید شما ثبت می\u200cشود."),
                                  AppTextStyles::size12.c(AppColors::textPrimary), 0),
                      1);
  guideLayout->addLayout(guideRow, 1);
  // The chip is created with the current filter state. A tap flips the state and leads to a
  // rebuild, which puts a new chip in its place.
  issuesChip_ = new AppChoiceChip(QStringLiteral("فقط نیازمند بررسی"), issuesOnly_, AppColors::warning);
  issuesChip_->setObjectName(QStringLiteral("importReviewIssuesOnly"));
  connect(issuesChip_, &AppChoiceChip::tapped, this, [this] { setIssuesOnly(!issuesOnly_); });
  guideLayout->addWidget(issuesChip_, 0, wideGuide ? Qt::AlignVCenter : Qt::AlignLeading);
  layout->addWidget(guide);
  // The last save's outcome.
  summaryShown_ = false;
  if (const std::optional<ProductImportSaveSummary>& s = viewModel_->summary()) {
    summaryShown_ = true;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("importSaveSummary"));
    auto* boxColumn = reviewColumn(box, AppSpacing::xs);
    const auto line = [&](AppIcon icon, AdaptiveColor color, const QString& label, int value) {
      // Outcomes that did not occur get no line, so a save that only updated items shows a single
      // row.
      if (value <= 0) return;
      auto* row = new QHBoxLayout;
      row->addWidget(new AppIconView(icon, 18, color));
      row->addWidget(new AppText(label, AppTextStyles::size13.c(AppColors::textPrimary)), 1);
      row->addWidget(new AppText(persianCount(value), AppTextStyles::size13.c(color)));
      boxColumn->addLayout(row);
    };
    line(AppIcon::plus, AppColors::success, QStringLiteral("محصول جدید افزوده شد"), s->createdCount);
    line(AppIcon::refresh, AppColors::info, QStringLiteral("قیمت/موجودی به\u200cروزرسانی شد"), s->updatedCount);
    line(AppIcon::minusCircle, AppColors::textMuted, QStringLiteral("ردیف تأییدنشده رد شد"), s->skippedCount);
    if (s->hasFailures()) {
      auto* head = new QHBoxLayout;
      head->addWidget(new AppIconView(AppIcon::alertCircle, 18, AppColors::danger));
      head->addWidget(new AppText(QStringLiteral("ثبت\u200cنشده به\u200cخاطر خطا"), AppTextStyles::size13.c(AppColors::danger)), 1);
      boxColumn->addLayout(head);
      // Failures are listed one by one with product id and message, since the total alone would
      // not tell the seller which item to correct.
      for (const ProductImportSaveFailure& f : s->failures) {
        auto* failure = new AppText(QStringLiteral("#") + QString::number(f.productId) + QStringLiteral(" — ") + f.message,
                                    AppTextStyles::size12.c(AppColors::danger), 0);
        failure->setObjectName(QStringLiteral("importSaveFailure"));
        boxColumn->addWidget(failure);
      }
    }
    auto* card = new AppCard(box);
    summaryBox_ = card;
    layout->addWidget(card);
  }
  // Comes last so that the header is measured with its new content when the list asks for its
  // height.
  showNewChildren(layout);
}

// Rebuilds the header and the visible cards from the view model while keeping filter and focus.
// The first half notes where the keyboard is, before the old widgets are taken away; the last half
// returns it there.
void ProductImportReviewPage::rebuild() {
  // Keep the keyboard where it was: the same control of the same row once the cards are rebuilt.
  QWidget* focused = QApplication::focusWidget();
  int focusRow = -1;
  QString focusName;
  bool focusInHeader = false;
  if (focused && list_->isAncestorOf(focused)) {
    // Climbs from the focused widget to the list and keeps the innermost name. If an unnamed
    // editor inside the price field has the focus, that name is reviewPrice.
    for (QWidget* w = focused; w && w != list_; w = w->parentWidget()) {
      if (!w->objectName().isEmpty() && focusName.isEmpty()) focusName = w->objectName();
      // This is the draft index, so the right row is found again even when the filter has moved it
      // to another place in the list.
      if (auto* card = qobject_cast<ProductImportReviewCard*>(w)) focusRow = card->index();
      if (w == header_) focusInHeader = true;
    }
  }
  // Starts the clock that onChanged() reads to space out queued rebuilds.
  lastRebuild_.start();
  // Records which width rules this build follows. resizeEvent() compares against it, so it has to
  // be taken from the same width the cards are bound with.
  builtBands_ = widthBands(rowWidth());
  shown_.clear();
  for (int i = 0; i < viewModel_->drafts().size(); ++i)
    if (!issuesOnly_ || viewModel_->draft(i).hasIssue()) shown_ << i;
  // Equal rows are not enough: the list must also hold that many items. If drafts 1 and 4 were
  // shown and only 4 still has an issue, the rows differ and the list is set up anew.
  const bool sameRows = shown_ == lastShown_ && list_->itemCount() == shown_.size();
  lastShown_ = shown_;
  refreshHeader();
  empty_->setVisible(shown_.isEmpty());
  // The same rows are bound again in their views; other rows start the list anew.
  if (sameRows) list_->reload();
  else list_->setItemCount(int(shown_.size()));
  // Fills the blank counters and the progress bar that refreshHeader() has just created.
  refreshChrome();
  // Focus outside the list, or on something without a name up to the list, is left alone.
  if (focusName.isEmpty() || (!focusInHeader && focusRow < 0)) return;
  // New controls show on the next turn; only then can they take the focus.
  QTimer::singleShot(0, this, [self = QPointer<ProductImportReviewPage>(this), focusInHeader, focusRow, focusName] {
    if (!self) return;
    QWidget* scope = focusInHeader ? self->header_ : static_cast<QWidget*>(self->cardOf(focusRow));
    // The row may have been filtered out or have no card at the moment, and then the focus is not
    // restored.
    if (!scope) return;
    // The name can belong to the card or header itself, which findChild() does not cover, so the
    // scope is compared first.
    QWidget* target = scope->objectName() == focusName ? scope : scope->findChild<QWidget*>(focusName);
    if (target) target->setFocus(Qt::OtherFocusReason);
  });
}

// Saves the selected rows, reports the result and leaves the page. The page can be destroyed
// during the save and during the dialog, so it is checked after both waits.
QCoro::Task<void> ProductImportReviewPage::confirm() {
  if (!viewModel_) co_return;
  QPointer<ProductImportReviewPage> self(this);
  QCoro::Task<std::optional<ProductImportSaveSummary>> confirming = viewModel_->confirm();
  const std::optional<ProductImportSaveSummary> summary = co_await std::move(confirming);
  // Without a summary, or with failed rows, the seller stays here. The header lists the failures
  // from the view model's summary, and the cards remain open for correction.
  if (!self || !summary || summary->hasFailures()) co_return;
  OverlayHost* host = OverlayHost::of(this);
  // The dialog is optional: where no overlay host is found, the page is left straight away.
  if (host) {
    auto* frame = new AppDialogFrame(QString());
    frame->setObjectName(QStringLiteral("importDoneDialog"));
    auto* body = new QWidget;
    auto* column = reviewColumn(body, AppSpacing::sm);
    column->addWidget(new AppIconView(AppIcon::check, 56, AppColors::success), 0, Qt::AlignHCenter);
    auto* title = new AppText(QStringLiteral("ورود محصولات تکمیل شد"), AppTextStyles::size16.c(AppColors::textPrimary));
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    const auto line = [&](const QString& label, int value, AdaptiveColor color) {
      // As in the header, a count of zero gets no line.
      if (value <= 0) return;
      auto* row = new QHBoxLayout;
      row->addWidget(new AppText(label, AppTextStyles::size13.c(AppColors::textPrimary)), 1);
      auto* number = new AppText(persianCount(value), AppTextStyles::size13.c(color));
      number->setObjectName(QStringLiteral("importDoneCount"));
      row->addWidget(number);
      column->addLayout(row);
    };
    line(QStringLiteral("محصول جدید افزوده شد"), summary->createdCount, AppColors::success);
    line(QStringLiteral("قیمت/موجودی به\u200cروزرسانی شد"), summary->updatedCount, AppColors::info);
    line(QStringLiteral("ردیف تأییدنشده رد شد"), summary->skippedCount, AppColors::textMuted);
    frame->setBody(body);
    auto* ok = new AppButton(QStringLiteral("متوجه شدم"));
    ok->setObjectName(QStringLiteral("importDoneOk"));
    connect(ok, &AppButton::pressed, frame, [frame] { OverlayHost::close(frame, true); });
    frame->addAction(ok);
    // Not dismissible, so the button is the way to close it and the counts are not lost to a stray
    // click outside.
    QCoro::Task<OverlayResult> shown = host->showDialog(frame, DialogArgs{.dismissible = false});
    co_await std::move(shown);
    if (!self) co_return;
  }
  // Comes last because leaving may destroy the page; no member is used after it.
  leave_();
}

}  // namespace brivel
