/*
 * Builds the panel where a user checks an invoice's totals and rows, binds rows to packages and
 * hands the result to the completion form. Labels and controls are laid out once, in the
 * constructor, from the draft's analysis; user edits are written straight into that analysis and
 * followed by reviewChanged, so new figures appear only when the panel is built again. The edits
 * that open a dialog are coroutines that copy what they started from, wait, and write only if the
 * draft still matches the copy. Typed numbers go through one parser, once to validate and once to
 * store.
 */
#include "app/core/reserves/presentation/completion/reserve_invoice_review.h"

#include <QButtonGroup>
#include <QHash>
#include <QPalette>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStringList>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QRadioButton>
#include <QVariantMap>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/reserve_catalog_search.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_detail_row.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

// Doubles hold whole numbers exactly up to about 9e15, so whole amounts within this limit lose
// nothing to rounding.
constexpr double kMaxInvoiceNumber = 1e15;
// Shared by the displayed amounts and the text put into the editors, so both are given the same
// limit of decimals.
constexpr int kMaxFraction = 8;
constexpr int kShownCandidates = 3;
constexpr int kEditorWidth = 520;
const QString kBadNumber = QStringLiteral("عدد معتبر و نامنفی وارد کنید.");
const QString kBadRange = QStringLiteral("تعداد باید مثبت و درصد بین صفر و صد باشد.");

QString invoiceMatchLabel(const QString& source) {
  static const QHash<QString, QString> labels{{QStringLiteral("exact"), QStringLiteral("تطبیق نام دقیق")},
                                              {QStringLiteral("similar"), QStringLiteral("تطبیق نام نزدیک")},
                                              {QStringLiteral("model"), QStringLiteral("پیشنهاد مدل؛ تأیید شما لازم است")},
                                              {QStringLiteral("review"), QStringLiteral("نیازمند انتخاب دستی")},
                                              {QStringLiteral("none"), QStringLiteral("پکیج منطبق پیدا نشد")},
                                              {QStringLiteral("manual"), QStringLiteral("انتخاب دستی شما")}};
  // A source missing from the table gets this neutral label. Rows added by hand reach it, because
  // editInvoiceRow gives them the source "legacy".
  return labels.value(source, QStringLiteral("پکیج پیشنهادی"));
}

QString invoicePercentText(std::optional<double> value) {
  return value ? formatPersianNumber(*value, kMaxFraction) + QStringLiteral("٪") : QStringLiteral("وارد نشده");
}

AppText* invoiceLine(const QString& text, AdaptiveColor color, QWidget* parent, int size = 12) {
  // Only 13 and 11 are told apart; any other size gives the 12 style.
  const AppTextStyle style = size == 13 ? AppTextStyles::size13 : size == 11 ? AppTextStyles::size11 : AppTextStyles::size12;
  return new AppText(text, style.c(color), 0, parent);
}

AppButton* invoiceTextButton(const QString& label, std::optional<AppIcon> icon, bool enabled, QWidget* parent) {
  auto* button = new AppButton(label, AppButtonVariant::tertiary, AppButtonSize::small, parent);
  if (icon) button->setIcon(*icon);
  button->setEnabled(enabled);
  return button;
}

QString invoiceFieldText(std::optional<double> value) {
  // Printing a fixed eight decimals first means there is always a point, so the pattern strips
  // zeros of the fraction and never those of the whole part: 100 becomes "100.00000000" and then
  // "100", 12.5 ends as "12.5" and 0 as "0". An unknown value gives empty text, which
  // invoiceNumber reads back as unknown.
  return value ? QString::number(*value, 'f', kMaxFraction).remove(QRegularExpression(QStringLiteral("\\.?0+$"))) : QString();
}

// The same financials as when the edit began, and a scope that still holds.
bool invoiceEditStillValid(const ReserveInvoiceDraft* draft, const std::optional<ReserveInvoiceAnalysis>& before) {
  // A draft deleted during the wait arrives here as null through the caller's QPointer. The
  // comparison covers the whole analysis, so a change to another row also drops the edit; in
  // return, a row position checked before the dialog is still in range when this answers true.
  return draft && draft->scopeValid() && draft->financials() == before;
}

}  // namespace

QString invoiceAmountText(std::optional<double> value) {
  if (!value) return QStringLiteral("وارد نشده");
  return formatPersianNumber(*value, kMaxFraction) + QStringLiteral(" تومان");
}

