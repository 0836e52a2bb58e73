/*
 * Lays out a reserve as a header, a grid of action buttons and three scrolling sections, and opens
 * such content in a dialog or a sheet. The constructor builds the parts once; arrange then places
 * the sections in one or two columns, and resizeEvent calls it again only when the width crosses
 * the limit. A rearrangement moves the same section widgets into a new layout, so their state
 * survives. showReserveWorkspace chooses the container from the window's width at opening, builds
 * the content only once a host is found, and waits for the answer.
 */
#include "app/core/reserves/presentation/display/reserve_workspace.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_text_styles.h"
#include "app/core/reserves/presentation/display/reserve_display_layout.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {
namespace {

QWidget* workspaceSection(const QString& title, const QList<QWidget*>& views) {
  auto* section = new QWidget;
  section->setObjectName(QStringLiteral("reserveWorkspaceSection"));
  auto* column = new QVBoxLayout(section);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  auto* heading = new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1);
  heading->setObjectName(QStringLiteral("workspaceSectionTitle"));
  column->addWidget(heading);
  for (QWidget* v : views) column->addWidget(v);
  return section;
}

// A destructive action looks destructive even if it is also primary. One without a callback stays
// on screen but disabled.
AppButton* actionButton(const ReserveQuickAction& action) {
  AppButtonVariant variant = action.primary ? AppButtonVariant::primary : AppButtonVariant::secondary;
  if (action.destructive) variant = AppButtonVariant::destructiveSecondary;
  auto* button = new AppButton(action.label, variant, AppButtonSize::medium);
  button->setObjectName(QStringLiteral("reserveQuickAction"));
  if (action.icon) button->setIcon(*action.icon);
  button->setExpand(true);
  button->setLoading(action.loading);
  button->setEnabled(bool(action.onPressed));
  if (action.onPressed) QObject::connect(button, &AppButton::pressed, button, [f = action.onPressed] { f(); });
  return button;
}

// Holds the workspace inside a dialog: no layout of its own, so the overlay takes its height as
// all there is (a layout would answer with the scroll area's small height).
class WorkspaceHolder : public QWidget {
 public:
  explicit WorkspaceHolder(QWidget* content) : content_(content) {
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    content_->setParent(this);
  }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int) const override { return QWIDGETSIZE_MAX / 4; }
  QSize sizeHint() const override { return {QWIDGETSIZE_MAX / 4, QWIDGETSIZE_MAX / 4}; }

 protected:
  void resizeEvent(QResizeEvent*) override { content_->setGeometry(rect()); }

 private:
  QWidget* content_;
};

}  // namespace

ReserveWorkspace::ReserveWorkspace(ReserveWorkspaceArgs args, QWidget* parent) : QWidget(parent), summary_(args.summary) {
  setObjectName(QStringLiteral("reserveWorkspace"));
  setLayoutDirection(Qt::RightToLeft);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  if (args.header) {
    auto* top = new QVBoxLayout;
    top->setContentsMargins(16, 16, 16, 16);
    top->addWidget(args.header);
    column->addLayout(top);
  }
  if (!args.actions.isEmpty()) {
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("reserveWorkspaceActions"));
    auto* grid = new QGridLayout(area);
    grid->setContentsMargins(16, 0, 16, 12);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    QList<ReserveActionFlags> flags;
    for (const ReserveQuickAction& a : args.actions) flags.append(ReserveActionFlags{a.primary});
    int rowIndex = 0;
    // Each row holds indices into args.actions, so buttons_ follows the order of the rows, which
    // need not be that of args.actions.
    for (const ReserveActionRow& row : reserveActionRows(flags)) {
      for (int slot = 0; slot < row.actions.size(); ++slot) {
        AppButton* button = actionButton(args.actions[row.actions[slot]]);
        buttons_.append(button);
        if (row.fullWidth) {
          // Spans both columns from column 0, so a full-width row must hold a single action; a
          // second would land on top of it.
          grid->addWidget(button, rowIndex, 0, 1, 2);
        } else {
          grid->addWidget(button, rowIndex, slot);
        }
      }
      ++rowIndex;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addWidget(area);
  }
  column->addWidget(horizontalRule());
  scroll_ = new QScrollArea;
  scroll_->setObjectName(QStringLiteral("reserve-dashboard-scroll"));
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll_->viewport()->setAutoFillBackground(false);
  body_ = new QWidget;
  body_->setAutoFillBackground(false);
  scroll_->setWidget(body_);
  column->addWidget(scroll_, 1);
  // arrange relies on this order: 0 is the appointment, 1 the people, 2 billing.
  sections_ = {workspaceSection(kAppointment, args.appointment), workspaceSection(kPeople, args.people),
               workspaceSection(kBilling, args.billing)};
  arrange(false);
}

