/*
 * Lets the user pick one id from a list of look-up options, straight from chips or through a
 * bottom sheet. The field draws itself once, in its constructor; a pick leaves its value_ alone
 * and goes out through onChanged_, so the owner has to build the field anew to show it. For a long
 * list a tap runs openPicker(), which awaits the sheet's open(). In the sheet a query change
 * rebuilds the rows through fill(), and a tapped row closes the overlay with its id through
 * choose(), which resumes the waiting coroutine.
 */
#include "app/features/companion/presentation/widgets/companion_option_search_sheet.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_styles.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/motion/focus_ring.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_chip_row.h"
#include "app/core/widgets/app_choice_chip.h"
#include "app/core/widgets/app_flow.h"
#include "app/core/widgets/app_icon_box.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/domain/companion_service_records.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

namespace cs = companion_services;

constexpr int kOptionSheetWidth = 640;

// A row that reports a click on it, or Enter or Space while it has the keyboard; the arrows move
// to the row above or below.
class OptionSearchTap : public CompanionTintBox {
 public:
  // onTap is called without a check, so it must not be empty: an empty std::function would throw.
  OptionSearchTap(AdaptiveColor tint, qreal fill, qreal edge, std::function<void()> onTap, QWidget* parent)
      : CompanionTintBox(tint, fill, edge, 12, parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    FocusRing::attach(this, 12);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    QWidget::mouseReleaseEvent(event);
    // A press dragged off the row and released outside it does not count; the position is relative
    // to the row, as rect() is.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
  }
  void keyPressEvent(QKeyEvent* event) override {
    switch (event->key()) {
      case Qt::Key_Return:
      case Qt::Key_Enter:
      case Qt::Key_Space: {
        event->accept();
        // Accepted but not acted on: holding Enter down would otherwise run the action again and
        // again, and an unaccepted repeat would travel on to the parent.
        if (event->isAutoRepeat()) return;
        const auto tap = onTap_;  // the action may delete this row
        tap();
        return;
      }
      case Qt::Key_Down:
      case Qt::Key_Up:
        if (moveToSibling(event->key() == Qt::Key_Down)) {
          event->accept();
          return;
        }
        break;
      default:
        break;
    }
    CompanionTintBox::keyPressEvent(event);
  }

 private:
  // Takes the visible rows of the same parent in child order, which is the order fill() made them
  // in. With three rows, Down on the last gives at = 2 and to = 3, out of range, so the answer is
  // false: there is no wrapping round. The field's own row has no such sibling, so the arrows move
  // no focus there.
  bool moveToSibling(bool down) {
    QWidget* holder = parentWidget();
    if (!holder) return false;
    QList<OptionSearchTap*> rows;
    // OptionSearchTap has no Q_OBJECT, so qobject_cast cannot pick it out. Rows that fill() has
    // replaced may still be children until the event loop deletes them; they are hidden, which
    // keeps them out of this list.
    for (QObject* child : holder->children())
      if (auto* row = dynamic_cast<OptionSearchTap*>(child); row && row->isVisible()) rows.append(row);
    const qsizetype at = rows.indexOf(this);
    const qsizetype to = at + (down ? 1 : -1);
    if (at < 0 || to < 0 || to >= rows.size()) return false;
    rows[to]->setFocus(down ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }

  std::function<void()> onTap_;
};

}  // namespace