std::optional<double> invoiceNumber(const QString& text) {
  // Digits become Latin first, because the pattern below accepts ASCII digits alone. The grouping
  // marks and spaces then go and the Persian decimal mark becomes a point, so "۱٬۲۵۰٫۵" ends as
  // "1250.5".
  QString cleaned = toLatinDigits(text);
  cleaned.remove(QLatin1Char(',')).remove(QChar(0x066C));
  cleaned.remove(QRegularExpression(QStringLiteral("\\s")));
  cleaned.replace(QChar(0x066B), QLatin1Char('.'));
  // Blank means unknown and is kept apart from a typed 0, which is a real amount.
  if (cleaned.isEmpty()) return std::nullopt;
  static const QRegularExpression plain(QStringLiteral("^[+]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
  bool ok = false;
  const double value = cleaned.toDouble(&ok);
  // The conversion and the range need tests of their own: "1e400" fits the pattern but overflows a
  // double, and "2e15" converts but exceeds the limit. 0 and 1e15 themselves pass.
  if (!plain.match(cleaned).hasMatch() || !ok || !std::isfinite(value) || value < 0 || value > kMaxInvoiceNumber)
    throw StateError(kBadNumber);
  return value;
}

InvoiceRowAmount invoiceRowAmount(const ReserveInvoiceSuggestion& row) {
  // Each test asks whether a value is present, not whether it is above zero, so a row total of 0
  // is shown as 0 and does not fall through to the net amount.
  if (row.totalAmount) return {row.totalAmount, QStringLiteral("مبلغ نهایی ردیف"), false};
  if (row.netAmount) return {row.netAmount, QStringLiteral("مبلغ ردیف پیش از مالیات"), false};
  if (row.unitPrice) return {row.unitPrice, QStringLiteral("قیمت هر واحد"), false};
  // The last resort is the centre's tariff and not something printed on the invoice. The flag lets
  // rowCard colour it as a warning and add a hint.
  if (row.catalogUnitPrice) return {row.catalogUnitPrice, QStringLiteral("تعرفهٔ هر پکیج در مرکز"), true};
  return {std::nullopt, QStringLiteral("نیاز به ورود مبلغ"), false};
}

QString invoiceRowLinkLabel(const ReserveInvoiceSuggestion& row, const InvoiceRowAmount& amount) {
  // Non-breaking spaces replace the plain ones inside a half; the separator added between the
  // halves keeps its plain spaces.
  const auto together = [](QString text) { return text.replace(QLatin1Char(' '), QChar(0x00A0)); };
  // The index counts from zero, so the row with index 0 is called row ۱.
  return together(QStringLiteral("فاکتور، ردیف ") + toPersianDigits(QString::number(row.index + 1))) + QStringLiteral(" · ") + together(amount.name);
}

QString invoicePackageLabel(const ReserveInvoiceSuggestion& row, const QList<ReserveCompletionPackage>& catalog,
                            const QList<ReserveCompletionPackage>& reserved) {
  // A row without a package needs its own text, and the searches below rely on the id being
  // present.
  if (!row.packageId) return QStringLiteral("بدون پکیج مرتبط");
  // The first name known anywhere; the id only when none is.
  for (const QList<ReserveCompletionPackage>* list : {&reserved, &catalog})
    for (const ReserveCompletionPackage& package : *list)
      if (package.id == *row.packageId && !package.name.trimmed().isEmpty()) return package.name.trimmed();
  // The row's own candidates are asked last, after the reserve's packages and the catalogue. An
  // entry with the right id but a blank name does not end the search.
  for (const ReserveInvoiceCandidate& candidate : row.candidates)
    if (candidate.id == *row.packageId && !candidate.name.trimmed().isEmpty()) return candidate.name.trimmed();
  return QStringLiteral("پکیج ") + toPersianDigits(QString::number(*row.packageId));
}

// --- The review ------------------------------------------------------------------------------

ReserveInvoiceReview::ReserveInvoiceReview(ReserveInvoiceReviewArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("reserveInvoiceReview"));
  // Missing lists are replaced by empty ones, because rowCard and manual dereference both pointers
  // or one of them without a test.
  if (!args_.catalog) args_.catalog = std::make_shared<QList<ReserveCompletionPackage>>();
  if (!args_.reserved) args_.reserved = std::make_shared<QList<ReserveCompletionPackage>>();
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  ReserveInvoiceDraft* draft = args_.draft;
  // Without financials the widget stays an empty column. Everything below, rowCard included,
  // relies on this check and reads the analysis directly.
  if (!draft || !draft->financials()) return;
  const ReserveInvoiceAnalysis& analysis = *draft->financials();
  const bool editable = !args_.readOnly;

  auto* divider = new QWidget(this);
  divider->setFixedHeight(1);
  // A plain child widget does not paint its palette's Window colour unless this is set, and the
  // line would be invisible.
  divider->setAutoFillBackground(true);
  followTheme(divider, [divider] {
    QPalette p = divider->palette();
    p.setColor(QPalette::Window, AppColors::border);
    divider->setPalette(p);
  });
  column->addWidget(divider);
  auto* title = new AppText(args_.readOnly ? QStringLiteral("اطلاعات مالی تأییدشدهٔ فاکتور") : QStringLiteral("بازبینی ردیف\u200cها و مبلغ فاکتور"),
                            AppTextStyles::size14.c(AppColors::textPrimary), 1, this);
  title->setObjectName(QStringLiteral("invoiceReviewTitle"));
  column->addWidget(title);
  // The original currency affects this caption only. The figures below are printed as stored, with
  // no conversion here.
  column->addWidget(invoiceLine(QStringLiteral("واحد اصل فایل: ") +
                                    (analysis.invoiceCurrency == QLatin1String("IRR") ? QStringLiteral("ریال") : QStringLiteral("تومان")) +
                                    QStringLiteral(" · مبالغ زیر به توماناند."),
                                AppColors::textMuted, this));
  column->addWidget(new AppDetailRow({.label = QStringLiteral("جمع پیش از مالیات"), .value = invoiceAmountText(analysis.subtotal)}, this));
  column->addWidget(new AppDetailRow({.label = QStringLiteral("مالیات کل"), .value = invoiceAmountText(analysis.taxAmount)}, this));
  // An unknown total percentage is left out, while the amounts around it are listed as not
  // entered.
  if (analysis.taxPercent)
    column->addWidget(new AppDetailRow({.label = QStringLiteral("درصد مالیات کل"), .value = invoicePercentText(analysis.taxPercent)}, this));
  column->addWidget(new AppDetailRow({.label = QStringLiteral("تخفیف کل"), .value = invoiceAmountText(analysis.discountAmount)}, this));
  column->addWidget(new AppDetailRow(
      {.label = QStringLiteral("مبلغ نهایی فاکتور"), .value = invoiceAmountText(analysis.finalAmount), .emphasized = true}, this));
  if (editable) {
    auto* totals = invoiceTextButton(QStringLiteral("ویرایش مبالغ فاکتور"), AppIcon::edit, !args_.locked, this);
    totals->setObjectName(QStringLiteral("invoiceEditTotals"));
    // Dropping the returned task does not stop the edit: a QCoro coroutine starts at the call and
    // runs on without its handle. The other buttons that start coroutines here depend on this too.
    connect(totals, &AppButton::pressed, this, [this] { editInvoiceTotals(this, args_.draft); });
    column->addWidget(totals, 0, Qt::AlignLeading);
  }
  for (const QString& warning : analysis.warnings) column->addWidget(new AppHint(warning, AppHintTone::warning, this));
  // Cards are tied to a position in the items list, not to the row's printed index; the two need
  // not agree.
  for (int i = 0; i < analysis.items.size(); ++i) column->addWidget(rowCard(i));
  // A read-only review ends after the cards. The adding of rows, the applied notice and the
  // transfer button belong to the editable one.
  if (!editable) return;

  auto* addRow = invoiceTextButton(QStringLiteral("افزودن ردیف دستی فاکتور"), AppIcon::plus, !args_.locked, this);
  addRow->setObjectName(QStringLiteral("invoiceAddRow"));
  connect(addRow, &AppButton::pressed, this, [this] {
    ReserveInvoiceDraft* d = args_.draft;
    if (!d || !d->financials()) return;
    // With add set, editInvoiceRow does not use the position; it takes the new row's index from
    // the size of the list itself.
    editInvoiceRow(this, d, int(d->financials()->items.size()), true);
  });
  column->addWidget(addRow, 0, Qt::AlignLeading);
  column->addWidget(invoiceLine(QStringLiteral("انتقال فقط پکیج\u200cهای پذیرفته\u200cشده را اضافه می\u200cکند؛ انتخاب\u200cهای قبلی حذف نمی\u200cشوند. ردیف\u200cهای بدون پکیج نیز در فاکتور حفظ می\u200cشوند."),
                                AppColors::textMuted, this, 11));
  if (draft->applied()) {
    auto* done = new AppHint(QStringLiteral("پیشنهادهای بازبینی\u200cشده به فرم منتقل شدند."), AppHintTone::success, this);
    done->setObjectName(QStringLiteral("invoiceApplied"));
    column->addWidget(done);
  }
  if (args_.onApply) {
    auto* transfer = new AppButton(QStringLiteral("تأیید و انتقال پیشنهادها به فرم"), AppButtonVariant::primary, AppButtonSize::medium, this);
    transfer->setObjectName(QStringLiteral("invoiceApply"));
    transfer->setExpand(true);
    // Locked keeps the editing controls in view but disabled, whereas read-only leaves them out
    // altogether.
    transfer->setEnabled(!args_.locked);
    connect(transfer, &AppButton::pressed, this, [this] { apply(); });
    column->addWidget(transfer);
  }
}

QString ReserveInvoiceReview::rowKey(const ReserveInvoiceDraft& draft, const ReserveInvoiceSuggestion& row) {
  // The hash and currency are part of the key so that open details do not carry over to another
  // invoice or currency that has a row with the same index. Hash "ab", currency "IRR" and index 2
  // give "ab/IRR/2"; a missing hash leaves the first part empty.
  return draft.reviewedHash().value_or(QString()) + QLatin1Char('/') + draft.currency() + QLatin1Char('/') + QString::number(row.index);
}

QWidget* ReserveInvoiceReview::rowCard(int position) {
  ReserveInvoiceDraft* draft = args_.draft;
  // This reference points into the draft's list and is good only while the card is being built.
  // The handlers below capture the position instead and look the row up again.
  const ReserveInvoiceSuggestion& row = draft->financials()->items[position];
  const bool editable = !args_.readOnly;
  const QList<ReserveCompletionPackage>& catalog = *args_.catalog;

  auto* card = new QWidget(this);
  card->setObjectName(QStringLiteral("invoiceRow_") + QString::number(position));
  card->setAutoFillBackground(true);
  followTheme(card, [card] {
    QPalette p = card->palette();
    p.setColor(QPalette::Window, AppColors::surfaceRaised);
    card->setPalette(p);
  });
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
  column->setSpacing(AppSpacing::xs);
  column->addWidget(new AppText(QString::number(row.index + 1) + QStringLiteral(". ") + row.name,
                                AppTextStyles::size13.c(AppColors::textPrimary), 2, card));
  const InvoiceRowAmount main = invoiceRowAmount(row);
  column->addWidget(invoiceLine(main.name + QStringLiteral(": ") + invoiceAmountText(main.amount),
                                main.isTariff ? AppColors::warning : AppColors::textPrimary, card));
  if (row.quantity)
    column->addWidget(invoiceLine(QStringLiteral("تعداد: ") + formatPersianNumber(*row.quantity, kMaxFraction), AppColors::textMuted, card));
  // The tariff gets a line of its own only when a printed amount leads the card; otherwise the
  // main line already shows it.
  if (row.catalogUnitPrice && !main.isTariff)
    column->addWidget(invoiceLine(QStringLiteral("تعرفهٔ هر پکیج در مرکز: ") + invoiceAmountText(row.catalogUnitPrice), AppColors::textMuted, card));
  if (main.isTariff)
    column->addWidget(new AppHint(QStringLiteral("این مبلغ تعرفه است؛ مبلغ چاپ\u200cشدهٔ فاکتور هنوز وارد نشده است."), AppHintTone::warning, card));
  column->addWidget(invoiceLine(invoiceMatchLabel(row.matchSource), AppColors::brand, card, 11));

  // The row's financial details, folded; whether they are open outlives rebuilds.
  const QString key = rowKey(*draft, row);
  const bool open = args_.openDetails && args_.openDetails->contains(key);
  // The toggle is enabled even when the review is locked or read-only, since folding changes
  // nothing in the draft.
  auto* toggle = invoiceTextButton(QStringLiteral("جزئیات مالی ردیف"), open ? AppIcon::chevronDown : AppIcon::chevronLeft, true, card);
  toggle->setObjectName(QStringLiteral("invoiceRowDetailsToggle"));
  column->addWidget(toggle, 0, Qt::AlignLeading);
  auto* details = new QWidget(card);
  details->setObjectName(QStringLiteral("invoiceRowDetails"));
  auto* detailColumn = new QVBoxLayout(details);
  detailColumn->setContentsMargins(0, 0, 0, 0);
  detailColumn->setSpacing(0);
  const QList<QPair<QString, QString>> detailRows{{QStringLiteral("قیمت هر واحد"), invoiceAmountText(row.unitPrice)},
                                                  {QStringLiteral("مبلغ پیش از مالیات"), invoiceAmountText(row.netAmount)},
                                                  {QStringLiteral("مالیات ردیف"), invoiceAmountText(row.taxAmount)},
                                                  {QStringLiteral("درصد مالیات ردیف"), invoicePercentText(row.taxPercent)},
                                                  {QStringLiteral("تخفیف ردیف"), invoiceAmountText(row.discountAmount)},
                                                  {QStringLiteral("مبلغ نهایی ردیف"), invoiceAmountText(row.totalAmount)}};
  for (const auto& [label, value] : detailRows) detailColumn->addWidget(new AppDetailRow({.label = label, .value = value}, details));
  details->setVisible(open);
  column->addWidget(details);
  connect(toggle, &AppButton::pressed, this, [this, key, details, toggle] {
    // isVisible is also false while a parent is hidden, but a click can only come from a card on
    // screen, so here it tells whether the details are unfolded.
    const bool nowOpen = !details->isVisible();
    details->setVisible(nowOpen);
    toggle->setIcon(nowOpen ? AppIcon::chevronDown : AppIcon::chevronLeft);
    // Without the owner's set the folding still works, but it is forgotten at the next rebuild.
    if (!args_.openDetails) return;
    if (nowOpen)
      args_.openDetails->insert(key);
    else
      args_.openDetails->remove(key);
  });

  const QString packageLabel = invoicePackageLabel(row, catalog, *args_.reserved);
  // Read-only cards stop before the first control that writes to the draft, and name the package
  // only if there is one.
  if (!editable) {
    if (row.packageId) column->addWidget(invoiceLine(QStringLiteral("پکیج مرتبط: ") + packageLabel, AppColors::textSecondary, card));
    return card;
  }

  auto* accept = new QCheckBox(QStringLiteral("پذیرش پکیج: ") + packageLabel, card);
  accept->setObjectName(QStringLiteral("invoiceRowAccept"));
  // The state is set before the signal is connected, so building the card does not count as a user
  // change and does not trigger reviewChanged. The restore box below keeps the same order.
  accept->setChecked(row.accepted);
  // Acceptance concerns the package, so a row with no package cannot be accepted until one is
  // chosen.
  accept->setEnabled(!args_.locked && row.packageId.has_value());
  connect(accept, &QCheckBox::toggled, this, [this, position](bool on) {
    ReserveInvoiceDraft* d = args_.draft;
    // The list may have shrunk or gone since the card was built, so the captured position is
    // checked again before it is used.
    if (!d || !d->financials() || position >= d->financials()->items.size()) return;
    d->financials()->items[position].accepted = on;
    // The notice comes after the write, so code reacting to it reads the new value. The other
    // handlers follow the same order.
    d->reviewChanged();
  });
  column->addWidget(accept);

  // Offered only when the row's package is one the user took out earlier; bringing it back takes
  // this separate tick besides the acceptance.
  if (row.packageId && args_.removedPackageIds.contains(*row.packageId)) {
    auto* restore = new QCheckBox(QStringLiteral("این پکیج را قبلاً برداشتم؛ صریحاً بازگردانده شود"), card);
    restore->setObjectName(QStringLiteral("invoiceRowRestore"));
    restore->setChecked(row.restore);
    restore->setEnabled(!args_.locked);
    connect(restore, &QCheckBox::toggled, this, [this, position](bool on) {
      ReserveInvoiceDraft* d = args_.draft;
      if (!d || !d->financials() || position >= d->financials()->items.size()) return;
      d->financials()->items[position].restore = on;
      d->reviewChanged();
    });
    column->addWidget(restore);
  }

  // A choice is shown when there is something to decide: several candidates, a row marked for
  // review, or no package yet. A bound row with a single candidate and any other source shows no
  // radios. With no candidates at all the container stays empty and the catalogue button below is
  // the way to bind a package.
  if (row.candidates.size() > 1 || row.matchSource == QLatin1String("review") || !row.packageId) {
    auto* group = new QButtonGroup(card);
    auto* radios = new QWidget(card);
    radios->setObjectName(QStringLiteral("invoiceRowCandidates"));
    auto* radioColumn = new QVBoxLayout(radios);
    radioColumn->setContentsMargins(0, 0, 0, 0);
    radioColumn->setSpacing(AppSpacing::xxs);
    // Only the first three are offered. If the bound package comes later in the list or from the
    // catalogue, none of the radios may be checked.
    for (int c = 0; c < std::min<int>(kShownCandidates, int(row.candidates.size())); ++c) {
      const ReserveInvoiceCandidate& candidate = row.candidates[c];
      const QString tariff = candidate.catalogUnitPrice ? toPersianDigits(formatAmount(*candidate.catalogUnitPrice)) + QStringLiteral(" تومان")
                                                        : QStringLiteral("وارد نشده");
      // A candidate is named by its package; its id only stands in when it has no name.
      const QString name = candidate.name.trimmed().isEmpty() ? QStringLiteral("پکیج ") + toPersianDigits(QString::number(candidate.id))
                                                              : candidate.name.trimmed();
      const QString service = candidate.service.trimmed().isEmpty() ? QString() : candidate.service.trimmed() + QStringLiteral(" · ");
      auto* radio = new QRadioButton(name + QLatin1Char('\n') + service + QStringLiteral("تعرفه ") + tariff, radios);
      radio->setObjectName(QStringLiteral("invoiceCandidate_") + QString::number(candidate.id));
      // An empty package id equals no candidate id, so an unbound row starts with nothing checked.
      radio->setChecked(row.packageId == candidate.id);
      radio->setEnabled(!args_.locked);
      group->addButton(radio);
      // clicked fires for the radio the user picks. toggled would also fire for the one being
      // switched off and could write the old choice back. The candidate is captured as a copy,
      // because the list it sits in may change before the click.
      connect(radio, &QRadioButton::clicked, this, [this, position, candidate] {
        ReserveInvoiceDraft* d = args_.draft;
        if (!d || !d->financials() || position >= d->financials()->items.size()) return;
        d->financials()->items[position].choose(candidate);
        d->reviewChanged();
      });
      radioColumn->addWidget(radio);
    }
    column->addWidget(radios);
  }

  auto* actions = new QHBoxLayout;
  actions->setSpacing(AppSpacing::sm);
  auto* fromCatalog = invoiceTextButton(QStringLiteral("انتخاب از کاتالوگ"), AppIcon::search, !args_.locked, card);
  fromCatalog->setObjectName(QStringLiteral("invoiceRowCatalog"));
  // The search reaches packages that are not among the radios above.
  connect(fromCatalog, &AppButton::pressed, this, [this, position] { manual(position); });
  auto* edit = invoiceTextButton(QStringLiteral("ویرایش نام و مبالغ ردیف"), AppIcon::edit, !args_.locked, card);
  edit->setObjectName(QStringLiteral("invoiceRowEdit"));
  connect(edit, &AppButton::pressed, this, [this, position] { editInvoiceRow(this, args_.draft, position); });
  actions->addWidget(fromCatalog);
  actions->addWidget(edit);
  actions->addStretch(1);
  column->addLayout(actions);
  return card;
}

QCoro::Task<void> ReserveInvoiceReview::manual(int position) {
  // A QPointer becomes null if the draft is deleted while the search is open; the raw pointer
  // would not show it.
  QPointer<ReserveInvoiceDraft> draft(args_.draft);
  if (!draft || !draft->financials() || position >= draft->financials()->items.size()) co_return;
  // A full copy of the row, so that any change to it during the search can be noticed afterwards.
  const ReserveInvoiceSuggestion before = draft->financials()->items[position];
  auto* host = OverlayHost::of(this);
  if (!host) co_return;
  ReserveCatalogSearchArgs searchArgs{.title = QStringLiteral("تطبیق همین ردیف با کاتالوگ مرکز"),
                                      .label = QStringLiteral("جست\u200cوجوی نام پکیج یا خدمت"),
                                      .empty = QStringLiteral("کاتالوگ مرکز دریافت نشده است؛ فرم را دوباره باز کنید."),
                                      .catalog = *args_.catalog};
  DialogArgs dialog{.maxWidth = 560, .maxHeight = 420};
  const OverlayResult chosen = co_await host->showDialog(new ReserveCatalogSearch(searchArgs), dialog);
  // No result means the search was left without a choice. From here on the code uses only locals
  // and not this widget, so the review may be rebuilt while the search is open; added code must
  // keep to that.
  if (!chosen || !draft || !draft->scopeValid() || !draft->financials()) co_return;
  // Only the very row the search was opened for.
  if (position >= draft->financials()->items.size() || draft->financials()->items[position] != before) co_return;
  // The search has to close with a ReserveCompletionPackage; a value of a type that cannot be
  // converted would come out as a default-constructed package.
  const ReserveCompletionPackage package = chosen->value<ReserveCompletionPackage>();
  // The package is turned into a candidate so that a catalogue pick goes through the same choose
  // call as a radio.
  draft->financials()->items[position].choose(
      ReserveInvoiceCandidate{.id = package.id, .name = package.name, .service = package.serviceName, .catalogUnitPrice = double(package.price)});
  draft->reviewChanged();
}

QCoro::Task<void> ReserveInvoiceReview::apply() {
  QPointer<ReserveInvoiceDraft> draft(args_.draft);
  if (!draft || !draft->financials() || !args_.onApply) co_return;
  // The callback is copied into the coroutine because this widget, and args_ with it, may be
  // destroyed during the wait, and a running callback still needs what it captured.
  const InvoiceApply onApply = args_.onApply;
  // The analysis is passed by value, so the receiver works on a snapshot and cannot edit the draft
  // through it.
  const bool taken = co_await onApply(*draft->financials());
  // The draft is marked only when the form took the rows and the draft still exists; a refusal
  // leaves its state as it was.
  if (taken && draft) draft->markApplied();
}

// --- Editors -----------------------------------------------------------------------------------

ReserveInvoiceEditor::ReserveInvoiceEditor(QString title, Fields fields, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("reserveInvoiceEditor"));
  setMaximumWidth(kEditorWidth);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::xl, AppSpacing::xl, AppSpacing::xl, AppSpacing::xl);
  column->setSpacing(AppSpacing::md);
  column->addWidget(new AppText(std::move(title), AppTextStyles::size16.c(AppColors::textPrimary), 1, this));
  column->addWidget(invoiceLine(QStringLiteral("مبالغ به توماناند. خالی یعنی نامشخص؛ صفر یعنی مبلغ صفر."), AppColors::textMuted, this));
  // Eight fields do not fit every window: they scroll, the buttons stay.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("invoiceEditorFields"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent; setWidget below hands it to the scroll area, which then owns it with
  // all the fields.
  auto* inner = new QWidget;
  auto* fieldColumn = new QVBoxLayout(inner);
  fieldColumn->setContentsMargins(0, 0, 0, 0);
  fieldColumn->setSpacing(AppSpacing::md);
  for (const auto& [key, entry] : fields) {
    AppTextFieldArgs args;
    args.label = entry.first;
    // The key "name" marks the one free-text field. Any other key is treated as a number here and
    // in check, so a new text field would need handling in both places.
    if (key != QLatin1String("name")) {
      args.keyboardType = AppKeyboardType::numberWithOptions;
      args.inputFormatters.push_back(std::make_shared<LatinDecimalFormatter>());
    }
    auto* field = new AppTextField(args, inner);
    field->setObjectName(QStringLiteral("invoiceEditor_") + key);
    field->setText(entry.second);
    fieldColumn->addWidget(field);
    // The map sorts its keys alphabetically, so the order on screen is kept separately. Without it
    // the check could report a lower field before a higher one.
    order_.append(key);
    editors_.insert(key, field);
  }
  // The message sits under the fields inside the scrolled part and stays hidden until a save
  // fails.
  error_ = new AppHint(QString(), AppHintTone::error, inner);
  error_->setObjectName(QStringLiteral("invoiceEditorError"));
  error_->hide();
  fieldColumn->addWidget(error_);
  fieldColumn->addStretch(1);
  scroll->setWidget(inner);
  column->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout;
  auto* cancel = new AppButton(QStringLiteral("انصراف"), AppButtonVariant::tertiary, AppButtonSize::medium, this);
  cancel->setObjectName(QStringLiteral("invoiceEditorCancel"));
  auto* save = new AppButton(QStringLiteral("ثبت تغییرات پیش\u200cنویس"), AppButtonVariant::primary, AppButtonSize::medium, this);
  save->setObjectName(QStringLiteral("invoiceEditorSave"));
  // Cancelling passes no map along, so the waiting invoiceEdit has no texts to return and the
  // draft is left alone.
  connect(cancel, &AppButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  connect(save, &AppButton::pressed, this, &ReserveInvoiceEditor::save);
  buttons->addStretch(1);
  buttons->addWidget(cancel);
  buttons->addWidget(save);
  column->addLayout(buttons);
}

