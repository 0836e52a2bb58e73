/*
 * Draws the invoice section from the state of a draft object, rebuilding the whole content at each
 * refresh(). Buttons start coroutines: run() wraps the draft's longer actions, clearing the old
 * error before and showing a new one after, while load() and pick() keep their own activity flags.
 * Draft changes and countdown ticks also end in refresh(), so widgets hold no state that must
 * survive. Panel and draft can both vanish during a wait, so coroutines hold them by QPointer and
 * test them before further use.
 */
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QHBoxLayout>
#include <QPainter>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <exception>
#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/api_failure.h"
#include "app/core/platform/clock.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/reserves/data/reserve_invoice_draft.h"
#include "app/core/reserves/presentation/completion/completion_section.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/state_error.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

constexpr int kImagePreviewHeight = 180;
constexpr int kSheetPreviewHeight = 100;

// The picture fitted inside the box, or the text saying it cannot be shown.
class InvoicePreviewBox : public QWidget {
 public:
  // A null image, as QImage::fromData() returns for bytes it cannot decode, gets a text label
  // instead. The fixed height is the same in both cases, so the section does not jump.
  InvoicePreviewBox(const QImage& image, QWidget* parent) : QWidget(parent), image_(image) {
    setObjectName(QStringLiteral("invoicePreview"));
    setFixedHeight(kImagePreviewHeight);
    if (image_.isNull()) {
      auto* layout = new QVBoxLayout(this);
      auto* text = new AppText(QStringLiteral("پیش\u200cنمایش تصویر در دسترس نیست."), AppTextStyles::size12.c(AppColors::textSecondary), 1, this);
      text->setObjectName(QStringLiteral("invoicePreviewMissing"));
      text->setAlignment(Qt::AlignCenter);
      layout->addWidget(text, 0, Qt::AlignCenter);
    }
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setPen(QPen(QColor(AppColors::border), 1));
    p.setBrush(QColor(AppColors::surfaceAlt));
    // The half pixel inset centres the 1 px pen on whole pixels, which keeps the border sharp and
    // inside the widget.
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
    if (image_.isNull()) return;
    // Fits the picture into the box less 4 px on each side, keeping its proportions; a small
    // picture is enlarged too. In a 400x180 box the room is 392x172, so a 1000x500 picture becomes
    // 344x172 and is drawn at x = (400 - 344) / 2 = 28 and y = 4.
    const QSize fitted = image_.size().scaled(rect().adjusted(4, 4, -4, -4).size(), Qt::KeepAspectRatio);
    p.drawImage(QRect((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(), fitted.height()), image_);
  }

 private:
  QImage image_;
};

// The enabled state is set once, at creation. A later change of state reaches the button only
// through refresh(), which builds a new one.
AppButton* invoicePanelTextButton(const QString& label, const QString& name, bool enabled, QWidget* parent) {
  auto* button = new AppButton(label, AppButtonVariant::tertiary, AppButtonSize::small, parent);
  button->setObjectName(name);
  button->setEnabled(enabled);
  return button;
}

AppButton* invoicePanelWideButton(const QString& label, const QString& name, AppButtonVariant variant, bool enabled, QWidget* parent) {
  auto* button = new AppButton(label, variant, AppButtonSize::medium, parent);
  button->setObjectName(name);
  button->setExpand(true);
  button->setEnabled(enabled);
  return button;
}

}  // namespace

// draft_ is initialised from args_ after the move, so args_ has to stay declared before draft_ in
// the class. The draft may be null; the panel then shows an empty section.
ReserveInvoicePanel::ReserveInvoicePanel(ReserveInvoicePanelArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), draft_(args_.draft) {
  setObjectName(QStringLiteral("reserveInvoicePanel"));
  // The review receives this pointer on every refresh, so an absent catalog is replaced by an
  // empty list rather than passed on as null.
  if (!args_.catalog) args_.catalog = std::make_shared<QList<ReserveCompletionPackage>>();
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  section_ = args_.readOnly
                 ? new CompletionSection(QStringLiteral("فاکتور ثبت\u200cشده"), QStringLiteral("فایل خصوصی و اطلاعات مالی بازبینی\u200cشدهٔ همین رزرو"),
                                         AppIcon::document, nullptr, this)
                 : new CompletionSection(QStringLiteral("فاکتور خدمت"),
                                         QStringLiteral("اختیاری؛ مبلغ چاپ\u200cشدهٔ فاکتور با تعرفهٔ پکیج و دریافتی از مشتری متفاوت است."),
                                         AppIcon::document, nullptr, this);
  outer->addWidget(section_);
  // Connected before load() starts, so that changes the draft reports while its metadata is being
  // read already redraw the panel.
  if (draft_) connect(draft_, &ReserveInvoiceDraft::changed, this, &ReserveInvoicePanel::onDraftChanged);
  refresh();
  // The returned task is dropped and the coroutine goes on by itself. Nobody awaits it, so load()
  // has to catch its own exceptions and turn them into the error text.
  load();
}

