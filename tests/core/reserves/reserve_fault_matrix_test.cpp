// Every write of reserve completion against the faults a network gives, over real HTTP: no
// answer, the connection dropped after the server stored the write, a 502, a 401 that the
// session renewal answers, and a 403 while the admin account acts for provider 201. Each write
// reaches the server once per attempt; lost outcomes are settled by reading, never by resending.
#include "app/core/reserves/data/reserve_invoice_draft.h"

#include <gtest/gtest.h>

#include "tests/core/utils/qt_print.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include "app/features/operator/data/operator_repository.h"
#include "backend/http/multipart.h"
#include "tests/support/dio_client_fixture.h"

namespace brivel {
namespace {

using test::runTask;
namespace be = brivel::backend;

enum class Fault { NoAnswer, StoredThenLost, BadGateway, Renewal, ActingForbidden };
constexpr Fault kFaults[] = {Fault::NoAnswer, Fault::StoredThenLost, Fault::BadGateway, Fault::Renewal, Fault::ActingForbidden};

const char* nameOf(Fault f) {
  switch (f) {
    case Fault::NoAnswer: return "no answer";
    case Fault::StoredThenLost: return "dropped after it was stored";
    case Fault::BadGateway: return "502";
    case Fault::Renewal: return "401 with renewal";
    case Fault::ActingForbidden: return "403 while acting";
  }
  return "";
}

const QString kForbiddenText = QStringLiteral("دسترسی شما به این پنل قطع شده است.");
QByteArray pngBytes(char fill = 'x') { return QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(64, fill); }

class ReserveFaultMatrixTest : public test::DioClientFixture {
 public:
  void SetUp() override {
    DioClientFixture::SetUp();
    DioClient::actingForbiddenHook = [this] {
      ++hookRuns_;
      acting_.exit();  // the membership is gone
    };
  }
  void TearDown() override { DioClient::actingForbiddenHook = nullptr; }

  // A clean back end and session for one fault: the admin account acts for provider 201 for the
  // 403, the given account otherwise.
  void begin(Fault fault, const QString& account) {
    fault_ = fault;
    acting_.exit();
    ASSERT_TRUE(backend().reset());
    hookRuns_ = 0;
    if (fault == Fault::ActingForbidden) {
      signInAs(QStringLiteral("admin"));
      acting_.enter(ProviderMembership::fromJson(QJsonObject{{QStringLiteral("providerId"), 201}, {QStringLiteral("providerUserId"), 9001}}));
    } else {
      signInAs(account);
    }
    repository_ = std::make_shared<ReserveCompletionRepository>(http());
  }

  void order(const QString& method, const QString& path) {
    switch (fault_) {
      case Fault::NoAnswer:
        backend().addFault(be::FaultRule{.method = method, .path = path, .drop = true});
        break;
      case Fault::StoredThenLost:
        backend().addFault(lostAfterServe(method, path));
        break;
      case Fault::BadGateway:
        backend().addFault(be::FaultRule::jsonBody(method, path, 502, QJsonObject{{QStringLiteral("isSuccess"), false},
                                                                                  {QStringLiteral("message"), QStringLiteral("Bad Gateway")}}));
        break;
      case Fault::Renewal:
        backend().addFault(be::FaultRule::jsonBody(method, path, 401, QJsonObject{{QStringLiteral("isSuccess"), false}}));
        break;
      case Fault::ActingForbidden:
        backend().addFault(be::FaultRule::jsonBody(method, path, 403, QJsonObject{{QStringLiteral("isSuccess"), false},
                                                                                  {QStringLiteral("message"), kForbiddenText}}));
        break;
    }
  }

  static be::FaultRule lostAfterServe(const QString& method, const QString& path) {
    return be::FaultRule{.method = method, .path = path, .drop = true, .afterServe = true};
  }