std::optional<QString> ReserveInvoiceEditor::check(const QMap<QString, QString>& texts, const QStringList& order) {
  for (const QString& key : order) {
    // A key missing from the texts reads as empty: the name then fails, while a number counts as
    // unknown and passes.
    const QString text = texts.value(key);
    if (key == QLatin1String("name")) {
      if (text.trimmed().isEmpty()) return QStringLiteral("نام ردیف را وارد کنید.");
      continue;
    }
    std::optional<double> value;
    try {
      // The parser throws on bad input; the exception is turned into the message shown under the
      // fields, so it never leaves this check.
      value = invoiceNumber(text);
    } catch (const StateError& error) {
      return error.message();
    }
    // The limits apply to typed values only. A percentage of 100 passes and 120 fails; a quantity
    // of 0 fails, but a blank one is allowed as unknown.
    if (key == QLatin1String("taxPercent") && value && *value > 100) return kBadRange;
    if (key == QLatin1String("quantity") && value && *value <= 0) return kBadRange;
  }
  return std::nullopt;
}

void ReserveInvoiceEditor::save() {
  QMap<QString, QString> texts;
  for (const QString& key : order_) texts.insert(key, editors_.value(key)->text());
  // On failure the dialog stays open with everything typed still in place.
  if (const std::optional<QString> failure = check(texts, order_)) {
    error_->setText(*failure);
    error_->show();
    return;
  }
  QVariantMap result;
  // The raw texts are handed over, not the parsed numbers; the caller parses them again through
  // invoiceTyped.
  for (auto it = texts.cbegin(); it != texts.cend(); ++it) result.insert(it.key(), it.value());
  OverlayHost::close(this, result);
}

