/*
 * Renders the finance dashboard over a sample data set into a PNG, optionally after a scripted
 * scene has driven it the way a user would. renderFinanceDemo finds the scene by name in one
 * static list, builds the window, plays the scene and grabs the picture; the scenes act through
 * shared helpers for clicking, typing and scrolling. A scene returns nothing on success, or a
 * sentence saying why it could not play, which ends up on standard error with exit code 1.
 */
#include "tools/snapshot/snapshot_finance.h"

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include <cstdio>
#include <memory>

#include "app/core/finance/widgets/finance_bank_cards.h"
#include "app/core/finance/widgets/finance_card_sheet.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/finance/widgets/finance_lazy_rows.h"
#include "app/core/finance/widgets/finance_ledger_section.h"
#include "app/core/finance/widgets/finance_settlements.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/pressable.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_confirm_dialog.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_text_field.h"
#include "tools/gallery/component_gallery.h"
#include "tools/gallery/gallery_finance.h"

namespace brivel::snapshot {
namespace {

// Returns the exit code so that callers can write "return fail(...)". Standard output stays free
// for the callback lines, clipboard texts and output path.
int fail(const QString& message) {
  std::fprintf(stderr, "brivel_snapshot: %s\n", qPrintable(message));
  return 1;
}

// A click in the middle of a kit control, as a user's.
void click(QWidget* control) {
  // Null is accepted, so scenes can pass a button or chip that may not exist; the click then does
  // nothing and a later check in the scene can report it.
  if (!control) return;
  // The first Pressable below the control takes the events; a control without one takes them
  // itself.
  QWidget* target = control->findChild<Pressable*>();
  if (!target) target = control;
  const QPointF at = QRectF(target->rect()).center();
  QMouseEvent down(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  // On a release the set of buttons still held no longer includes the released one, hence NoButton
  // here and LeftButton on the press.
  QMouseEvent up(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  // sendEvent delivers synchronously, so the direct handlers have run by the time click returns.
  QApplication::sendEvent(target, &down);
  QApplication::sendEvent(target, &up);
}

// Inserts at the cursor, so text already in the field is kept, unlike with setText.
void typeInto(AppTextField* field, const QString& text) {
  field->lineEdit()->setFocus();
  field->lineEdit()->insert(text);
}

// Takes the section's position within the scrolled content, so call it once the layout has
// settled. A section at y 400 scrolls to 388, leaving 12 pixels above it; one at y 5 asks for -7,
// which the scroll bar clamps to its minimum.
void scrollTo(FinanceDashboard* dashboard, QWidget* section) {
  QScrollArea* scroll = dashboard->page()->scrollArea();
  const QPoint at = section->mapTo(scroll->widget(), QPoint(0, 0));
  scroll->verticalScrollBar()->setValue(at.y() - 12);
}

// Searches the host's top layer only, so a match in the page or in a lower layer does not count.
// Null when there is no layer or no such child, which is how scenes tell that a sheet or dialog
// failed to open.
template <typename T>
T* topLayerChild(WindowOverlayHost* host) {
  QWidget* layer = host->topLayer();
  return layer ? layer->findChild<T*>() : nullptr;
}

// Borrowed pointers and a reference to the caller's settle function: valid only while
// renderFinanceDemo is running, so a scene must not keep them for later.
struct Demo {
  FinanceDashboard* dashboard;
  WindowOverlayHost* host;
  const std::function<bool()>& settle;
};

using Scene = std::function<std::optional<QString>(Demo&)>;

// Shared start of the add-card scenes. Success means a FinanceCardSheet was found on the top
// layer, which is why those scenes use the looked-up sheet without testing it again.
std::optional<QString> openAddSheet(Demo& demo) {
  click(demo.dashboard->cards()->addButton());
  demo.settle();
  if (!topLayerChild<FinanceCardSheet>(demo.host)) return QStringLiteral("the add sheet did not open");
  return std::nullopt;
}

// Built once and kept for the life of the process, so renderFinanceDemo can hold a pointer to an
// entry. A scene settles only where its own next step needs it, since renderFinanceDemo settles
// again after it.
const QList<std::pair<QString, Scene>>& scenes() {
  static const QList<std::pair<QString, Scene>> list{
      {QStringLiteral("ledger-filters"),
       [](Demo& demo) -> std::optional<QString> {
         FinanceLedgerSection* ledger = demo.dashboard->ledger();
         click(ledger->periodChips().value(2));
         // With a single status chip value(1) is null and the click is skipped, leaving only the
         // period filter applied.
         if (!ledger->statusChips().isEmpty()) click(ledger->statusChips().value(1));
         demo.settle();
         scrollTo(demo.dashboard, ledger);
         return std::nullopt;
       }},
      {QStringLiteral("ledger-show-all"),
       [](Demo& demo) -> std::optional<QString> {
         FinanceLedgerSection* ledger = demo.dashboard->ledger();
         // isVisibleTo looks only at the hidden state between the button and the ledger, so it
         // does not matter whether the button is scrolled into view.
         if (!ledger->toggleButton()->isVisibleTo(ledger)) return QStringLiteral("fewer than seven items pass");
         click(ledger->toggleButton());
         demo.settle();
         scrollTo(demo.dashboard, ledger->rows());
         return std::nullopt;
       }},
      {QStringLiteral("csv-copy"),
       [](Demo& demo) -> std::optional<QString> {
         FinanceLedgerSection* ledger = demo.dashboard->ledger();
         scrollTo(demo.dashboard, ledger);
         click(ledger->copyButton());
         // Read right after the click, without settling, so the copy handler has to fill the
         // clipboard before the click returns.
         std::printf("clipboard:\n%s\n", qPrintable(QApplication::clipboard()->text()));
         return std::nullopt;
       }},
      {QStringLiteral("settlement-details"),
       [](Demo& demo) -> std::optional<QString> {
         click(demo.dashboard->history()->detailsButton(0));
         demo.settle();
         if (!topLayerChild<FinanceSettlementDetails>(demo.host)) return QStringLiteral("no settlement sheet (no settlements?)");
         return std::nullopt;
       }},
      {QStringLiteral("tracking-copy"),
       [](Demo& demo) -> std::optional<QString> {
         click(demo.dashboard->history()->detailsButton(0));
         demo.settle();
         auto* sheet = topLayerChild<FinanceSettlementDetails>(demo.host);
         // Covers both a sheet that did not open and an open one without a copy button.
         if (!sheet || !sheet->copyButton()) return QStringLiteral("the first settlement has no tracking code");
         click(sheet->copyButton());
         std::printf("clipboard: %s\n", qPrintable(QApplication::clipboard()->text()));
         return std::nullopt;
       }},
      {QStringLiteral("add-card"), openAddSheet},
      {QStringLiteral("add-card-guess"),
       [](Demo& demo) -> std::optional<QString> {
         if (auto why = openAddSheet(demo)) return why;
         typeInto(topLayerChild<FinanceCardSheet>(demo.host)->cardField(), QStringLiteral("6104"));
         return std::nullopt;
       }},
      {QStringLiteral("add-card-detected"),
       [](Demo& demo) -> std::optional<QString> {
         if (auto why = openAddSheet(demo)) return why;
         FinanceCardSheet* sheet = topLayerChild<FinanceCardSheet>(demo.host);
         // Persian digits with dashes, where the other scenes type plain Latin digits, so this one
         // also exercises the field's handling of such input.
         typeInto(sheet->cardField(), QString::fromUtf16(u"۶۱۰۴-۳۳۷۷-۱۲۳۴-۵۶۷۸"));
         typeInto(sheet->shebaField(), QStringLiteral("IR120120000000001234567890"));
         typeInto(sheet->holderField(), QString::fromUtf16(u"نگار احمدی"));
         return std::nullopt;
       }},
      {QStringLiteral("add-card-invalid"),
       [](Demo& demo) -> std::optional<QString> {
         if (auto why = openAddSheet(demo)) return why;
         FinanceCardSheet* sheet = topLayerChild<FinanceCardSheet>(demo.host);
         // Fifteen digits, one fewer than the sixteen typed in the detected and saved scenes; the
         // other two fields stay empty.
         typeInto(sheet->cardField(), QStringLiteral("610433771234567"));
         click(sheet->submitButton());
         return std::nullopt;
       }},
      {QStringLiteral("add-card-saved"),
       [](Demo& demo) -> std::optional<QString> {
         if (auto why = openAddSheet(demo)) return why;
         FinanceCardSheet* sheet = topLayerChild<FinanceCardSheet>(demo.host);
         typeInto(sheet->cardField(), QStringLiteral("6037991234567890"));
         // The 24 digits without the IR prefix that the detected scene types.
         typeInto(sheet->shebaField(), QStringLiteral("060170000000001234567890"));
         typeInto(sheet->holderField(), QString::fromUtf16(u"نگار احمدی"));
         click(sheet->submitButton());
         return std::nullopt;
       }},
      {QStringLiteral("edit-card"),
       [](Demo& demo) -> std::optional<QString> {
         // Takes the first card that has an edit button and returns from inside the loop, so at
         // most one sheet opens; the line after the loop is reached only when no card has one.
         for (FinanceBankCardVisual* card : demo.dashboard->cards()->visuals()) {
           if (!card->editButton()) continue;
           scrollTo(demo.dashboard, demo.dashboard->cards());
           click(card->editButton());
           demo.settle();
           // The message is wrapped in std::optional because nullopt and a bare QString have no
           // common type for the conditional.
           return topLayerChild<FinanceCardSheet>(demo.host) ? std::nullopt : std::optional(QStringLiteral("the edit sheet did not open"));
         }
         return QStringLiteral("no card can be edited");
       }},
      {QStringLiteral("delete-card"),
       [](Demo& demo) -> std::optional<QString> {
         const QList<FinanceBankCardVisual*> cards = demo.dashboard->cards()->visuals();
         if (cards.isEmpty()) return QStringLiteral("no cards");
         scrollTo(demo.dashboard, demo.dashboard->cards());
         click(cards.front()->deleteButton());
         demo.settle();
         return topLayerChild<AppConfirmDialog>(demo.host) ? std::nullopt : std::optional(QStringLiteral("no dialog"));
       }},
      {QStringLiteral("delete-confirmed"),
       [](Demo& demo) -> std::optional<QString> {
         const QList<FinanceBankCardVisual*> cards = demo.dashboard->cards()->visuals();
         if (cards.isEmpty()) return QStringLiteral("no cards");
         click(cards.front()->deleteButton());
         demo.settle();
         auto* dialog = topLayerChild<AppConfirmDialog>(demo.host);
         if (!dialog) return QStringLiteral("no dialog");
         // Found by object name, so renaming the dialog's accept button would turn this into a
         // click on null, which does nothing.
         click(dialog->findChild<AppButton*>(QStringLiteral("confirmAccept")));
         return std::nullopt;
       }},
      {QStringLiteral("refresh"),
       [](Demo& demo) -> std::optional<QString> {
         demo.dashboard->page()->refresh();
         return std::nullopt;
       }},
  };
  return list;
}

}  // namespace

QStringList financeSceneNames() {
  QStringList names;
  for (const auto& [name, scene] : scenes()) names << name;
  return names;
}

// The file is written last, so a failure in any earlier step leaves the output path untouched.
int renderFinanceDemo(const QString& sample, const QString& scene, int width, int height, const QString& out,
                      const std::function<bool()>& settle) {
  // Switched before the first widget is made, so none of the demo is built under another motion
  // mode.
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  gallery::applyTheme();
  const Scene* play = nullptr;
  for (const auto& [name, s] : scenes())
    if (name == scene) play = &s;
  // A wrong name fails before any window is built, listing the valid ones. An empty name is
  // allowed and leaves play null, which renders the dashboard as it first settles.
  if (!scene.isEmpty() && !play) return fail(QStringLiteral("no finance scene named ") + scene + QStringLiteral(" (") + financeSceneNames().join(QStringLiteral(", ")) + QLatin1Char(')'));

  // Owned here so that an early return destroys the window, while the normal path can destroy it
  // before the function ends.
  auto holder = std::make_unique<QWidget>();
  QWidget& window = *holder;
  window.setObjectName(QStringLiteral("financeDemoWindow"));
  window.setAutoFillBackground(true);
  auto* host = new WindowOverlayHost(&window);
  FinanceDashboard* dashboard = gallery::financeDemo(sample, [](const QString& line) {
    std::printf("callback: %s\n", qPrintable(line));
    // Flushed per line, so callbacks show up at once even when standard output is a pipe.
    std::fflush(stdout);
  });
  if (!dashboard) return fail(QStringLiteral("no finance sample named ") + sample + QStringLiteral(" (settling, plain, empty)"));
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  // The layout makes the dashboard a child of the window, so it is destroyed together with the
  // holder.
  layout->addWidget(dashboard);
  window.resize(width, height);
  window.show();
  if (!settle()) return fail(QStringLiteral("the demo did not become idle in time"));
  if (play) {
    Demo demo{dashboard, host, settle};
    if (const auto why = (*play)(demo)) return fail(QStringLiteral("scene ") + scene + QStringLiteral(": ") + *why);
    // Needed for scenes that end on a click, a refresh or typed text; without it the grab could
    // catch them halfway.
    if (!settle()) return fail(QStringLiteral("the scene did not become idle in time"));
  }
  // Grabbed into an image of its own before the window goes, so it can still be saved afterwards.
  const QImage image = window.grab().toImage();
  // The guided tour's runner resumes from queued calls once the window is gone.
  holder.reset();
  // Several passes, because a queued call may itself queue another one.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  if (image.isNull() || !image.save(out, "PNG")) return fail(QStringLiteral("could not write ") + out);
  std::printf("%s\n", qPrintable(out));
  return 0;
}

}  // namespace brivel::snapshot
