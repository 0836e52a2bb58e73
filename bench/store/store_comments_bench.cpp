// The store comments page's hot paths over 2,000 comments: the recorded reply of 20 pages read
// into records, sorted and counted by status (what a load does once the pages are in), and a chip
// change on the loaded page (the filter, the counts and the list rebuilt, then laid out).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "app/core/design/app_fonts.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/utils/json_bytes.h"
#include "app/features/store/domain/store_comment.h"
#include "app/features/store/presentation/pages/store_comments_page.h"
#include "bench/support/signed_in_backend.h"

namespace {

using namespace brivel;

QJsonObject benchComment(int i) {
  QJsonObject row{{"id", 100000 + i},
                  {"storeId", 501},
                  {"name", QStringLiteral("نظر %1").arg(i)},
                  {"text", QStringLiteral("بسته‌بندی عالی بود و ارسال سریع انجام شد؛ باز هم خرید می‌کنم.")},
                  {"rate", 1 + i % 5},
                  {"createDate", QStringLiteral("2026-0%1-1%2T10:20:00").arg(1 + i % 9).arg(i % 10)},
                  {"likeCount", i % 13},
                  {"disLikeCount", i % 4},
                  {"user", QJsonObject{{"fullName", QStringLiteral("کاربر %1").arg(i)}, {"mobile", "09120000000"}, {"pictureId", 0}}}};
  if (i % 4 != 3) row.insert("statusId", 1 + i % 3);
  if (i % 5 == 0) row.insert("answer", QStringLiteral("ممنون از نظر شما."));
  if (i % 7 == 0) row.insert("status", QJsonObject{{"label", "Comment_Accept"}});
  return row;
}

// Twenty pages of 100, as the list endpoint answers them.
const QList<QByteArray>& recordedPages() {
  static const QList<QByteArray> pages = [] {
    QList<QByteArray> out;
    for (int page = 0; page < 20; ++page) {
      QJsonArray data;
      for (int i = 0; i < 100; ++i) data.append(benchComment(page * 100 + i));
      out.append(QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", data}, {"totalCount", 2000}}).toJson(QJsonDocument::Compact));
    }
    return out;
  }();
  return pages;
}

// What a load does once the records are read: the sort and the counts by status.
void sortAndCount(QList<StoreComment>& comments) {
  sortStoreCommentsNewestFirst(comments);
  int counts[4] = {};
  for (const StoreComment& c : comments)
    if (c.statusId && *c.statusId >= 1 && *c.statusId <= 3) ++counts[*c.statusId];
  benchmark::DoNotOptimize(counts);
}

void BM_ReadTwoThousandComments(benchmark::State& state) {
  const QList<QByteArray>& pages = recordedPages();
  for (auto _ : state) {
    QList<StoreComment> comments;
    comments.reserve(2000);
    for (const QByteArray& page : pages)
      for (const QJsonObject& row : storeCommentRows(QJsonDocument::fromJson(page).object())) comments.append(StoreComment::parseJson(row));
    sortAndCount(comments);
  }
}
BENCHMARK(BM_ReadTwoThousandComments)->Unit(benchmark::kMillisecond);

// The same read from the reply's bytes, as the repository reads its pages: the envelope's check,
// the rows and the records, then the sort and the counts.
void BM_ReadTwoThousandCommentsFromBytes(benchmark::State& state) {
  const QList<QByteArray>& pages = recordedPages();
  for (auto _ : state) {
    QList<StoreComment> comments;
    comments.reserve(2000);
    for (const QByteArray& page : pages) {
      const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(page);
      if (!doc) continue;
      for (const JsonBytesObject& row : storeCommentRows(doc->root())) comments.append(StoreComment::parseJson(row));
    }
    sortAndCount(comments);
  }
}
BENCHMARK(BM_ReadTwoThousandCommentsFromBytes)->Unit(benchmark::kMillisecond);

// The JSON parse alone, the share of the read no reader of ours can lower.
void BM_ParseTheRecordedPages(benchmark::State& state) {
  const QList<QByteArray>& pages = recordedPages();
  for (auto _ : state)
    for (const QByteArray& page : pages) benchmark::DoNotOptimize(QJsonDocument::fromJson(page));
}
BENCHMARK(BM_ParseTheRecordedPages)->Unit(benchmark::kMillisecond);

void BM_ChipChange(benchmark::State& state) {
  bench::SignedInBackend signedIn(QStringLiteral("seller"));
  if (!signedIn.started()) {
    state.SkipWithError("no back end");
    return;
  }
  QList<QJsonObject> rows;
  for (int i = 0; i < 2000; ++i) rows.append(benchComment(i));
  signedIn.backend.store().replace(QStringLiteral("store_comments"), rows);
  StoreCommentsPage page(StoreCommentsSeams{.client = &signedIn.client->httpClient(), .fileHost = signedIn.backend.fileUrl()});
  page.resize(1280, 720);
  page.show();
  test::waitUntil([&] { return page.cubit().state().loaded() != nullptr; }, std::chrono::seconds(30));
  QApplication::processEvents();
  int chip = 0;
  for (auto _ : state) {
    chip = (chip + 1) % 4;
    page.setFilter(chip == 0 ? std::nullopt : std::optional<int>(chip));
    QApplication::processEvents();
  }
}
BENCHMARK(BM_ChipChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  loadAppFonts();
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
