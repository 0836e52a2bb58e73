/*
 * Lists the reserves the signed-in account can reach and runs the completion, details and operator
 * forms on them. A provider is matched by provider id over the kinds in the table, an operator by
 * its clinic. The completion flows await their form and then rebuild the list from the store, so a
 * row shows its new state. The scenes at the end drive the same view without a user: they start a
 * flow, run the event loop until the expected widget exists in the window, and return a text when
 * a needed step fails, or nullopt when the state is reached.
 */
#include "tools/reserve_kit/reserve_kit_completion_section.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QStringList>
#include <QPointer>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/network/dio_client.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/reserves/presentation/completion/provider_reserve_completion.h"
#include "app/core/reserves/presentation/completion/reserve_complete_sheet.h"
#include "app/core/reserves/presentation/completion/reserve_completion_details.h"
#include "app/core/reserves/presentation/completion/reserve_invoice_panel.h"
#include "app/core/reserves/presentation/completion/reserve_package_picker.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/domain/companion_school_reserve.h"
#include "app/features/companion/domain/pansion_reserve_item.h"
#include "app/features/companion/presentation/companion_reserve_completion.h"
#include "backend/dev_backend.h"
#include "tools/reserve_kit/reserve_kit_page.h"

namespace brivel::reservekit {
namespace {

// Ties a reserve kind to its store collection and to the heading over its rows. The title is UTF-8
// and must be read with fromUtf8(), while the collection name is plain Latin-1.
struct KitKind {
  ReserveKind kind;
  const char* collection;
  const char* title;
};
// The order here is the order of the groups in the list. A kind left out would have no rows in
// fill(), and reserve() would give nullopt for it.
constexpr KitKind kKitKinds[] = {{ReserveKind::clinic, "clinic_reserves", "کلینیک"},
                                 {ReserveKind::coach, "coach_reserves", "مربی"},
                                 {ReserveKind::groomer, "groomer_reserves", "آرایشگر"},
                                 {ReserveKind::pansion, "pansion_reserves", "پانسیون"},
                                 {ReserveKind::school, "school_reserves", "مدرسه"}};

// Accepts an id as a JSON number or as text: 42 and "42" both give 42. A null, a missing field or
// text that is not a number gives 0, which fill() takes to mean that there is no provider.
qint64 kitId(const QJsonValue& value) { return value.isDouble() ? qint64(value.toDouble()) : value.toString().toLongLong(); }

// Waits without blocking: the event loop keeps running, so coroutines, timers and replies go on
// while the caller stands here. The condition is tested before the clock, so one that already
// holds returns true at once. On time-out the result is false, and a caller that ignores it simply
// goes on.
bool kitSpin(const std::function<bool()>& done, int limitMs = 10000) {
  QElapsedTimer clock;
  clock.start();
  while (!done()) {
    if (clock.elapsed() > limitMs) return false;
    // The 20 ms cap brings control back to the loop, so the condition and the limit are tested
    // again even while new events keep coming in.
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

// Either sign is enough: the isComplete flag or a doneDate that is set. A date in year 0001 counts
// as not set, so with the flag false "0001-01-01T00:00:00" gives false and "2024-07-02T09:30:00"
// gives true.
bool kitCompleted(const QJsonObject& reserve) {
  const QString done = reserve.value(QStringLiteral("doneDate")).toString();
  return reserve.value(QStringLiteral("isComplete")).toBool() || (!done.isEmpty() && !done.startsWith(QLatin1String("0001")));
}

// Where the kit's actions come from: the seed reserves the signed-in account reaches.
class CompletionKitView : public QWidget {
 public:
  // fill() comes last because it writes into list_, which exists only after the scroll area's
  // holder has its layout.
  explicit CompletionKitView(const ReserveKitContext& context) : context_(context) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    list_ = new QVBoxLayout(holder);
    list_->setContentsMargins(0, 0, 0, 0);
    list_->setSpacing(AppSpacing::sm);
    scroll->setWidget(holder);
    outer->addWidget(scroll);
    fill();
  }

  // The account's provider (or, for an operator, the clinic it works at).
  bool isOperator() const { return account().contains(QStringLiteral("operatorOf")); }

  // Reads the store on each call and keeps no copy. An unknown account name gives an empty object,
  // which then counts as a non-operator with provider id 0, so the list shows its empty text.
  QJsonObject account() const {
    for (const QJsonObject& row : context_.backend.store().all(QStringLiteral("accounts")))
      if (row.value(QStringLiteral("name")).toString() == context_.account) return row;
    return {};
  }

  // A kind outside the table gives nullopt, and complete() then ends without opening a form.
  std::optional<QJsonObject> reserve(ReserveKind kind, qint64 id) const {
    for (const KitKind& k : kKitKinds)
      if (k.kind == kind) return context_.backend.store().byId(QLatin1String(k.collection), id);
    return std::nullopt;
  }

  // Opens the flow of the kind's own entry; afterwards a completed reserve shows its details.
  QCoro::Task<void> complete(ReserveKind kind, qint64 id) {
    // The view can be deleted while the form is open. The guarded pointer turns null in that case
    // and is tested after the awaits, before any member is touched again.
    QPointer<CompletionKitView> self(this);
    const std::optional<QJsonObject> row = reserve(kind, id);
    if (!row) co_return;
    bool done = false;
    // Pansion and school build their own item from the whole row and use their own entry; the
    // other kinds share the provider form, whose arguments are filled field by field below.
    if (kind == ReserveKind::pansion) {
      done = co_await completePansionReserve(this, PansionReserveItem::fromJson(*row));
    } else if (kind == ReserveKind::school) {
      const std::optional<CompanionSchoolReserve> enrolment = CompanionSchoolReserve::fromJson(*row);
      // An enrolment that cannot be read opens no form. done stays false, the list is still
      // rebuilt and no details follow.
      if (enrolment) done = co_await completeSchoolReserve(this, *enrolment);
    } else {
      ProviderReserveCompletionArgs args;
      args.kind = kind;
      args.reserveId = id;
      args.venueId = kitId(row->value(QStringLiteral("venueId")));
      args.basePrice = row->value(QStringLiteral("basePrice")).toDouble();
      args.onlineAmount = row->value(QStringLiteral("onlineAmount")).toDouble();
      // Set only when the field is a JSON number; a null or missing value leaves the mode at its
      // default instead of turning it into 0.
      if (const QJsonValue mode = row->value(QStringLiteral("companionAssistanceTypeId")); mode.isDouble()) args.mode = qint64(mode.toDouble());
      for (const QJsonValue& size : row->value(QStringLiteral("petSizes")).toArray()) args.petSizes.append(size.toString());
      // A missing or empty stay object leaves boarding at its default, so the form is not given a
      // stay of 0 days at price 0.
      if (const QJsonObject stay = row->value(QStringLiteral("stay")).toObject(); !stay.isEmpty())
        args.boarding = ReserveBoardingStay{stay.value(QStringLiteral("base")).toDouble(), stay.value(QStringLiteral("daily")).toDouble(),
                                            stay.value(QStringLiteral("days")).toInt()};
      done = co_await showProviderReserveCompletion(this, std::move(args));
    }
    if (!self) co_return;
    // The list is rebuilt whatever the flow answered; the details open only when it returned true.
    fill();
    if (done) co_await details(kind, id);
  }

  // The operator desk's form: only the money section, completed on the operator's own path.
  QCoro::Task<void> completeAsOperator(qint64 id) {
    QPointer<CompletionKitView> self(this);
    // Taken before the request goes out and later moved into the sheet, so the hold spans the
    // loading time as well as the form. If it is not held, the call ends without a message; if the
    // request fails, it is released with this local.
    ReserveCompletionKeyHold key(ReserveCompletionKeys::keyOf(ReserveKind::clinic, id));
    if (!key.held()) co_return;
    // Shared, because the submit handler stored in the sheet's arguments uses the same repository
    // after this setup is done.
    auto repository = std::make_shared<ReserveCompletionRepository>(DioClient::instance().httpClient());
    QJsonValue reply;
    std::exception_ptr failure;
    try {
      reply = co_await repository->request(QStringLiteral("GET"), QStringLiteral("/api/Operator/ClinicReserve/") + QString::number(id));
    } catch (...) {
      // The error is carried out of the handler so that the check of self comes first: the toast
      // needs a view that still exists.
      failure = std::current_exception();
    }
    if (!self) co_return;
    if (failure) {
      showAppToast(this, errorText(failure), ToastType::error);
      co_return;
    }
    const QJsonObject data = ReserveCompletionRepository::map(reply);
    ReserveCompleteSheetArgs sheet;
    // Both amounts come from the reply to the request above and not from the list row; a missing
    // field reads as 0.
    sheet.onlinePaid = data.value(QStringLiteral("onlineAmount")).toDouble();
    sheet.total = data.value(QStringLiteral("basePrice")).toDouble();
    const QString path = QStringLiteral("/api/Operator/ClinicReserve/Complete?id=") + QString::number(id);
    // A coroutine lambda reads its captures through the closure object, while parameters and
    // locals live in the coroutine's own frame. That is why the repository is copied into a local
    // before the await, whereas input, being a parameter, needs no such copy.
    sheet.onSubmit = [repository, id, path](ReserveCompleteInput input) -> QCoro::Task<void> {
      const std::shared_ptr<ReserveCompletionRepository> held = repository;  // the lambda may go before the answer
      co_await held->complete(ReserveKind::clinic, id, std::move(input), path);
    };
    const std::optional<ReserveCompleteInput> result = co_await showReserveCompleteSheet(this, std::move(sheet), std::move(key));
    if (!self) co_return;
    // An empty result gives no toast, but the list is rebuilt in both cases.
    if (result) showAppToast(this, QStringLiteral("رزرو تکمیل شد."), ToastType::success);
    fill();
  }

  // Needs an overlay host above the view and ends silently without one. The content is built
  // completely before the sheet is shown, and it does not depend on the reserve being completed.
  QCoro::Task<void> details(ReserveKind kind, qint64 id) {
    auto* host = OverlayHost::of(this);
    if (!host) co_return;
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("kitDetailsSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
    column->setSpacing(AppSpacing::md);
    column->addWidget(new AppText(QStringLiteral("رزرو ") + toPersianDigits(QString::number(id)), AppTextStyles::size16.c(AppColors::textPrimary), 1, content));
    // The summary appears only when the row is found and counts as completed. Otherwise the sheet
    // holds just the number and the details block.
    if (const std::optional<QJsonObject> row = reserve(kind, id); row && kitCompleted(*row)) {
      const double finalAmount = row->value(QStringLiteral("finalAmount")).toDouble();
      const double received = row->value(QStringLiteral("receivedAtVenue")).toDouble();
      const double online = row->value(QStringLiteral("onlineAmount")).toDouble();
      const bool notReceived = row->value(QStringLiteral("notReceived")).toBool();
      // The debt counts only when notReceived is set: a final amount of 650000 with 200000 online
      // and 300000 at the venue leaves 150000. If more was paid than the final amount, max() keeps
      // it at 0 and not below.
      column->addWidget(new ReserveCompletionSummary({.finalAmount = finalAmount,
                                                      .receivedAtVenue = received,
                                                      .debtAmount = notReceived ? std::max(0.0, finalAmount - online - received) : 0,
                                                      .debtOpen = notReceived,
                                                      .detail = row->value(QStringLiteral("detail")).toString()},
                                                     content));
    }
    auto* block = new ReserveCompletionDetails(kind, id, {}, content);
    block->setExpanded(true);
    column->addWidget(block);
    column->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("kitDetailsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of content, and with it of the texts and the details block
    // inside.
    scroll->setWidget(content);
    SheetArgs args{.heightFraction = 0.85, .maxWidth = 900};
    co_await host->showSheet(scroll, args);
  }

  // Empties the list and builds it again from the store, so it can be called at any time after the
  // constructor has set list_.
  void fill() {
    while (QLayoutItem* item = list_->takeAt(0)) {
      // takeAt() gives back the layout item but leaves its widget alive, so both must be freed;
      // the closing stretch has no widget. deleteLater() is needed because fill() can run inside a
      // press of a button in one of these rows, as when complete() gets an enrolment it cannot
      // read and never suspends.
      if (QWidget* widget = item->widget()) widget->deleteLater();
      delete item;
    }
    const QJsonObject who = account();
    const qint64 provider = kitId(who.value(QStringLiteral("providerId")));
    // A provider account has no operatorOf object, so the chain ends at 0; the value is compared
    // only for operators.
    const qint64 operatorClinic = kitId(who.value(QStringLiteral("operatorOf")).toObject().value(QStringLiteral("id")));
    int shown = 0;
    for (const KitKind& k : kKitKinds) {
      QList<QJsonObject> rows;
      for (const QJsonObject& row : context_.backend.store().all(QLatin1String(k.collection))) {
        // An operator sees clinic reserves of its own clinic and nothing else; a provider sees its
        // rows of each kind in the table. The test provider > 0 matters because kitId() gives 0
        // for a missing id: without it an account with no provider would match rows with no
        // provider.
        const bool mine = isOperator() ? k.kind == ReserveKind::clinic && kitId(row.value(QStringLiteral("venueId"))) == operatorClinic
                                       : provider > 0 && kitId(row.value(QStringLiteral("providerId"))) == provider;
        if (mine) rows.append(row);
      }
      // A kind without rows gets no heading either.
      if (rows.isEmpty()) continue;
      list_->addWidget(new AppText(QString::fromUtf8(k.title), AppTextStyles::size14.c(AppColors::textSecondary), 1));
      for (const QJsonObject& row : rows) {
        list_->addWidget(reserveRow(k.kind, row));
        ++shown;
      }
    }
    if (shown == 0)
      list_->addWidget(new AppText(QStringLiteral("این حساب رزروی برای تکمیل ندارد."), AppTextStyles::size13.c(AppColors::textSecondary), 1));
    // Takes up the spare height so that a few rows stay together at the top. The next fill()
    // removes it along with the rows.
    list_->addStretch(1);
  }

  QWidget* reserveRow(ReserveKind kind, const QJsonObject& row) {
    const qint64 id = kitId(row.value(QStringLiteral("id")));
    const bool completed = kitCompleted(row);
    auto* content = new QWidget;
    auto* line = new QHBoxLayout(content);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(AppSpacing::md);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(AppSpacing::xxs);
    texts->addWidget(new AppText(row.value(QStringLiteral("reserveCode")).toString() + QStringLiteral(" · رزرو ") + toPersianDigits(QString::number(id)),
                                 AppTextStyles::size13.c(AppColors::textPrimary), 1, content));
    QString facts = QStringLiteral("مبلغ پایه ") + formatAmount(row.value(QStringLiteral("basePrice")).toDouble()) + QStringLiteral(" · آنلاین ") +
                    formatAmount(row.value(QStringLiteral("onlineAmount")).toDouble());
    if (completed) facts += QStringLiteral(" · تکمیل\u200cشده");
    // Compares with an explicit JSON false, so a row without the field gets no mark; toBool()
    // would read the missing field as false and mark it. The mark is only text, and the buttons
    // below are built the same way.
    if (row.value(QStringLiteral("canComplete")) == QJsonValue(false)) facts += QStringLiteral(" · آمادهٔ تکمیل نیست");
    texts->addWidget(new AppText(facts, AppTextStyles::size11.c(completed ? AppColors::success : AppColors::textSecondary), 1, content));
    line->addLayout(texts, 1);
    // Ends the object name of each button in the row, so the names differ by kind and id: those of
    // reserve 42 end in _42.
    const QString key = reserveKindName(kind) + QLatin1Char('_') + QString::number(id);
    // fill() lists only clinic rows for an operator, which fits completeAsOperator(), where the
    // kind is fixed to clinic.
    if (isOperator()) {
      auto* open = new AppButton(QStringLiteral("فرم اپراتور"), AppButtonVariant::primary, AppButtonSize::small, content);
      open->setObjectName(QStringLiteral("kitOperator_") + key);
      // A QCoro task starts at once and runs on after the returned object is dropped, so nothing
      // needs to hold it here. The id is captured by value because row is a reference that ends
      // with the rebuild.
      connect(open, &AppButton::pressed, this, [this, id] { completeAsOperator(id); });
      line->addWidget(open);
    } else {
      auto* open = new AppButton(QStringLiteral("تکمیل"), AppButtonVariant::primary, AppButtonSize::small, content);
      open->setObjectName(QStringLiteral("kitComplete_") + key);
      connect(open, &AppButton::pressed, this, [this, kind, id] { complete(kind, id); });
      line->addWidget(open);
    }
    auto* show = new AppButton(QStringLiteral("جزئیات"), AppButtonVariant::secondary, AppButtonSize::small, content);
    show->setObjectName(QStringLiteral("kitDetails_") + key);
    connect(show, &AppButton::pressed, this, [this, kind, id] { details(kind, id); });
    line->addWidget(show);
    AppCardArgs card;
    card.shadow = false;
    card.style.padding = QMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::sm);
    return new AppCard(content, card);
  }

 private:
  // Kept by reference, so the object given to the constructor must outlive this view, which reads
  // it on every rebuild and lookup.
  const ReserveKitContext& context_;
  QVBoxLayout* list_;
};

// --- Scenes ----------------------------------------------------------------------------------

template <typename T>
T* kitFind(QWidget* root) {
  // Searches from the window down and not from root, so a sheet is found wherever it hangs in that
  // window. Gives the first match or null.
  return root->window()->findChild<T*>();
}

// Starts the flow without awaiting it and waits twice. A form that does not appear within 10 s is
// an error; the second wait, for the invoice panel to stop loading, is only a courtesy, since its
// result is ignored.
std::optional<QString> openForm(const ReserveKitContext& context, QWidget* section, ReserveKind kind, qint64 id) {
  auto* view = dynamic_cast<CompletionKitView*>(section);
  if (!view) return QStringLiteral("not the completion section");
  view->complete(kind, id);
  if (!kitSpin([&] { return kitFind<ReserveCompleteSheet>(context.page) != nullptr; }))
    return QStringLiteral("the completion form did not open (is --account the reserve's?)");
  // A form without an invoice panel passes this wait at once.
  kitSpin([&] {
    auto* panel = kitFind<ReserveInvoicePanel>(context.page);
    return !panel || !panel->isLoading();
  });
  return std::nullopt;
}

// A small PNG the kit attaches as the invoice.
QString kitInvoiceFile() {
  // Static, so the directory lives until the process ends and the form can still read the attached
  // file long after this call. Later calls find the image there and do not write it again.
  static QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("invoice-42.png"));
  if (!QFile::exists(path)) {
    QImage image(240, 320, QImage::Format_RGB32);
    image.fill(QColor(250, 250, 245));
    image.save(path, "PNG");
  }
  return path;
}

class KitFileChooser final : public FileChooser {
 public:
  // Answers each request with the one invoice image, whatever the file type group or the flag asks
  // for, and without a dialog.
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool) override { co_return QStringList{kitInvoiceFile()}; }
};

std::optional<QString> attachAndAnalyse(const ReserveKitContext& context) {
  // Static because FileChooser holds a plain pointer to it while the pick runs on in the event
  // loop.
  static KitFileChooser chooser;
  // Must be in place before the press below, as the press is what makes the panel ask for a file.
  FileChooser::setInstance(&chooser);
  auto* pick = context.page->window()->findChild<AppButton*>(QStringLiteral("invoicePick"));
  if (!pick) return QStringLiteral("no invoice panel");
  // Emits the button's own signal, so the connected handler runs as for a click but no mouse event
  // or focus is needed.
  Q_EMIT pick->pressed();
  if (!kitSpin([&] { return context.page->window()->findChild<AppButton*>(QStringLiteral("invoiceAnalyze")) != nullptr; }))
    return QStringLiteral("the file was not taken");
  // Taken out only after the analyse button has shown that the file arrived, because the pick does
  // not finish within the press.
  FileChooser::setInstance(nullptr);
  Q_EMIT context.page->window()->findChild<AppButton*>(QStringLiteral("invoiceAnalyze"))->pressed();
  if (!kitSpin([&] { return context.page->window()->findChild<QWidget*>(QStringLiteral("reserveInvoiceReview")) != nullptr; }))
    return QStringLiteral("the analysis did not arrive");
  return std::nullopt;
}

// The kind and id are captured by value, since the scene is played long after this function has
// returned.
ReserveKitScene formScene(const char* name, ReserveKind kind, qint64 id) {
  return {QString::fromLatin1(name), [kind, id](const ReserveKitContext& context, QWidget* section) { return openForm(context, section, kind, id); }};
}

std::optional<QString> scrollSheetTo(const ReserveKitContext& context, const char* objectName) {
  auto* sheet = kitFind<ReserveCompleteSheet>(context.page);
  auto* scroll = sheet ? sheet->findChild<QScrollArea*>(QStringLiteral("completionBody")) : nullptr;
  if (!scroll) return QStringLiteral("no completion form");
  // A condition that never holds turns the spin into a plain 300 ms wait, in which the form can
  // finish its layout before positions are used.
  kitSpin([] { return false; }, 300);
  // The one on screen: a replaced panel content lingers hidden until it is deleted.
  QWidget* target = nullptr;
  // The loop does not stop at the first match, so the last visible one wins. isVisibleTo() judges
  // the widget relative to the sheet, whether or not the window itself is on screen.
  for (QWidget* w : sheet->findChildren<QWidget*>(QLatin1String(objectName)))
    if (w->isVisibleTo(sheet)) target = w;
  if (!target) return QStringLiteral("nothing to scroll to");
  scroll->ensureWidgetVisible(target, 0, 0);
  return std::nullopt;
}

}  // namespace

ReserveKitSection completionKitSection() {
  ReserveKitSection section;
  section.id = QStringLiteral("completion");
  section.title = QStringLiteral("تکمیل رزرو");
  section.make = [](const ReserveKitContext& context) -> QWidget* { return new CompletionKitView(context); };
  // Each scene is a name with a function that returns nullopt on success or the reason it stopped.
  // The ids are rows of the seed store: complete() looks them up by kind and id, so clinic 42,
  // coach 62 and pansion 84 must exist there.
  section.scenes = {
      formScene("reserve-complete", ReserveKind::clinic, 42),
      formScene("reserve-trainer", ReserveKind::coach, 62),
      formScene("reserve-boarding", ReserveKind::pansion, 84),
      {QStringLiteral("reserve-review"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         // The steps build on each other: the form must be open before a file can be attached, and
         // the review exists only after the analysis. The first step that fails ends the scene
         // with its text.
         if (auto why = openForm(context, section, ReserveKind::clinic, 42)) return why;
         if (auto why = attachAndAnalyse(context)) return why;
         return scrollSheetTo(context, "reserveInvoiceReview");
       }},
      {QStringLiteral("reserve-countdown"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         if (auto why = openForm(context, section, ReserveKind::clinic, 42)) return why;
         // Ordered after the form has loaded, so that opening it is not affected. at(1) takes the
         // second target, which ties this scene to the order of that list.
         context.page->orderFault(ReserveKitFault::tooMany, reserveKitFaultTargets().at(1));
         // The answer is ignored, because under the ordered fault the review may not appear; the
         // wait for it can then last its whole 10 s. What counts here is the countdown looked for
         // next.
         attachAndAnalyse(context);
         kitSpin([&] { return context.page->window()->findChild<QWidget*>(QStringLiteral("invoiceCountdown")) != nullptr; });
         return scrollSheetTo(context, "invoiceCountdown");
       }},
      {QStringLiteral("reserve-row-editor"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         if (auto why = openForm(context, section, ReserveKind::clinic, 42)) return why;
         if (auto why = attachAndAnalyse(context)) return why;
         auto* edit = context.page->window()->findChild<AppButton*>(QStringLiteral("invoiceRowEdit"));
         if (!edit) return QStringLiteral("no row to edit");
         Q_EMIT edit->pressed();
         if (!kitSpin([&] { return context.page->window()->findChild<QWidget*>(QStringLiteral("reserveInvoiceEditor")) != nullptr; }))
           return QStringLiteral("the row editor did not open");
         return std::nullopt;
       }},
      {QStringLiteral("reserve-operator"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         auto* view = dynamic_cast<CompletionKitView*>(section);
         // The form behind this scene uses the operator's own request paths, so any other account
         // is turned away before a request is sent.
         if (!view || !view->isOperator()) return QStringLiteral("sign the operator in (--account operator)");
         view->completeAsOperator(44);
         if (!kitSpin([&] { return kitFind<ReserveCompleteSheet>(context.page) != nullptr; })) return QStringLiteral("the form did not open");
         return std::nullopt;
       }},
      {QStringLiteral("reserve-picker"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         if (auto why = openForm(context, section, ReserveKind::clinic, 42)) return why;
         // No null check is needed: openForm() has just returned nullopt, which it does only after
         // seeing the sheet.
         kitFind<ReserveCompleteSheet>(context.page)->addPackages();
         if (!kitSpin([&] { return kitFind<ReservePackagePicker>(context.page) != nullptr; })) return QStringLiteral("the picker did not open");
         return std::nullopt;
       }},
      {QStringLiteral("reserve-picker-packages"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         if (auto why = openForm(context, section, ReserveKind::coach, 62)) return why;
         kitFind<ReserveCompleteSheet>(context.page)->addPackages();
         if (!kitSpin([&] { return kitFind<ReservePackagePicker>(context.page) != nullptr; })) return QStringLiteral("the picker did not open");
         auto* picker = kitFind<ReservePackagePicker>(context.page);
         picker->chooseService(QStringLiteral("آموزش رفتاری"));
         picker->toggle(1204);
         picker->toggle(1205);
         return std::nullopt;
       }},
      {QStringLiteral("reserve-catalog-edit"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         if (auto why = openForm(context, section, ReserveKind::pansion, 84)) return why;
         kitFind<ReserveCompleteSheet>(context.page)->addPackages();
         if (!kitSpin([&] { return kitFind<ReservePackagePicker>(context.page) != nullptr; })) return QStringLiteral("the picker did not open");
         kitFind<ReservePackagePicker>(context.page)->edit(std::nullopt);
         if (!kitSpin([&] { return kitFind<ReserveCatalogEditDialog>(context.page) != nullptr; })) return QStringLiteral("the dialog did not open");
         return std::nullopt;
       }},
      {QStringLiteral("reserve-details"),
       [](const ReserveKitContext& context, QWidget* section) -> std::optional<QString> {
         auto* view = dynamic_cast<CompletionKitView*>(section);
         if (!view) return QStringLiteral("not the completion section");
         view->details(ReserveKind::clinic, 5021);
         if (!kitSpin([&] { return kitFind<ReserveCompletionDetails>(context.page) != nullptr; })) return QStringLiteral("the details did not open");
         // Waits for the rows but goes on after a time-out too, so the sheet can still be shown as
         // it is.
         kitSpin([&] { return kitFind<ReserveCompletionDetails>(context.page)->rowsLoaded(); });
         AppButton* view5021 = nullptr;
         // The button can become usable later than the rows, and others with the same name may be
         // hidden, so only a visible and enabled one counts, the last if there are several. If
         // none turns up within 3 s, the scene still succeeds and shows the details without the
         // preview.
         kitSpin([&] {
           for (AppButton* b : context.page->window()->findChildren<AppButton*>(QStringLiteral("invoiceViewStored")))
             if (b->isVisibleTo(context.page->window()) && b->isEnabled()) view5021 = b;
           return view5021 != nullptr;
         }, 3000);
         if (view5021) {
           Q_EMIT view5021->pressed();
           kitSpin([&] { return context.page->window()->findChild<QWidget*>(QStringLiteral("invoicePreview")) != nullptr; });
         }
         return std::nullopt;
       }},
  };
  return section;
}

}  // namespace brivel::reservekit