CompanionOptionSearchSheet::CompanionOptionSearchSheet(QString title, QList<CompanionLookupOption> options, int selected, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), selected_(selected), list_(new QVBoxLayout) {
  setObjectName(QStringLiteral("companionOptionSearchSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(10);
  auto* head = new QHBoxLayout;
  head->addWidget(new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1, this), 1);
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"), {}, this);
  close->setObjectName(QStringLiteral("optionSearchClose"));
  connect(close, &AppIconButton::pressed, this, [this] { OverlayHost::dismiss(this); });
  head->addWidget(close);
  column->addLayout(head);
  // With 7 options there is a search field; with 6 there is none and searchField() returns null.
  if (options_.size() > CompanionLookupField::kChipLimit) {
    search_ = new AppSearchField(QStringLiteral("جست\u200cوجو"), {}, this);
    search_->setObjectName(QStringLiteral("optionSearchField"));
    connect(search_, &AppSearchField::changed, this, [this](const QString& text) { setQuery(text); });
    column->addWidget(search_);
    // The sheet opens with its search ready for typing, as every picker does: after the layer
    // has given focus to its first control.
    setFocusProxy(search_);
    // The search field is the timer's context, so the call is dropped if the sheet is gone before
    // the event loop gets to it.
    QTimer::singleShot(0, search_, [search = search_] { search->setFocus(Qt::OtherFocusReason); });
  }
  list_->setSpacing(8);
  column->addLayout(list_);
  // The sheet keeps the height it opened with: fewer results leave room below them, never gaps
  // that push the title and the search down.
  column->addStretch(1);
  fill();
}

void CompanionOptionSearchSheet::setQuery(const QString& query) {
  query_ = query;
  fill();
}

void CompanionOptionSearchSheet::choose(int id) { OverlayHost::close(this, id); }

void CompanionOptionSearchSheet::fill() {
  // takeAt() hands over only the layout item; the row itself stays a child of the sheet and has to
  // be deleted too. It is hidden first because deleteLater() waits for the event loop, and until
  // then the old row would show and be reachable with the arrows.
  while (QLayoutItem* item = list_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  // Emptied before the early return, so shownIds() is empty when nothing matches.
  shown_.clear();
  const QList<CompanionLookupOption> shown = cs::filterOptions(options_, query_);
  if (shown.isEmpty()) {
    auto* none = new AppText(QStringLiteral("موردی پیدا نشد"), AppTextStyles::size13.c(AppColors::textMuted), 1, this);
    none->setObjectName(QStringLiteral("optionSearchNone"));
    list_->addWidget(none, 0, Qt::AlignHCenter);
    return;
  }
  QPointer<CompanionOptionSearchSheet> self(this);
  for (const CompanionLookupOption& option : shown) {
    shown_.append(option.id);
    // Only the look depends on this: tapping the row already chosen still closes the sheet with
    // its id.
    const bool chosen = option.id == selected_;
    const int id = option.id;
    auto* tile = new OptionSearchTap(chosen ? AppColors::brand : AppColors::border, chosen ? 0.08 : 0.0, 1.0, [self, id] {
      if (self) self->choose(id);
    }, this);
    tile->setObjectName(QStringLiteral("optionTile_%1").arg(id));
    tile->setFixedHeight(68);
    auto* line = new QHBoxLayout;
    line->setSpacing(10);
    line->addWidget(new AppIconBox(companionServiceIcon(option.label), 44, AppColors::brand, {}, tile));
    auto* label = new AppText(option.label, AppTextStyles::size13.c(AppColors::textPrimary), 2, tile);
    label->setObjectName(QStringLiteral("optionTileLabel"));
    line->addWidget(label, 1, Qt::AlignVCenter);
    if (chosen) line->addWidget(new AppIconView(AppIcon::check, 20, AppColors::brand, tile), 0, Qt::AlignVCenter);
    tile->contentLayout()->addLayout(line);
    list_->addWidget(tile);
  }
}

QCoro::Task<std::optional<int>> CompanionOptionSearchSheet::open(QWidget* context, QString title, QList<CompanionLookupOption> options, int selected) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) co_return std::nullopt;
  auto* sheet = new CompanionOptionSearchSheet(std::move(title), std::move(options), selected);
  SheetArgs args;
  args.maxWidth = kOptionSheetWidth;
  args.maxHeightFraction = 0.86;
  const OverlayResult result = co_await host->showSheet(new CompanionSheetBody(nullptr, sheet, nullptr, kOptionSheetWidth), args);
  // A dismissed sheet gives none, whereas an id of 0 comes back as 0; callers must test the
  // optional, not the number.
  if (!result) co_return std::nullopt;
  co_return result->toInt();
}