  // What reached the back end since the session began, as "METHOD path".
  QStringList sent() const {
    QStringList out;
    for (const auto& e : backend().requestLog())
      if (!e.path.startsWith(QLatin1String("/api/Account/"), Qt::CaseInsensitive))
        out.append(QString::fromLatin1(e.method) + QLatin1Char(' ') + e.path);
    return out;
  }
  QList<be::LoggedRequest> arrivals(const QByteArray& method, const QString& path) const {
    QList<be::LoggedRequest> out;
    for (const auto& e : backend().requestLog())
      if (e.method == method && e.path.compare(path, Qt::CaseInsensitive) == 0) out.append(e);
    return out;
  }
  int renewals() const { return arrivals("POST", QStringLiteral("/api/Account/refreshtoken")).size(); }

  // Empty on success, else the text the user sees.
  QString outcome(QCoro::Task<void> task) {
    try {
      runTask(std::move(task));
    } catch (...) {
      return errorText(std::current_exception());
    }
    return {};
  }

  // The checks every write shares: arrivals of the write itself, the renewal's one repeat with
  // the same body, and the 403's text and acting hook.
  void expectArrivals(const QByteArray& method, const QString& path, const QString& result, bool multipart = false) {
    const QList<be::LoggedRequest> writes = arrivals(method, path);
    if (fault_ == Fault::Renewal) {
      ASSERT_EQ(writes.size(), 2);
      EXPECT_EQ(renewals(), 1);
      if (multipart)
        EXPECT_EQ(partsOf(writes[0]), partsOf(writes[1]));
      else
        EXPECT_EQ(writes[0].body, writes[1].body);
      EXPECT_EQ(result, QString());
    } else {
      EXPECT_EQ(writes.size(), 1);
    }
    if (fault_ == Fault::ActingForbidden) {
      EXPECT_EQ(result, kForbiddenText);
      EXPECT_EQ(hookRuns_, path.startsWith(QLatin1String("/api/Provider/")) ? 1 : 0);
      // Nothing is read again after a refusal.
      EXPECT_EQ(sent().last(), QString::fromLatin1(method) + QLatin1Char(' ') + path);
    }
  }

  static QStringList partsOf(const be::LoggedRequest& r) {
    QStringList out;
    const auto parts = be::parseMultipart(r.header("Content-Type"), r.body);
    for (const auto& p : parts.value_or(QList<be::MultipartPart>{}))
      out.append(p.name + QLatin1Char('|') + p.fileName + QLatin1Char('|') + QString::fromLatin1(p.contentType) + QLatin1Char('|') +
                 QString::fromLatin1(QCryptographicHash::hash(p.data, QCryptographicHash::Sha256).toHex()));
    return out;
  }

  QJsonObject reserve(const QString& collection, qint64 id) { return backend().store().byId(collection, id).value_or(QJsonObject()); }
  QList<QJsonObject> invoicesOf(qint64 reserveId) {
    return backend().store().where(QStringLiteral("reserve_invoices"),
                                   [&](const QJsonObject& row) { return row.value(QStringLiteral("reserveId")).toInteger() == reserveId; });
  }
  std::unique_ptr<ReserveInvoiceDraft> draftFor(qint64 reserveId) {
    return std::make_unique<ReserveInvoiceDraft>(repository_, ReserveKind::clinic, reserveId, ReserveDraftScope::of(*tokens_, acting_));
  }
  // After the 403 the membership is gone, so the draft refuses whatever comes next.
  void expectDraftRefusesAfterForbidden(ReserveInvoiceDraft& draft) {
    if (fault_ != Fault::ActingForbidden) return;
    EXPECT_EQ(outcome(draft.loadMetadata()), ReserveInvoiceDraft::kScopeChanged);
  }