ReserveInvoicePanel::~ReserveInvoicePanel() {
  if (timer_) timer_->stop();
  if (draft_) {
    // Cut before the cancel: a changed signal during teardown would otherwise run
    // onDraftChanged(), which builds new widgets and calls back into the parent form.
    disconnect(draft_, nullptr, this, nullptr);
    // Closing the form abandons a running analysis.
    draft_->cancelAnalysis();
  }
}

void ReserveInvoicePanel::setBusy(bool busy) {
  // Every refresh() rebuilds all widgets, so an unchanged value returns early.
  if (busy == busy_) return;
  busy_ = busy;
  refresh();
}

void ReserveInvoicePanel::setRemovedPackageIds(QSet<qint64> ids) {
  if (ids == removedPackageIds_) return;
  removedPackageIds_ = std::move(ids);
  refresh();
}

// A running analysis is deliberately not part of this test: the analyse button and the review
// check analyzing() themselves, while picking a file and manual entry stay available unless the
// parent sets busy.
bool ReserveInvoicePanel::isBlocked() const { return busy_ || picking_ || (draft_ && draft_->saving()); }

// Computed from the clock at each call, not counted down, so a late or missed tick cannot make it
// drift. The division drops the fraction: 4900 ms left gives 4, and a moment 1500 ms in the past
// gives -1. Without a retry time it is 0.
int ReserveInvoicePanel::countdown() const {
  if (!draft_ || !draft_->retryAfter()) return 0;
  const Clock& clock = args_.clock ? *args_.clock : Clock::system();
  return int(clock.now().msecsTo(*draft_->retryAfter()) / 1000);
}

bool ReserveInvoicePanel::countdownRunning() const { return timer_ && timer_->isActive(); }

QCoro::Task<void> ReserveInvoicePanel::load() {
  QPointer<ReserveInvoicePanel> self(this);
  QPointer<ReserveInvoiceDraft> draft = draft_;
  std::exception_ptr failure;
  if (draft) {
    try {
      co_await draft->loadMetadata();
    } catch (...) {
      failure = std::current_exception();
    }
  }
  // The panel may have been closed during the wait; no member may be touched before this test.
  if (!self) co_return;
  if (failure) error_ = errorText(failure);
  // Cleared after a failure as well, or the progress bar would run on beside the error.
  loading_ = false;
  refresh();
}

// The panel redraws before the parent is told. If the callback answers with setBusy(), that leads
// to one more refresh() at most and not back here.
void ReserveInvoicePanel::onDraftChanged() {
  refresh();
  if (args_.onBusyChanged && draft_) args_.onBusyChanged(draft_->analyzing() || draft_->saving());
}

// Runs one draft action with the shared error handling. The action is taken by value so that the
// closure lives in this coroutine's frame: the action's own coroutine reads its captures through
// that closure until it ends. While the panel is blocked the call does nothing, without an error.
QCoro::Task<void> ReserveInvoicePanel::run(std::function<QCoro::Task<void>()> action) {
  if (isBlocked()) co_return;
  QPointer<ReserveInvoicePanel> self(this);
  error_.reset();
  // Removes the previous error from the screen before the wait begins.
  refresh();
  std::exception_ptr failure;
  try {
    co_await action();
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) error_ = errorText(failure, kRunFallback);
  refresh();
  // Looked at after success and failure alike, since an action that threw may still have left a
  // retry time on the draft.
  if (draft_ && draft_->retryAfter()) startCountdown();
  // Set by the analyse button's action when financials are present. The exchange clears it, so the
  // next action, such as viewing the stored file, does not scroll again.
  if (std::exchange(revealReview_, false)) {
    // The review lands below the button, often below the fold: the user is shown that it came.
    QTimer::singleShot(0, this, [self] {
      if (!self) return;
      QWidget* review = self->findChild<QWidget*>(QStringLiteral("reserveInvoiceReview"));
      if (!review) return;
      // Climbs to the nearest enclosing scroll area, which belongs to whatever holds the panel;
      // without one nothing is scrolled.
      for (QWidget* w = review->parentWidget(); w; w = w->parentWidget())
        if (auto* scroll = qobject_cast<QScrollArea*>(w)) {
          scroll->ensureWidgetVisible(review, 0, AppSpacing::lg);
          return;
        }
    });
  }
}

