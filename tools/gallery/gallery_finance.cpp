/*
 * Runs the finance dashboard on sample data inside the gallery. financeDemo() pairs a named sample
 * with callbacks that log each call and answer from that sample, and financeShowcase() adds chips
 * to switch samples and a line showing the latest call. The log line flows from a callback through
 * the record function into that text.
 */
#include "tools/gallery/gallery_finance.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "app/core/finance/samples/finance_samples.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/widget_support.h"
#include "tools/gallery/gallery_support.h"

namespace brivel::gallery {

namespace {

QString fields(const FinanceCardFields& f) {
  // The three values go in with a single arg() call, so a value that itself contains something
  // like %2 is not substituted again.
  return QStringLiteral("cardNumber=\"%1\" shebaNumber=\"%2\" cardHolderName=\"%3\"").arg(f.cardNumber, f.shebaNumber, f.cardHolderName);
}

// The demo's whole body: sample chips over a dashboard of fixed height, and the last recorded call.
QWidget* financeShowcase() {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  auto* chips = new QHBoxLayout;
  chips->setSpacing(AppSpacing::sm);
  column->addLayout(chips);
  auto* slot = new QVBoxLayout;
  column->addLayout(slot);
  auto* last = new AppText(t(u"هنوز فراخوانی نشده است"), AppTextStyles::size11.c(AppColors::textSecondary), 2, body);
  last->setObjectName(QStringLiteral("financeDemoLastCall"));
  column->addWidget(last);
  QPointer<AppText> log(last);
  // Shared because the show lambda is copied into each chip's connection; every copy must see the
  // same current dashboard to remove the right one.
  auto current = std::make_shared<QPointer<FinanceDashboard>>();
  QList<AppChoiceChip*> all;
  const QStringList names = samples::financeSampleNames();
  for (const QString& name : names) {
    auto* chip = new AppChoiceChip(name, name == names.front());
    chips->addWidget(chip);
    all << chip;
  }
  chips->addStretch(1);
  // Replaces the dashboard instead of updating it. The index serves both names and chips, which
  // were filled in the same order. The old dashboard goes through deleteLater(), so it is
  // destroyed once control returns to the event loop.
  auto show = [slot, log, current, all, names](int index) {
    if (*current) (*current)->deleteLater();
    auto* dashboard = financeDemo(names[index], [log](const QString& line) {
      if (log) log->setText(line);
    });
    dashboard->setFixedHeight(760);
    slot->addWidget(dashboard);
    *current = dashboard;
    for (int i = 0; i < all.size(); ++i) all[i]->setSelected(i == index);
  };
  for (int i = 0; i < all.size(); ++i) QObject::connect(all[i], &AppChoiceChip::tapped, body, [show, i] { show(i); });
  show(0);
  return body;
}

}  // namespace

FinanceCallbacks recordingFinanceCallbacks(const FinanceData& data, std::function<void(const QString&)> record) {
  // One record function shared by all callbacks, so any state it carries is common to them.
  auto log = std::make_shared<std::function<void(const QString&)>>(std::move(record));
  // Copied so that the load callbacks do not depend on data, which in financeDemo() is a local
  // that ends with the call.
  const QList<FinanceBankCard> cards = data.bankCards;
  const QList<FinanceSettlement> settlements = data.settlements;
  FinanceCallbacks calls;
  // These coroutines never suspend, so each finishes within the call. A co_await placed before a
  // captured value is used would make it depend on the callback object still existing afterwards.
  calls.onRefresh = [log]() -> QCoro::Task<void> {
    (*log)(QStringLiteral("onRefresh"));
    co_return;
  };
  calls.onAddCard = [log](FinanceCardFields f) -> QCoro::Task<bool> {
    (*log)(QStringLiteral("onAddCard ") + fields(f));
    co_return true;
  };
  // Answers false, while adding, updating and deleting a card answer true.
  calls.onRequestSettlement = [log](int id) -> QCoro::Task<bool> {
    (*log)(QStringLiteral("onRequestSettlement %1").arg(id));
    co_return false;
  };
  calls.onDeleteCard = [log](int id) -> QCoro::Task<bool> {
    (*log)(QStringLiteral("onDeleteCard %1").arg(id));
    co_return true;
  };
  calls.onLoadCard = [log, cards](int id) -> QCoro::Task<std::optional<FinanceBankCard>> {
    (*log)(QStringLiteral("onLoadCard %1").arg(id));
    for (const FinanceBankCard& card : cards)
      if (card.id == id) co_return FinanceBankCard(card);
    co_return std::nullopt;
  };
  calls.onUpdateCard = [log](int id, FinanceCardFields f) -> QCoro::Task<bool> {
    (*log)(QStringLiteral("onUpdateCard id=%1 ").arg(id) + fields(f));
    co_return true;
  };
  calls.onLoadSettlement = [log, settlements](int id) -> QCoro::Task<std::optional<FinanceSettlement>> {
    (*log)(QStringLiteral("onLoadSettlement %1").arg(id));
    for (const FinanceSettlement& s : settlements)
      if (s.id == id) co_return FinanceSettlement(s);
    co_return std::nullopt;
  };
  return calls;
}

FinanceDashboard* financeDemo(const QString& sample, std::function<void(const QString&)> record, QWidget* parent) {
  const std::optional<FinanceData> data = samples::financeSample(sample, QDateTime::currentDateTime());
  // An unknown sample name yields no data, and the caller gets null.
  if (!data) return nullptr;
  return new FinanceDashboard(samples::financeSampleLabels(sample), *data, recordingFinanceCallbacks(*data, std::move(record)), parent);
}

QList<GallerySection> financeSections() {
  return {{t(u"مالی"), [] { return new AppSection(AppIcon::wallet, t(u"صفحهی مالی"), financeShowcase()); }}};
}

}  // namespace brivel::gallery
