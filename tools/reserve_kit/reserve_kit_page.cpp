/*
 * Builds the kit's window: a fault menu, a switch between sections, a stack holding the section
 * widgets and a log of served requests. Sections are made when first selected, and scenes play on
 * the widget of their own section. Ordered faults wait in the back end, which stays the one source
 * for the pending label; the label is read again after an order, a clearing and each served
 * request. The back end must outlive the page.
 */
#include "tools/reserve_kit/reserve_kit_page.h"

#include <QBoxLayout>
#include <QPalette>
#include <QUrl>

#include <algorithm>
#include <utility>

#include <QFontDatabase>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>
#include <QVariant>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/widget_support.h"
#include "backend/dev_backend.h"
#include "backend/request_log.h"

namespace brivel::reservekit {
namespace {

// Narrower than this, the request log goes under the section instead of beside it.
constexpr int kSideBySideWidth = 900;
constexpr int kLogPaneWidth = 380;

// A rule for any method is shown with a word instead of the asterisk.
QString methodOfRule(const backend::FaultRule& rule) { return rule.method == QLatin1String("*") ? QStringLiteral("هر") : rule.method; }

}  // namespace

ReserveKitPage::ReserveKitPage(backend::DevBackend& backend, QString account, QWidget* parent)
    : QWidget(parent), context_{backend, std::move(account), this}, sections_(reserveKitSections()) {
  setObjectName(QStringLiteral("reserveKitPage"));
  setAutoFillBackground(true);
  // The colour is read inside the callback, so a theme change picks up the new background.
  followTheme(this, [this] {
    QPalette p = palette();
    p.setColor(QPalette::Window, AppColors::background);
    setPalette(p);
  });

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  outer->setSpacing(AppSpacing::md);

  auto* header = new QHBoxLayout;
  header->setSpacing(AppSpacing::md);
  auto* title = new AppText(QStringLiteral("کیت رزرو"), AppTextStyles::size20.c(AppColors::textPrimary), 1, this);
  auto* accountLabel = new AppText(QStringLiteral("حساب: ") + context_.account, AppTextStyles::size13.c(AppColors::textSecondary), 1, this);
  accountLabel->setObjectName(QStringLiteral("reserveKitAccount"));
  header->addWidget(title);
  header->addWidget(accountLabel);
  header->addStretch(1);

  faultButton_ = new QToolButton(this);
  faultButton_->setObjectName(QStringLiteral("reserveKitFaultMenu"));
  faultButton_->setText(QStringLiteral("خطای بعدی"));
  faultButton_->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(faultButton_);
  for (const ReserveKitFaultTarget& target : reserveKitFaultTargets()) {
    // One submenu per target with every fault in it: 10 targets by 7 faults make 70 actions. Fault
    // and target are captured by value because the actions outlive the loop.
    QMenu* sub = menu->addMenu(target.title);
    for (const ReserveKitFault fault : reserveKitFaults())
      sub->addAction(reserveKitFaultTitle(fault), this, [this, fault, target] { orderFault(fault, target); });
  }
  menu->addSeparator();
  menu->addAction(QStringLiteral("لغو خطاهای سفارش‌داده"), this, [this] {
    context_.backend.clearFaults();
    showPendingFaults();
  });
  faultButton_->setMenu(menu);
  header->addWidget(faultButton_);
  outer->addLayout(header);

  AppSegmented::Options options;
  for (const ReserveKitSection& section : sections_) options.append({section.id, section.title});
  switch_ = new AppSegmented(options, sections_.isEmpty() ? QVariant() : QVariant(sections_.first().id), {}, this);
  switch_->setObjectName(QStringLiteral("reserveKitSections"));
  // With a single section, or none, there is nothing to switch between.
  switch_->setVisible(sections_.size() > 1);
  connect(switch_, &AppSegmented::changed, this, [this](const QVariant& id) { selectSection(id.toString()); });
  outer->addWidget(switch_);

  body_ = new QBoxLayout(QBoxLayout::LeftToRight);
  body_->setSpacing(AppSpacing::md);
  stack_ = new QStackedWidget(this);
  stack_->setObjectName(QStringLiteral("reserveKitStack"));
  body_->addWidget(stack_, 1);

  logPane_ = new QWidget(this);
  logPane_->setObjectName(QStringLiteral("reserveKitLogPane"));
  auto* logLayout = new QVBoxLayout(logPane_);
  logLayout->setContentsMargins(0, 0, 0, 0);
  logLayout->setSpacing(AppSpacing::sm);
  auto* logHeader = new QHBoxLayout;
  logHeader->addWidget(new AppText(QStringLiteral("درخواست‌ها"), AppTextStyles::size14.c(AppColors::textPrimary), 1, logPane_));
  logHeader->addStretch(1);
  auto* clear = new AppButton(QStringLiteral("پاک کردن"), AppButtonVariant::tertiary, AppButtonSize::small, logPane_);
  connect(clear, &AppButton::pressed, this, &ReserveKitPage::clearLog);
  logHeader->addWidget(clear);
  logLayout->addLayout(logHeader);
  pending_ = new QLabel(logPane_);
  pending_->setObjectName(QStringLiteral("reserveKitPendingFaults"));
  // Plain text keeps paths and patterns from being read as markup.
  pending_->setTextFormat(Qt::PlainText);
  pending_->setWordWrap(true);
  logLayout->addWidget(pending_);
  log_ = new QPlainTextEdit(logPane_);
  log_->setObjectName(QStringLiteral("reserveKitLog"));
  log_->setReadOnly(true);
  // Methods, paths and statuses read left to right even when the page itself is laid out right to
  // left.
  log_->setLayoutDirection(Qt::LeftToRight);
  log_->setLineWrapMode(QPlainTextEdit::NoWrap);
  log_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  logLayout->addWidget(log_, 1);
  body_->addWidget(logPane_);
  outer->addLayout(body_, 1);

  connect(&context_.backend, &backend::DevBackend::requestServed, this, &ReserveKitPage::appendLog);
  // The back end may already hold rules from before this page, so the label is filled at once.
  showPendingFaults();
  // Comes last because selecting a section uses the stack and the switch, and makes the first
  // section's widget.
  if (!sections_.isEmpty()) selectSection(sections_.first().id);
}

QStringList ReserveKitPage::sectionIds() const {
  QStringList ids;
  for (const ReserveKitSection& section : sections_) ids.append(section.id);
  return ids;
}

// Returns the section's widget, making it on first use; an unknown id gives null and leaves the
// current section showing.
QWidget* ReserveKitPage::selectSection(const QString& id) {
  const auto found = std::find_if(sections_.cbegin(), sections_.cend(), [&](const ReserveKitSection& s) { return s.id == id; });
  if (found == sections_.cend()) return nullptr;
  // QPointer turns null if the widget is deleted elsewhere, and the section is then made anew
  // instead of leaving a dangling pointer.
  QPointer<QWidget>& widget = made_[id];
  if (!widget) {
    widget = found->make(context_);
    widget->setObjectName(QStringLiteral("reserveKitSection_") + id);
    stack_->addWidget(widget);
  }
  stack_->setCurrentWidget(widget);
  current_ = id;
  // The call may come from the switch itself or from playScene(). Setting the value only when it
  // differs brings the switch in line without a needless round of signals.
  if (switch_->value().toString() != id) switch_->setValue(id);
  return widget;
}

// Looks through the section list alone, so asking makes no section widget.
bool ReserveKitPage::hasScene(const QString& name) {
  for (const ReserveKitSection& section : reserveKitSections())
    for (const ReserveKitScene& scene : section.scenes)
      if (scene.name == name) return true;
  return false;
}

// Selects the scene's section before playing, so the scene gets a live widget that is on show. The
// scene's own result is passed on; an unknown name gives an error text. If two scenes share a
// name, the first in section order plays.
std::optional<QString> ReserveKitPage::playScene(const QString& name) {
  for (const ReserveKitSection& section : sections_)
    for (const ReserveKitScene& scene : section.scenes)
      if (scene.name == name) return scene.play(context_, selectSection(section.id));
  return QStringLiteral("no scene named ") + name;
}

void ReserveKitPage::orderFault(ReserveKitFault fault, const ReserveKitFaultTarget& target) {
  context_.backend.addFault(reserveKitFaultRule(fault, target));
  showPendingFaults();
}

// Empties the page's copy and the view together; rules still waiting in the back end are
// untouched.
void ReserveKitPage::clearLog() {
  lines_.clear();
  log_->clear();
}

// Writes one line per request. A PUT with seq 7 answered 409 by a rule reads "7 PUT
// /api/Provider/ReserveInvoice/12/financials -> 409 [fault]"; a dropped one shows "dropped" in
// place of the status.
void ReserveKitPage::appendLog(const backend::LoggedRequest& entry) {
  QString target = entry.path;
  if (!entry.query.isEmpty()) {
    QUrlQuery query;
    query.setQueryItems(entry.query);
    // Decoded so that Persian values in the query are readable in the log.
    target += QLatin1Char('?') + query.toString(QUrl::FullyDecoded);
  }
  QString line = QString::number(entry.seq) + QLatin1Char(' ') + QString::fromLatin1(entry.method) + QLatin1Char(' ') + target +
                 QStringLiteral(" -> ") + (entry.dropped ? QStringLiteral("dropped") : QString::number(entry.status));
  if (entry.faultId != 0) line += QStringLiteral(" [fault]");
  lines_.append(line);
  log_->appendPlainText(line);
  // This request may have used up a rule, so the label is read again.
  showPendingFaults();
}

void ReserveKitPage::showPendingFaults() {
  QStringList pending;
  for (const backend::FaultRule& rule : context_.backend.faults()) {
    // A drop is named before any status, and a rule with neither counts as 200. Too many requests
    // ordered for any POST shows as "POST *: 429".
    QString what = rule.drop ? (rule.afterServe ? QStringLiteral("ثبت و قطع") : QStringLiteral("قطع"))
                             : QString::number(rule.status.value_or(200));
    pending.append(methodOfRule(rule) + QLatin1Char(' ') + rule.path + QStringLiteral(": ") + what);
  }
  pending_->setText(pending.isEmpty() ? QStringLiteral("خطایی در صف نیست.") : QStringLiteral("در صف: ") + pending.join(QStringLiteral("، ")));
}

void ReserveKitPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // At 900 pixels the log stands beside the section, at 899 it goes under it.
  const bool sideBySide = event->size().width() >= kSideBySideWidth;
  body_->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
  // Equal minimum and maximum fix the pane at 380 beside the section. Both are set in either
  // layout, so the limits of the previous one never linger.
  logPane_->setMinimumWidth(sideBySide ? kLogPaneWidth : 0);
  logPane_->setMaximumWidth(sideBySide ? kLogPaneWidth : QWIDGETSIZE_MAX);
  // Under the section the log gets at most a quarter of the page's height, 200 of 800, leaving the
  // rest to the section.
  logPane_->setMaximumHeight(sideBySide ? QWIDGETSIZE_MAX : event->size().height() / 4);
}

}  // namespace brivel::reservekit