// Creates the timer on first use and reuses it later, so timeout is connected only once. Stopping
// first restarts the one second interval when a new retry time arrives.
void ReserveInvoicePanel::startCountdown() {
  if (timer_) timer_->stop();
  TimerSource& timers = args_.timers ? *args_.timers : TimerSource::system();
  if (!timer_) {
    timer_ = timers.createTimer(this);
    connect(timer_, &Timer::timeout, this, [this] {
      // The refresh after the stop is needed too: it removes the waiting text and enables the
      // analyse button again.
      if (!draft_ || !draft_->retryAfter() || countdown() <= 0) timer_->stop();
      refresh();
    });
  }
  timer_->startRepeating(std::chrono::seconds(1));
}

QCoro::Task<void> ReserveInvoicePanel::pick() {
  if (isBlocked()) co_return;
  QPointer<ReserveInvoicePanel> self(this);
  // Set before the chooser opens, so isBlocked() refuses a second pick and the controls are drawn
  // disabled meanwhile.
  picking_ = true;
  refresh();
  std::exception_ptr failure;
  try {
    FileChooser& chooser = args_.chooser ? *args_.chooser : FileChooser::instance();
    FileTypeGroup group{QStringLiteral("تصویر یا اکسل فاکتور"),
                        {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("webp"), QStringLiteral("xlsx")},
                        {}};
    const QStringList chosen = co_await chooser.openFiles(this, group, false);
    // self is tested before draft_, which is a member of a panel that may be gone by now. An empty
    // list means nothing was chosen: the draft and any earlier error stay as they are.
    if (self && !chosen.isEmpty() && draft_) {
      const QFileInfo info(chosen.first());
      // Measured before anything is read: a large file is refused without loading it.
      if (info.size() > ReserveCompletionRepository::kMaxInvoiceBytes) throw StateError(kTooLarge);
      QFile file(info.filePath());
      if (!file.open(QIODevice::ReadOnly)) throw StateError(QStringLiteral("فایل انتخاب\u200cشده خوانده نشد."));
      // Reads at most one byte beyond the limit. A file that grew after the size check is thus
      // never loaded whole, yet the byte count still shows that it is too large.
      const QByteArray bytes = file.read(ReserveCompletionRepository::kMaxInvoiceBytes + 1);
      draft_->selectFile(bytes, info.fileName());
      error_.reset();
    }
  } catch (...) {
    failure = std::current_exception();
  }
  if (!self) co_return;
  if (failure) error_ = errorText(failure);
  // Reached after an error too, because the exception was stored instead of leaving the coroutine.
  // If the flag stayed set, the panel would remain blocked.
  picking_ = false;
  refresh();
}

QCoro::Task<void> ReserveInvoicePanel::removeStored() {
  QPointer<ReserveInvoicePanel> self(this);
  const ConfirmArgs ask{.title = QStringLiteral("حذف پیوست فاکتور"),
                        .message = QStringLiteral("پیوست و تأیید مالی آن از این رزرو حذف می\u200cشود. پکیج\u200cهای رزرو تغییری نمی\u200cکنند."),
                        .confirmLabel = QStringLiteral("حذف پیوست")};
  const bool confirmed = co_await confirmAppAction(this, ask);
  // The order matters: draft_ may be read only once self is known to be alive after the dialog.
  if (!confirmed || !self || !draft_) co_return;
  QPointer<ReserveInvoiceDraft> draft = draft_;
  // The draft checks the scope before the DELETE and after its answer, and settles a lost answer
  // by reading the metadata before the attachment counts as kept or deleted.
  // Named: g++ 12 destroys a closure made inside the co_await expression twice.
  const std::function<QCoro::Task<void>()> remove = [draft]() -> QCoro::Task<void> {
    if (draft) co_await draft->deleteStored();
  };
  // run() checks isBlocked() again, as the state may have changed while the dialog was open.
  co_await run(remove);
}