  Fault fault_ = Fault::NoAnswer;
  int hookRuns_ = 0;
  std::shared_ptr<ReserveCompletionRepository> repository_;
};

const ReserveCompleteInput kInput(480000, 180000, true, QStringLiteral("مانده بدهی شد"), ReservePackageChanges({1103}, {}, {}));

// Completion on both paths: a lost answer is settled by reading the reserve.
TEST_F(ReserveFaultMatrixTest, Completion) {
  struct Path {
    const char* account;
    QString put;         // the PUT's path without its query
    std::optional<QString> given;  // the caller's path, for the operator desk
    QString read;        // what settles a lost answer
  };
  const Path paths[] = {
      {"clinic", QStringLiteral("/api/Provider/ClinicReserve/Complete"), std::nullopt, QStringLiteral("/api/Provider/ClinicReserve/42")},
      {"operator", QStringLiteral("/api/Operator/ClinicReserve/Complete"), QStringLiteral("/api/Operator/ClinicReserve/Complete?id=42"),
       QStringLiteral("/api/Operator/ClinicReserve/42")},
  };
  for (const Path& p : paths) {
    for (Fault f : kFaults) {
      SCOPED_TRACE(p.put.toStdString() + " / " + nameOf(f));
      begin(f, QLatin1String(p.account));
      order(QStringLiteral("PUT"), p.put);
      const QString result = outcome(repository_->complete(ReserveKind::clinic, 42, kInput, p.given));
      expectArrivals("PUT", p.put, result);
      const int completions = reserve(QStringLiteral("clinic_reserves"), 42).value(QStringLiteral("completionCount")).toInt();
      const int reads = arrivals("GET", p.read).size();
      switch (f) {
        case Fault::NoAnswer:
        case Fault::BadGateway:
          EXPECT_EQ(completions, 0);
          EXPECT_EQ(reads, 1);  // read, found not completed, the failure reported
          // Read back as not stored: a drop as a request that did not arrive, a 5xx as the
          // server's error.
          EXPECT_EQ(result, f == Fault::NoAnswer ? QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.")
                                                 : QStringLiteral("خطای سرور؛ کمی بعد دوباره تلاش کنید."));
          break;
        case Fault::StoredThenLost:
          EXPECT_EQ(completions, 1);
          EXPECT_EQ(reads, 1);
          EXPECT_EQ(result, QString());  // the lost completion was re-read and succeeds
          break;
        case Fault::Renewal:
          EXPECT_EQ(completions, 1);
          EXPECT_EQ(reads, 1);  // the one confirming read after a success
          break;
        case Fault::ActingForbidden:
          EXPECT_EQ(completions, 0);
          EXPECT_EQ(reads, 0);
          break;
      }
      EXPECT_FALSE(repository_->isUncertain(ReserveKind::clinic, 42));
    }
  }
}

TEST_F(ReserveFaultMatrixTest, AFailedReReadKeepsItsKeySoTheNextCompletionReadsFirst) {
  for (const bool completedMeanwhile : {false, true}) {
    SCOPED_TRACE(completedMeanwhile ? "completed meanwhile" : "still open");
    begin(Fault::BadGateway, QStringLiteral("clinic"));
    order(QStringLiteral("PUT"), QStringLiteral("/api/Provider/ClinicReserve/Complete"));
    backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/ClinicReserve/42"), .status = 500});
    EXPECT_EQ(outcome(repository_->complete(ReserveKind::clinic, 42, kInput)), ReserveCompletionRepository::kOutcomeUnknown);
    EXPECT_TRUE(repository_->isUncertain(ReserveKind::clinic, 42));

    // A check that fails again keeps the key too.
    // Reads may be sent again by the transport, so the drop takes both attempts.
    backend().addFault(be::FaultRule{.method = QStringLiteral("GET"), .path = QStringLiteral("/api/Provider/ClinicReserve/42"), .times = 2, .drop = true});
    EXPECT_FALSE(outcome(repository_->complete(ReserveKind::clinic, 42, kInput)).isEmpty());
    EXPECT_TRUE(repository_->isUncertain(ReserveKind::clinic, 42));
    EXPECT_EQ(arrivals("PUT", QStringLiteral("/api/Provider/ClinicReserve/Complete")).size(), 1);

    if (completedMeanwhile)
      backend().store().update(QStringLiteral("clinic_reserves"), 42, QJsonObject{{QStringLiteral("doneDate"), QStringLiteral("2024-05-01T12:00:00")}});
    backend().clearRequestLog();
    EXPECT_EQ(outcome(repository_->complete(ReserveKind::clinic, 42, kInput)), QString());
    QStringList expected{QStringLiteral("GET /api/Provider/ClinicReserve/42"), QStringLiteral("GET /api/Provider/ClinicReservePackage/42")};
    if (!completedMeanwhile)
      expected << QStringLiteral("PUT /api/Provider/ClinicReserve/Complete") << QStringLiteral("GET /api/Provider/ClinicReserve/42")
               << QStringLiteral("GET /api/Provider/ClinicReservePackage/42");
    EXPECT_EQ(sent(), expected);
    EXPECT_FALSE(repository_->isUncertain(ReserveKind::clinic, 42));
  }
}

// A lost upload counts only when the stored file has the local file's SHA-256.
TEST_F(ReserveFaultMatrixTest, InvoiceUpload) {
  const QString path = QStringLiteral("/api/Provider/ReserveInvoice/clinic/42");
  for (Fault f : kFaults) {
    SCOPED_TRACE(nameOf(f));
    begin(f, QStringLiteral("clinic"));
    auto draft = draftFor(42);
    draft->selectFile(pngBytes(), QStringLiteral("scan.png"));
    order(QStringLiteral("POST"), path);
    const QString result = outcome(draft->savePending());
    expectArrivals("POST", path, result, true);
    switch (f) {
      case Fault::NoAnswer:
      case Fault::BadGateway: {
        EXPECT_FALSE(result.isEmpty());
        EXPECT_TRUE(invoicesOf(42).isEmpty());
        EXPECT_TRUE(draft->uploadStarted());
        // The next save asks the server before it sends the file again.
        backend().clearRequestLog();
        EXPECT_EQ(outcome(draft->savePending()), QString());
        EXPECT_EQ(sent(), (QStringList{QStringLiteral("GET ") + path + QStringLiteral("/metadata"), QStringLiteral("POST ") + path}));
        break;
      }
      case Fault::StoredThenLost:
        EXPECT_EQ(result, QString());
        EXPECT_EQ(arrivals("GET", path + QStringLiteral("/metadata")).size(), 1);
        break;
      case Fault::Renewal:
        break;
      case Fault::ActingForbidden:
        EXPECT_TRUE(invoicesOf(42).isEmpty());
        EXPECT_FALSE(draft->uploadStarted());
        expectDraftRefusesAfterForbidden(*draft);
        continue;
    }
    ASSERT_EQ(invoicesOf(42).size(), 1);  // never attached twice
    EXPECT_EQ(draft->reference()->contentSha256, invoicesOf(42).first().value(QStringLiteral("contentSha256")).toString());
    EXPECT_FALSE(draft->fileIsNew());
    EXPECT_FALSE(draft->uploadStarted());
  }
}

TEST_F(ReserveFaultMatrixTest, ALostUploadOverAnotherStoredFileStopsTheSave) {
  begin(Fault::BadGateway, QStringLiteral("clinic"));
  auto draft = draftFor(5021);
  runTask(draft->loadMetadata());
  draft->selectFile(pngBytes('y'), QStringLiteral("new.png"));
  draft->setReplaceConfirmed(true);
  order(QStringLiteral("POST"), QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021"));
  EXPECT_EQ(outcome(draft->savePending()), QStringLiteral("فایل ذخیره\u200cشده با پیش\u200cنویس متفاوت است؛ پیش از تکرار پیوست را بررسی کنید."));
  EXPECT_TRUE(draft->stale());
  EXPECT_EQ(invoicesOf(5021).size(), 1);
  EXPECT_EQ(invoicesOf(5021).first().value(QStringLiteral("id")).toInt(), 9);  // the old attachment, untouched
}

// A lost confirmation counts only when the server holds exactly the local financials.
TEST_F(ReserveFaultMatrixTest, FinancialsConfirmation) {
  const QString path = QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021/financials");
  for (Fault f : kFaults) {
    SCOPED_TRACE(nameOf(f));
    begin(f, QStringLiteral("clinic"));
    auto draft = draftFor(5021);
    runTask(draft->loadMetadata());
    draft->financials()->items[1].name = QStringLiteral("هزینهٔ نسخه");
    draft->financials()->finalAmount = 320000.0;
    draft->markApplied();
    order(QStringLiteral("PUT"), path);
    const QString result = outcome(draft->savePending());
    expectArrivals("PUT", path, result);
    const QJsonObject stored = invoicesOf(5021).first();
    const int confirms = stored.value(QStringLiteral("confirmCount")).toInt();
    switch (f) {
      case Fault::NoAnswer:
      case Fault::BadGateway:
        EXPECT_FALSE(result.isEmpty());
        EXPECT_EQ(confirms, 0);
        EXPECT_TRUE(draft->unconfirmed());
        EXPECT_EQ(arrivals("GET", QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021/metadata")).size(), 3);  // open, before, after
        break;
      case Fault::StoredThenLost:
      case Fault::Renewal:
        EXPECT_EQ(result, QString());
        EXPECT_EQ(confirms, 1);
        EXPECT_FALSE(draft->unconfirmed());
        break;
      case Fault::ActingForbidden:
        EXPECT_EQ(confirms, 0);
        expectDraftRefusesAfterForbidden(*draft);
        break;
    }
  }
}

TEST_F(ReserveFaultMatrixTest, InvoiceDelete) {
  const QString path = QStringLiteral("/api/Provider/ReserveInvoice/clinic/5021");
  for (Fault f : kFaults) {
    SCOPED_TRACE(nameOf(f));
    begin(f, QStringLiteral("clinic"));
    auto draft = draftFor(5021);
    runTask(draft->loadMetadata());
    order(QStringLiteral("DELETE"), path);
    const QString result = outcome(draft->deleteStored());
    expectArrivals("DELETE", path, result);
    const bool gone = invoicesOf(5021).isEmpty();
    switch (f) {
      case Fault::NoAnswer:
      case Fault::BadGateway:
        EXPECT_FALSE(result.isEmpty());
        EXPECT_FALSE(gone);
        EXPECT_TRUE(draft->hasStored());
        break;
      case Fault::StoredThenLost:
      case Fault::Renewal:
        EXPECT_EQ(result, QString());
        EXPECT_TRUE(gone);
        EXPECT_FALSE(draft->hasStored());
        EXPECT_FALSE(draft->financials());
        break;
      case Fault::ActingForbidden:
        EXPECT_FALSE(gone);
        expectDraftRefusesAfterForbidden(*draft);
        break;
    }
    EXPECT_FALSE(draft->saving());
  }
}

// Writes the repository sends once: a lost answer is never sent again; the move is read back
// (done when stored), the others leave the re-read to their screen and are reported.
TEST_F(ReserveFaultMatrixTest, CatalogueSavesRescheduleAndPetRecords) {
  struct Write {
    const char* name;
    const char* account;
    QByteArray method;
    QString path;
    std::function<QCoro::Task<void>(ReserveFaultMatrixTest&)> act;
    std::function<int(ReserveFaultMatrixTest&)> stored;  // how many times the server applied it
    bool readBack = false;                                // a lost answer settled by the repository
  };
  const auto extras = [](ReserveFaultMatrixTest& t) { return int(t.backend().store().all(QStringLiteral("pansion_extra_services")).size()) - 3; };
  OperatorRepository* operatorRepository = nullptr;
  std::unique_ptr<OperatorRepository> operatorOwner;
  const Write writes[] = {
      {"extra service created", "pansion", "POST", QStringLiteral("/api/Provider/StaySchoolReserve/catalog/pansion/1"),
       [](ReserveFaultMatrixTest& t) { return t.repository_->saveCatalog(ReserveKind::pansion, 1, true, QStringLiteral("شانه"), std::nullopt, 40000); },
       extras},
      {"extra service updated", "pansion", "PUT", QStringLiteral("/api/Provider/StaySchoolReserve/catalog/pansion/1/1401"),
       [](ReserveFaultMatrixTest& t) { return t.repository_->saveCatalog(ReserveKind::pansion, 1, true, QStringLiteral("غذای ویژه"), 1401, 65000); },
       [](ReserveFaultMatrixTest& t) { return t.reserve(QStringLiteral("pansion_extra_services"), 1401).value(QStringLiteral("price")).toInt() == 65000 ? 1 : 0; }},
      {"reschedule", "clinic", "PUT", QStringLiteral("/api/Provider/ClinicReserve/Reschedule"),
       [](ReserveFaultMatrixTest& t) { return t.repository_->reschedule(ReserveKind::clinic, 42, QDateTime(QDate(2024, 5, 2), QTime(9, 0))); },
       [](ReserveFaultMatrixTest& t) { return t.reserve(QStringLiteral("clinic_reserves"), 42).value(QStringLiteral("rescheduleCount")).toInt(); },
       true},
      {"pet record", "operator", "POST", QStringLiteral("/api/Operator/UserPetRecord"),
       [&operatorRepository](ReserveFaultMatrixTest&) { return operatorRepository->addPetRecord(3001, QStringLiteral("واکسن"), QStringLiteral("دوز دوم")); },
       [](ReserveFaultMatrixTest& t) { return int(t.backend().store().all(QStringLiteral("user_pet_records")).size()) - 13; }, true},
  };
  for (const Write& w : writes) {
    for (Fault f : kFaults) {
      SCOPED_TRACE(std::string(w.name) + " / " + nameOf(f));
      begin(f, QLatin1String(w.account));
      operatorOwner = std::make_unique<OperatorRepository>(http());
      operatorRepository = operatorOwner.get();
      order(QString::fromLatin1(w.method), w.path);
      const QString result = outcome(w.act(*this));
      expectArrivals(w.method, w.path, result);
      const int applied = w.stored(*this);
      switch (f) {
        case Fault::NoAnswer:
        case Fault::BadGateway:
        case Fault::ActingForbidden:
          EXPECT_FALSE(result.isEmpty());
          EXPECT_EQ(applied, 0);
          break;
        case Fault::StoredThenLost:
          EXPECT_EQ(result.isEmpty(), w.readBack);  // read back as done, or reported; never repeated
          EXPECT_EQ(applied, 1);
          break;
        case Fault::Renewal:
          EXPECT_EQ(applied, 1);
          break;
      }
    }
  }
}

// A move whose answer and read-back were both lost is not known; the next pick of the same time
// reads the reserve first and, finding it moved, sends nothing.
TEST_F(ReserveFaultMatrixTest, AnUnsettledMoveIsComparedBeforeItIsSentAgain) {
  begin(Fault::StoredThenLost, QStringLiteral("clinic"));
  const QString put = QStringLiteral("/api/Provider/ClinicReserve/Reschedule");
  const QString read = ReserveCompletionRepository::reservePath(ReserveKind::clinic, 42);
  order(QStringLiteral("PUT"), put);
  backend().addFault(be::FaultRule::jsonBody(QStringLiteral("GET"), read, 502, QJsonObject{{QStringLiteral("isSuccess"), false}}));
  const QDateTime when(QDate(2024, 5, 2), QTime(9, 0));
  EXPECT_EQ(outcome(repository_->reschedule(ReserveKind::clinic, 42, when)), ReserveCompletionRepository::kOutcomeUnknown);
  EXPECT_EQ(outcome(repository_->reschedule(ReserveKind::clinic, 42, when)), QString());
  EXPECT_EQ(arrivals("PUT", put).size(), 1);
  EXPECT_EQ(reserve(QStringLiteral("clinic_reserves"), 42).value(QStringLiteral("rescheduleCount")).toInt(), 1);
}

}  // namespace
}  // namespace brivel