namespace {

// Opens the editor and answers the texts it closed with, or none.
QCoro::Task<std::optional<QVariantMap>> invoiceEdit(QWidget* context, QString title, ReserveInvoiceEditor::Fields fields) {
  auto* host = OverlayHost::of(context);
  // With no overlay host the edit ends as if it had been cancelled.
  if (!host) co_return std::nullopt;
  DialogArgs dialog{.maxWidth = kEditorWidth + 2 * AppSpacing::xl, .maxHeight = 680};
  const OverlayResult result = co_await host->showDialog(new ReserveInvoiceEditor(std::move(title), std::move(fields)), dialog);
  if (!result) co_return std::nullopt;
  co_return result->toMap();
}

// Texts from the editor have passed check, so parsing them again does not throw. The key must be
// spelled as in the Fields list: an unknown one reads as blank and would silently clear the
// amount.
std::optional<double> invoiceTyped(const QVariantMap& texts, const char* key) { return invoiceNumber(texts.value(QLatin1String(key)).toString()); }

}  // namespace

QCoro::Task<void> editInvoiceRow(QWidget* context, ReserveInvoiceDraft* draftPointer, int position, bool add) {
  QPointer<ReserveInvoiceDraft> draft(draftPointer);
  if (!draft || !draft->financials()) co_return;
  // The copy serves two purposes: it fills the fields and is later compared with the draft to
  // detect changes made during the dialog.
  const std::optional<ReserveInvoiceAnalysis> before = draft->financials();
  ReserveInvoiceSuggestion row;
  if (add) {
    // The new row takes the next index, counted from zero: with three rows present it gets 3 and
    // its card is numbered 4.
    row.index = int(before->items.size());
    row.quantity = 1;
    row.matchSource = QStringLiteral("legacy");
  } else {
    if (position < 0 || position >= before->items.size()) co_return;
    // Starting from a copy of the row keeps what the editor does not show, such as its package,
    // candidates and acceptance.
    row = before->items[position];
  }
  // These keys must match the ones read back below. The numbers are filled in with at most eight
  // decimals, so saving an untouched field stores the value in that form.
  const ReserveInvoiceEditor::Fields fields{
      {QStringLiteral("name"), {QStringLiteral("نام چاپ\u200cشده روی فاکتور"), row.name}},
      {QStringLiteral("quantity"), {QStringLiteral("تعداد"), invoiceFieldText(row.quantity)}},
      {QStringLiteral("unitPrice"), {QStringLiteral("قیمت هر واحد (تومان)"), invoiceFieldText(row.unitPrice)}},
      {QStringLiteral("netAmount"), {QStringLiteral("مبلغ ردیف پیش از مالیات (تومان)"), invoiceFieldText(row.netAmount)}},
      {QStringLiteral("taxAmount"), {QStringLiteral("مالیات همین ردیف (تومان)"), invoiceFieldText(row.taxAmount)}},
      {QStringLiteral("taxPercent"), {QStringLiteral("درصد مالیات همین ردیف"), invoiceFieldText(row.taxPercent)}},
      {QStringLiteral("discountAmount"), {QStringLiteral("تخفیف همین ردیف (تومان)"), invoiceFieldText(row.discountAmount)}},
      {QStringLiteral("totalAmount"), {QStringLiteral("مبلغ نهایی همین ردیف (تومان)"), invoiceFieldText(row.totalAmount)}}};
  const std::optional<QVariantMap> texts = co_await invoiceEdit(context, QStringLiteral("ویرایش ردیف فاکتور"), fields);
  // Both cancelling and a draft changed in the meantime end here with nothing written. The context
  // widget is not used after the wait, so it may be gone by now.
  if (!texts || !invoiceEditStillValid(draft, before)) co_return;
  row.name = texts->value(QStringLiteral("name")).toString().trimmed();
  // A field left blank becomes unknown, which also clears an amount that was there before.
  row.quantity = invoiceTyped(*texts, "quantity");
  row.unitPrice = invoiceTyped(*texts, "unitPrice");
  row.netAmount = invoiceTyped(*texts, "netAmount");
  row.taxAmount = invoiceTyped(*texts, "taxAmount");
  row.taxPercent = invoiceTyped(*texts, "taxPercent");
  row.discountAmount = invoiceTyped(*texts, "discountAmount");
  row.totalAmount = invoiceTyped(*texts, "totalAmount");
  // The row is written back whole, in one step. The position needs no new range check, because the
  // validity test has shown the list to be unchanged.
  if (add)
    draft->financials()->items.append(row);
  else
    draft->financials()->items[position] = row;
  draft->reviewChanged();
}