// Decodes the picture once per file, not at every refresh, which during a countdown comes each
// second. Requires a live draft_.
const QImage& ReserveInvoicePanel::preview() {
  const std::optional<QByteArray>& bytes = draft_->bytes();
  if (!bytes) {
    previewBytes_.clear();
    preview_ = QImage();
  } else if (bytes->constData() != previewBytes_.constData() || bytes->size() != previewBytes_.size()) {
    previewBytes_ = *bytes;
    preview_ = QImage::fromData(previewBytes_);
  }
  return preview_;
}

QWidget* ReserveInvoicePanel::fileArea(QWidget* parent) {
  auto* area = new QWidget(parent);
  area->setObjectName(QStringLiteral("invoiceFileArea"));
  auto* column = new QVBoxLayout(area);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  // Loaded bytes win over the stored attachment, so a newly chosen file is shown even when one is
  // stored. With neither, the text saying there is no invoice waits until loading has ended,
  // because before that a stored one may still turn up.
  const bool hasBytes = draft_->bytes().has_value();
  if (!hasBytes && draft_->hasStored()) {
    const QString name = draft_->metadata() ? draft_->metadata()->value(QStringLiteral("fileName")).toString() : QString();
    auto* line = new AppText(QStringLiteral("پیوست: ") + (name.isEmpty() ? QStringLiteral("فاکتور رزرو") : name),
                             AppTextStyles::size13.c(AppColors::textPrimary), 1, area);
    line->setObjectName(QStringLiteral("invoiceStoredName"));
    column->addWidget(line);
    auto* view = invoicePanelWideButton(QStringLiteral("نمایش فایل خصوصی فاکتور"), QStringLiteral("invoiceViewStored"),
                                        AppButtonVariant::secondary, !isBlocked() && !draft_->stale(), area);
    QPointer<ReserveInvoiceDraft> draft = draft_;
    connect(view, &AppButton::pressed, this, [this, draft] {
      run([draft]() -> QCoro::Task<void> {
        if (draft) co_await draft->loadStoredFile();
      });
    });
    column->addWidget(view);
  } else if (!hasBytes && !loading_) {
    auto* none = new AppText(args_.readOnly ? QStringLiteral("فاکتوری ثبت نشده است.") : QStringLiteral("تصویر خوانا یا فایل اکسل اصلی را انتخاب کنید."),
                             AppTextStyles::size13.c(AppColors::textSecondary), 0, area);
    none->setObjectName(QStringLiteral("invoiceNone"));
    column->addWidget(none);
  } else if (hasBytes) {
    // Decided by the file name alone, in any letter case, so "A.XLSX" gets the sheet box and is
    // never decoded as a picture.
    if (draft_->fileName().endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
      auto* sheet = new QWidget(area);
      sheet->setObjectName(QStringLiteral("invoiceSheetPreview"));
      sheet->setFixedHeight(kSheetPreviewHeight);
      auto* row = new QHBoxLayout(sheet);
      row->addWidget(new AppIconBox(AppIcon::document, 48, AppColors::success, {}, sheet));
      row->addWidget(new AppText(QStringLiteral("فایل اکسل اصلی برای تحلیل و پیوست آماده است."),
                                 AppTextStyles::size13.c(AppColors::textPrimary), 2, sheet), 1);
      column->addWidget(sheet);
    } else {
      column->addWidget(new InvoicePreviewBox(preview(), area));
    }
    auto* name = new AppText(draft_->fileName(), AppTextStyles::size13.c(AppColors::textPrimary), 1, area);
    name->setObjectName(QStringLiteral("invoiceFileName"));
    column->addWidget(name);
    // A chosen file and a stored one that was loaded for viewing look the same above; this caption
    // tells them apart.
    column->addWidget(new AppText(draft_->fileIsNew() ? QStringLiteral("فایل انتخاب\u200cشده؛ هنوز پیوست نشده") : QStringLiteral("پیوست ذخیره\u200cشده"),
                                  AppTextStyles::size11.c(AppColors::textSecondary), 1, area));
  }
  return area;
}

