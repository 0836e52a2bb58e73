// Scenes of the smart import: "/products/import" ready, with the service off, after a failed
// status read and under the analysis overlay; the review ("import-review") with a mix of rows, with
// only the rows to check, after a partly failed save, and with the done dialog.
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonObject>
#include <QScrollBar>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "app/core/platform/file_chooser.h"
#include "app/core/router/app_router.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/features/products/data/product_import_repository.h"
#include "app/features/products/presentation/pages/product_import_page.h"
#include "app/features/products/presentation/pages/product_import_review_page.h"
#include "app/features/products/presentation/view_models/product_import_view_model.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Takes the import page to its ready, refused and analysing states, and the review page through
// its filters, form and save results. importReady() is the common start; review() goes on from it
// by feeding a sample sheet through a replaced file chooser, and readyToConfirm() prepares the
// rows for the two save scenes. Refusals are faults added to the dev backend just before the
// request that should meet them. The sheet and the waiting file are real entries in the temporary
// directory, so the app's own file reading is used.
void pause(int ms) {
  // Keeps handling events while it waits, so that timers, replies and painting go on; a sleep
  // would freeze the interface. processEvents() can return early, so the elapsed time decides when
  // to stop.
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Finds the visible page of a type, since hidden ones are found as well. Null when none is on
// screen, which the waits use while one page gives way to the next.
template <typename T>
T* shown(const SceneContext& context) {
  for (T* page : context.root->findChildren<T*>())
    if (page->isVisible()) return page;
  return nullptr;
}

std::optional<QString> importReady(const SceneContext& context) {
  skipCoachTours();
  // Both tests are needed: a status may be there while a newer read is still running.
  if (!spinUntil([&] { ProductImportPage* p = shown<ProductImportPage>(context); return p && p->viewModel().status() && !p->viewModel().loading(); }, 10000))
    return QStringLiteral("the import page did not load");
  pause(800);
  return std::nullopt;
}

// Lets the page load well, then refreshes it against the given answer. Both callers' answers
// should end in an error message, so that is what the wait looks for.
std::optional<QString> importRefreshedWith(const SceneContext& context, const QJsonObject& answer, int status) {
  if (auto failed = importReady(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), ProductImportRepository::kStatusPath, status, answer));
  ProductImportPage* page = shown<ProductImportPage>(context);
  page->viewModel().refresh();
  spinUntil([&] { return page->viewModel().errorMessage().has_value(); }, 5000);
  pause(600);
  return std::nullopt;
}

// The request itself succeeds with 200 and the refusal is in the body, unlike importError(), where
// the HTTP status fails.
std::optional<QString> importUnavailable(const SceneContext& context) {
  return importRefreshedWith(context, QJsonObject{{"isSuccess", false}, {"code", 6}, {"message", "سرویس تطبیق هوشمند موقتاً خاموش است."}}, 200);
}

std::optional<QString> importError(const SceneContext& context) {
  return importRefreshedWith(context, QJsonObject{{"isSuccess", false}}, 503);
}

// Writes the sheet afresh on each call, over any earlier one. Prices are quoted because they
// contain commas: unquoted, 99,000 would split into two columns. The fourth product has only a
// name, which gives the review a row with its code, price and stock missing.
QString sampleSheet() {
  const QString path = QDir::temp().filePath(QStringLiteral("brivel-import-scene.csv"));
  QFile file(path);
  if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    file.write(QStringLiteral("نام کالا,کد کالا,قیمت,موجودی\n"
                              "غذای خشک سگ بالغ پت\u200cنوا,A-101,\"99,000\",23\n"
                              "ارزن پرنده دلبند,A-102,\"250,000\",8\n"
                              "قفس پرنده,A-103,\"1,250,000\",2\n"
                              "ویتامین قطره خوراکی,,,\n"
                              "شامپو گربه؟,A-105,\"95,000\",4\n")
                   .toUtf8());
  return path;
}

std::optional<QString> importOverlay(const SceneContext& context) {
  if (auto failed = importReady(context)) return failed;
  // A file that is still being written: its read waits on the pool, with no request in flight,
  // until a writer comes and goes a few seconds later.
  const QString path = QDir::temp().filePath(QStringLiteral("brivel-import-wait.csv"));
  const QByteArray native = QFile::encodeName(path);
  ::unlink(native.constData());
  // mkfifo() fails if the path exists, so a pipe left by an earlier run is removed first.
  if (::mkfifo(native.constData(), 0600) != 0) return QStringLiteral("no pipe for the waiting file");
  // The thread outlives this function, so it holds its own copy of the path. Opening a pipe for
  // writing blocks until a reader has it open; closing it then gives the reader an end of file,
  // which releases the analysis.
  std::thread([native] {
    std::this_thread::sleep_for(std::chrono::seconds(4));
    const int fd = ::open(native.constData(), O_WRONLY);
    if (fd >= 0) ::close(fd);
  }).detach();
  shown<ProductImportPage>(context)->viewModel().analyzeSpreadsheet(path);
  // Half a second is well within the thread's 4 seconds, so the overlay is still up when the scene
  // returns.
  pause(500);
  return std::nullopt;
}