void ReserveWorkspace::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool wide = reserveWorkspaceIsWide(event->size().width());
  if (wide != wide_) arrange(wide);
}

void ReserveWorkspace::arrange(bool wide) {
  // arranged_ lets the first call through, when wide_ is already false but no layout has been
  // made.
  if (arranged_ && wide == wide_) return;
  arranged_ = true;
  wide_ = wide;
  // The views stay; only the layout that holds them is made anew.
  for (QWidget* s : sections_) s->setParent(nullptr);
  if (summary_) summary_->setParent(nullptr);
  // Qt refuses a second layout on a widget, so the old one goes first. Deleting it leaves the
  // widgets it held alive.
  delete body_->layout();
  // Clears widgets still left in the body. The sections and the summary had to be detached above,
  // or they would be deleted here. deleteLater leaves the child list unchanged during the loop.
  for (QObject* child : body_->children()) {
    if (auto* holder = qobject_cast<QWidget*>(child)) holder->deleteLater();
  }
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(24);
  if (summary_) column->addWidget(summary_);
  if (wide) {
    auto* row = new QHBoxLayout;
    row->setSpacing(24);
    auto* right = new QVBoxLayout;  // in a right-to-left row the first column is on the right
    right->setSpacing(24);
    right->addWidget(sections_[1]);
    right->addWidget(sections_[2]);
    right->addStretch(1);
    auto* left = new QVBoxLayout;
    left->addWidget(sections_[0]);
    left->addStretch(1);
    // The appointment takes three parts of the width, the people and billing two.
    row->addLayout(left, 3);
    // Added second in a right-to-left row, the people and billing stand on the left and the
    // appointment on the right. With a body 960 wide, 32 of margins and 24 between leave 904,
    // shared as about 542 and 362.
    row->addLayout(right, 2);
    column->addLayout(row);
  } else {
    for (QWidget* s : sections_) column->addWidget(s);
  }
  column->addStretch(1);
  // Changing a widget's parent hides it, so the sections must be shown again. This comes after the
  // layouts are attached to the body: in the wide case the sections have no parent until then, and
  // would open as windows of their own.
  for (QWidget* s : sections_) s->show();
  if (summary_) summary_->show();
}

ReserveWorkspaceContainer reserveWorkspaceContainer(int windowWidth) {
  ReserveWorkspaceContainer c;
  c.dialog = reserveWorkspaceIsWide(windowWidth);
  c.dialogArgs.maxWidth = QWIDGETSIZE_MAX;
  c.dialogArgs.maxHeight = QWIDGETSIZE_MAX;
  c.sheetArgs.heightFraction = 0.94;
  c.sheetArgs.maxHeightFraction = 0.94;
  c.sheetArgs.maxWidth = QWIDGETSIZE_MAX;
  return c;
}

QCoro::Task<OverlayResult> showReserveWorkspace(QWidget* context, std::function<QWidget*()> builder) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  // Checked before the builder runs, so no content is created that nobody would own.
  if (host == nullptr || !builder) co_return std::nullopt;
  // Read once: resizing the window later can change the columns but not the container.
  const ReserveWorkspaceContainer container = reserveWorkspaceContainer(context->window()->width());
  QWidget* content = builder();
  if (container.dialog) {
    content = new WorkspaceHolder(content);
    const OverlayResult result = co_await host->showDialog(content, container.dialogArgs);
    co_return OverlayResult(result);
  }
  const OverlayResult result = co_await host->showSheet(content, container.sheetArgs);
  co_return OverlayResult(result);
}

}  // namespace brivel