QWidget* ReserveInvoicePanel::editingControls(QWidget* parent) {
  auto* controls = new QWidget(parent);
  controls->setObjectName(QStringLiteral("invoiceControls"));
  auto* column = new QVBoxLayout(controls);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::sm);
  const bool blocked = isBlocked();
  const bool hasBytes = draft_->bytes().has_value();
  QPointer<ReserveInvoiceDraft> draft = draft_;

  column->addWidget(new AppText(QStringLiteral("JPEG، PNG، WebP یا XLSX · حداکثر ۸ مگابایت"), AppTextStyles::size11.c(AppColors::textMuted), 1, controls));
  auto* choose = invoicePanelWideButton(hasBytes || draft_->hasStored() ? QStringLiteral("انتخاب فایل دیگر") : QStringLiteral("انتخاب فایل فاکتور"),
                                        QStringLiteral("invoicePick"), AppButtonVariant::secondary, !blocked, controls);
  choose->setLoading(picking_);
  connect(choose, &AppButton::pressed, this, [this] { pick(); });
  column->addWidget(choose);

  // Keeping or dropping concerns only a file that is not attached yet; a stored one has its own
  // delete button below.
  if (draft_->fileIsNew()) {
    auto* keep = new AppSwitchTile(QStringLiteral("ذخیرهٔ فایل همراه تکمیل رزرو"), draft_->keepFile(),
                                   QStringLiteral("با ثبت نهایی، اصل فایل پیوست و اطلاعات مالی تأیید می\u200cشود."),
                                   QStringLiteral("فقط پیش\u200cنمایش؛ فایل و اطلاعات مالی آن ذخیره نمی\u200cشوند."), {}, controls);
    keep->setObjectName(QStringLiteral("invoiceKeepFile"));
    keep->setEnabled(!blocked);
    connect(keep, &AppSwitchTile::changed, this, [draft](bool on) {
      if (draft) draft->setKeepFile(on);
    });
    column->addWidget(keep);
    auto* drop = invoicePanelTextButton(QStringLiteral("برداشتن فایل انتخاب\u200cشده"), QStringLiteral("invoiceClearFile"), !blocked, controls);
    connect(drop, &AppButton::pressed, this, [draft] {
      if (draft) draft->clearSelectedFile();
    });
    column->addWidget(drop, 0, Qt::AlignLeading);
  }
  if (draft_->hasStored()) {
    auto* remove = invoicePanelTextButton(QStringLiteral("حذف فاکتور ثبت\u200cشده"), QStringLiteral("invoiceDeleteStored"), !blocked, controls);
    connect(remove, &AppButton::pressed, this, [this] { removeStored(); });
    column->addWidget(remove, 0, Qt::AlignTrailing);
  }
  if (hasBytes || draft_->reference()) {
    column->addWidget(new AppText(QStringLiteral("واحد اعداد روی اصل فاکتور"), AppTextStyles::size12.c(AppColors::textSecondary), 1, controls));
    auto* chips = new QHBoxLayout;
    chips->setSpacing(AppSpacing::sm);
    for (const auto& [code, label] : {std::pair{QStringLiteral("IRT"), QStringLiteral("تومان")}, std::pair{QStringLiteral("IRR"), QStringLiteral("ریال")}}) {
      auto* chip = new AppChoiceChip(label, draft_->currency() == code, AppColors::brand, {}, controls);
      chip->setObjectName(QStringLiteral("invoiceCurrency_") + code);
      chip->setEnabled(!blocked);
      // The init-capture copies the code, since the binding refers to a pair that does not outlive
      // the loop.
      connect(chip, &AppChoiceChip::tapped, this, [draft, code = code] {
        if (draft) draft->selectCurrency(code);
      });
      chips->addWidget(chip);
    }
    chips->addStretch(1);
    column->addLayout(chips);
    // Read once, so the button and the waiting text below agree even if a second passes between
    // them.
    const int left = countdown();
    auto* analyse = invoicePanelWideButton(QStringLiteral("تحلیل فاکتور و پیشنهاد خدمات"), QStringLiteral("invoiceAnalyze"),
                                           AppButtonVariant::primary, !blocked && !draft_->analyzing() && left <= 0, controls);
    analyse->setLoading(draft_->analyzing());
    connect(analyse, &AppButton::pressed, this, [this, draft] {
      QPointer<ReserveInvoicePanel> self(this);
      run([draft, self]() -> QCoro::Task<void> {
        if (draft) co_await draft->analyze();
        // Set before run() resumes, whose refresh() then draws the review and scrolls to it. A
        // failed analysis throws past this line.
        if (self && draft && draft->financials()) self->revealReview_ = true;
      });
    });
    column->addWidget(analyse);
    if (draft_->analyzing()) {
      // The one control that stays usable while the form is busy.
      auto* cancel = invoicePanelTextButton(QStringLiteral("لغو تحلیل"), QStringLiteral("invoiceCancelAnalysis"), true, controls);
      connect(cancel, &AppButton::pressed, this, [draft] {
        if (!draft) return;
        draft->cancelAnalysis();
        Q_EMIT draft->changed();  // the draft does not tell by itself
      });
      column->addWidget(cancel, 0, Qt::AlignLeading);
    }
    if (left > 0) {
      auto* wait = new AppText(QStringLiteral("تحلیل دوباره پس از ") + toPersianDigits(QString::number(left)) +
                                   QStringLiteral(" ثانیه؛ ورود و تطبیق دستی در دسترس است."),
                               AppTextStyles::size12.c(AppColors::warning), 0, controls);
      wait->setObjectName(QStringLiteral("invoiceCountdown"));
      column->addWidget(wait);
    }
  }
  auto* manual = invoicePanelTextButton(QStringLiteral("ورود دستی اطلاعات فاکتور"), QStringLiteral("invoiceManual"), !blocked, controls);
  manual->setIcon(AppIcon::edit);
  connect(manual, &AppButton::pressed, this, [this, draft] {
    // Checked again at the press, because the button shows the state of the last refresh.
    if (!draft || isBlocked()) return;
    try {
      // startManual() is called directly, outside run(), so its exception is handled here. The
      // totals editor opens only when it succeeded.
      draft->startManual();
    } catch (...) {
      error_ = errorText(std::current_exception());
      refresh();
      return;
    }
    editInvoiceTotals(this, draft);
  });
  column->addWidget(manual, 0, Qt::AlignLeading);
  return controls;
}