// Stands in for the file dialog: it ignores the parent, the file type and the multiple choice
// flag, and answers at once with the sample sheet.
class SheetChooser final : public FileChooser {
 public:
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool) override {
    const QStringList files{sampleSheet()};
    co_return files;
  }
};

// Looked up on each call, as the review page appears only some time after the sheet is picked.
ProductImportReviewViewModel* reviewModel(const SceneContext& context) {
  ProductImportReviewPage* page = shown<ProductImportReviewPage>(context);
  return page ? page->viewModel() : nullptr;
}

std::optional<QString> review(const SceneContext& context) {
  if (auto failed = importReady(context)) return failed;
  // The seller picks the sample sheet in the file dialog.
  static SheetChooser chooser;
  // The chooser is static because its address is handed over here and must stay valid after this
  // function returns. It stays installed for later picks as well.
  FileChooser::setInstance(&chooser);
  shown<ProductImportPage>(context)->pickSpreadsheet();
  // The previews must be in and no draft may still be loading its varieties; otherwise the rows
  // would change while the picture is taken.
  if (!spinUntil([&] {
        ProductImportReviewViewModel* vm = reviewModel(context);
        return vm && !vm->loadingPreviews() &&
               std::all_of(vm->drafts().begin(), vm->drafts().end(), [](const ProductImportReviewDraft& d) { return d.loadingVariants.isEmpty(); });
      }, 10000))
    return QStringLiteral("the review did not load");
  skipCoachTours();
  pause(300);
  return std::nullopt;
}

std::optional<QString> reviewIssues(const SceneContext& context) {
  if (auto failed = review(context)) return failed;
  shown<ProductImportReviewPage>(context)->setIssuesOnly(true);
  pause(600);
  return std::nullopt;
}

// A selected row's form: variety, price and stock, expiry and condition.
std::optional<QString> reviewForm(const SceneContext& context) {
  if (auto failed = review(context)) return failed;
  ProductImportReviewPage* page = shown<ProductImportReviewPage>(context);
  // Scrolls 520 pixels further down; the scroll bar stops at its maximum if the list is shorter.
  page->list()->verticalScrollBar()->setValue(page->list()->verticalScrollBar()->value() + 520);
  pause(1500);
  return std::nullopt;
}

// Ready rows of two products; the second refused by the store.
std::optional<QString> readyToConfirm(const SceneContext& context) {
  if (auto failed = review(context)) return failed;
  ProductImportReviewViewModel* vm = reviewModel(context);
  for (int i = 0; i < vm->drafts().size(); ++i) {
    const ProductImportReviewDraft& d = vm->draft(i);
    // This product's row needs a variety, so it gets the first one on offer.
    if (d.productId == 3042 && !d.availableVariants().isEmpty()) vm->setVariant(i, d.availableVariants().first());
    // Validity is read again through the model after the variety is set. Testing it before would
    // unselect the row just completed; rows still not valid are left out of the save.
    if (d.selected && !vm->draft(i).isValid()) vm->setSelected(i, false);
  }
  return std::nullopt;
}

std::optional<QString> reviewPartialFailure(const SceneContext& context) {
  if (auto failed = readyToConfirm(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("POST"), ProductImportRepository::kSavePath, 200,
                                                        QJsonObject{{"isSuccess", false}, {"message", "قیمت این کالا از سقف مجاز بیشتر است."}}));
  ProductImportReviewPage* page = shown<ProductImportReviewPage>(context);
  // The fault is in place by now, so the save started here meets the refusal.
  page->confirm();
  spinUntil([&] { return reviewModel(context)->summary().has_value(); }, 8000);
  pause(700);
  return std::nullopt;
}

// Saves the same prepared rows with no fault, then looks for the dialog by its object name from
// the window, as it may lie outside the page.
std::optional<QString> reviewDialog(const SceneContext& context) {
  if (auto failed = readyToConfirm(context)) return failed;
  shown<ProductImportReviewPage>(context)->confirm();
  spinUntil([&] { return !context.root->window()->findChildren<QWidget*>(QStringLiteral("importDoneDialog")).isEmpty(); }, 8000);
  pause(700);
  return std::nullopt;
}

}  // namespace

// The scene functions are local to this source, so this list is the only way to reach them by
// name; a new scene needs an entry here.
QList<SnapshotScene> productImportSnapshotScenes() {
  return {
      {QStringLiteral("import-ready"), importReady, false},
      {QStringLiteral("import-unavailable"), importUnavailable, false},
      {QStringLiteral("import-error"), importError, false},
      {QStringLiteral("import-overlay"), importOverlay, false},
      {QStringLiteral("import-review"), review, false},
      {QStringLiteral("import-review-issues"), reviewIssues, false},
      {QStringLiteral("import-review-form"), reviewForm, false},
      {QStringLiteral("import-review-failure"), reviewPartialFailure, false},
      {QStringLiteral("import-review-dialog"), reviewDialog, false},
  };
}

}  // namespace brivel::snapshot