CompanionLookupField::CompanionLookupField(QString label, QString hint, AppIcon icon, int value, QList<CompanionLookupOption> options,
                                           std::function<void(int)> onChanged, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), options_(std::move(options)), value_(value), onChanged_(std::move(onChanged)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // The caption above the field, as a text field has it: a chosen value alone does not say what it is.
  const AppFieldStyle look;
  if (!label_.isEmpty()) {
    auto* caption = new AppText(label_, look.label, 1, this);
    caption->setObjectName(QStringLiteral("lookupFieldLabel"));
    column->addWidget(caption);
    column->addSpacing(AppSpacing::sm);
  }
  // Stays empty when value_ matches no option; the picker row then shows the hint, the given icon
  // and the muted colours.
  std::optional<CompanionLookupOption> chosen;
  for (const CompanionLookupOption& option : options_)
    if (option.id == value_) chosen = option;  // the last of several wins
  // Must come before the chips test: showsChips() is false for an empty list too, and the code
  // would go on to a picker with nothing to pick.
  if (options_.isEmpty()) {
    auto* box = new CompanionTintBox(AppColors::border, 0.2, 1.0, 12, this);
    box->setObjectName(QStringLiteral("lookupFieldEmpty"));
    box->setFixedHeight(52);
    box->contentLayout()->addWidget(new AppText(hint, AppTextStyles::size13.c(AppColors::textMuted), 1, box));
    column->addWidget(box);
    return;
  }
  if (showsChips()) {
    // Few enough to show at once: wrapped, never scrolled out of sight.
    auto* chips = new AppFlow(AppChipRow::kGap, this);
    chips->setObjectName(QStringLiteral("lookupChips"));
    for (const CompanionLookupOption& option : options_) {
      auto* chip = new AppChoiceChip(option.label, option.id == value_);
      chip->setObjectName(QStringLiteral("lookupChip_%1").arg(option.id));
      const int id = option.id;
      connect(chip, &AppChoiceChip::tapped, this, [this, id] {
        if (onChanged_) onChanged_(id);
      });
      chips->add(chip);
    }
    column->addWidget(chips);
    return;
  }
  QPointer<CompanionLookupField> self(this);
  auto* field = new OptionSearchTap(chosen ? AppColors::brand : AppColors::border, chosen ? 0.06 : 0.0, 1.0, [self] {
    // The task openPicker() returns is dropped here; a QCoro task starts at once and runs on
    // without it.
    if (self) self->openPicker();
  }, this);
  field->setObjectName(QStringLiteral("lookupFieldPicker"));
  auto* line = new QHBoxLayout;
  line->setSpacing(10);
  line->addWidget(new AppIconBox(chosen ? companionServiceIcon(chosen->label) : icon, 40, chosen ? AppColors::brand : AppColors::textMuted, {}, field));
  line->addWidget(new AppText(chosen ? chosen->label : hint, AppTextStyles::size13.c(chosen ? AppColors::textPrimary : AppColors::textMuted), 2, field), 1);
  line->addWidget(new AppIconView(AppIcon::chevronDown, 18, AppColors::textSecondary, field));
  field->contentLayout()->addLayout(line);
  column->addWidget(field);
}

QCoro::Task<void> CompanionLookupField::openPicker() {
  QPointer<CompanionLookupField> self(this);
  const std::optional<int> picked = co_await CompanionOptionSearchSheet::open(this, label_, options_, value_);
  // The field may have been deleted while the sheet was open, for instance by an owner rebuilding
  // its form, so self is tested before a member is read.
  if (!self || !picked) co_return;
  if (onChanged_) onChanged_(*picked);
}

}  // namespace brivel