void ReserveInvoicePanel::refresh() {
  // The old content may be running the handler that caused this refresh: it goes later.
  if (content_) {
    content_->hide();
    content_->deleteLater();
  }
  auto* content = new QWidget(section_);
  content_ = content;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  section_->body()->addWidget(content);
  // fileArea(), editingControls() and preview() use draft_ without a test and rely on this return.
  if (!draft_) return;

  if (loading_) {
    auto* bar = new QProgressBar(content);
    bar->setObjectName(QStringLiteral("invoiceLoading"));
    // An empty range turns the bar into a moving busy indicator without a percentage.
    bar->setRange(0, 0);
    bar->setFixedHeight(3);
    bar->setTextVisible(false);
    column->addWidget(bar);
  }
  column->addWidget(fileArea(content));
  if (!args_.readOnly) column->addWidget(editingControls(content));
  if (draft_->stale()) {
    column->addWidget(new AppHint(QStringLiteral("فایل فاکتور تغییر کرده است. پیش\u200cنویس قدیمی با هش جدید تأیید نمی\u200cشود."), AppHintTone::warning, content));
    auto* reload = invoicePanelTextButton(QStringLiteral("بارگذاری و بازبینی فاکتور فعلی"), QStringLiteral("invoiceReloadStale"), !isBlocked(), content);
    QPointer<ReserveInvoiceDraft> draft = draft_;
    connect(reload, &AppButton::pressed, this, [this, draft] {
      run([draft]() -> QCoro::Task<void> {
        if (!draft) co_return;
        // The old selection is dropped first, then the metadata is read and after it the file, so
        // the review that follows starts from the current attachment.
        draft->clearSelectedFile();
        co_await draft->loadMetadata();
        if (draft) co_await draft->loadStoredFile();
      });
    });
    column->addWidget(reload, 0, Qt::AlignLeading);
  }
  if (draft_->financials()) {
    // Stricter than isBlocked(): the review is also locked during an analysis and while the draft
    // is stale. The review is rebuilt at each refresh, so openDetails_ is lent to it by pointer
    // and lives on in the panel.
    ReserveInvoiceReviewArgs review{.draft = draft_,
                                    .catalog = args_.catalog,
                                    .reserved = args_.reserved,
                                    .readOnly = args_.readOnly,
                                    .locked = isBlocked() || draft_->analyzing() || draft_->stale(),
                                    .removedPackageIds = removedPackageIds_,
                                    .onApply = args_.onApply,
                                    .openDetails = &openDetails_};
    column->addWidget(new ReserveInvoiceReview(review, content));
  }
  if (error_) {
    auto* hint = new AppHint(*error_, AppHintTone::error, content);
    hint->setObjectName(QStringLiteral("invoiceError"));
    column->addWidget(hint);
  }
  if (draft_->hasStored() && !args_.readOnly)
    column->addWidget(new AppText(QStringLiteral("انصراف از فرم، پیوست ذخیره\u200cشده را حذف نمی\u200cکند."), AppTextStyles::size11.c(AppColors::textMuted), 0, content));
}

}  // namespace brivel