QCoro::Task<void> editInvoiceTotals(QWidget* context, ReserveInvoiceDraft* draftPointer) {
  QPointer<ReserveInvoiceDraft> draft(draftPointer);
  if (!draft || !draft->financials()) co_return;
  const std::optional<ReserveInvoiceAnalysis> before = draft->financials();
  const ReserveInvoiceEditor::Fields fields{
      {QStringLiteral("subtotal"), {QStringLiteral("جمع پیش از مالیات (تومان)"), invoiceFieldText(before->subtotal)}},
      {QStringLiteral("taxAmount"), {QStringLiteral("مالیات کل فاکتور (تومان)"), invoiceFieldText(before->taxAmount)}},
      {QStringLiteral("taxPercent"), {QStringLiteral("درصد مالیات کل"), invoiceFieldText(before->taxPercent)}},
      {QStringLiteral("discountAmount"), {QStringLiteral("تخفیف کل (تومان)"), invoiceFieldText(before->discountAmount)}},
      {QStringLiteral("finalAmount"), {QStringLiteral("مبلغ نهایی فاکتور (تومان)"), invoiceFieldText(before->finalAmount)}}};
  const std::optional<QVariantMap> texts = co_await invoiceEdit(context, QStringLiteral("مبالغ چاپ\u200cشدهٔ فاکتور"), fields);
  if (!texts || !invoiceEditStillValid(draft, before)) co_return;
  // Taken only after the wait, since a reference obtained earlier could have been left dangling by
  // a replaced analysis.
  ReserveInvoiceAnalysis& analysis = *draft->financials();
  // The totals are stored as typed. They are not derived from the rows or checked against them
  // here, and the items and warnings are left as they are.
  analysis.subtotal = invoiceTyped(*texts, "subtotal");
  analysis.taxAmount = invoiceTyped(*texts, "taxAmount");
  analysis.taxPercent = invoiceTyped(*texts, "taxPercent");
  analysis.discountAmount = invoiceTyped(*texts, "discountAmount");
  analysis.finalAmount = invoiceTyped(*texts, "finalAmount");
  draft->reviewChanged();
}

}  // namespace brivel
