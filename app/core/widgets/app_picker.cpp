/*
 * Runs the searchable picker sheet, from building its rows to handing back the answer. Items are
 * known by their index in the caller's labels; the model maps each listed row to such an index, so
 * filtering never disturbs what is chosen. Typing goes through filter() to the model, while clicks
 * and keys end in tapItem(), which closes the sheet in single mode and toggles an id in multi
 * mode. After a change to the chosen ids, refreshChoice() must run to bring the marks, the clear
 * button and the confirm count back in step. The functions at the end open the sheet and unpack
 * its result.
 */
#include "app/core/widgets/app_picker.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QAbstractItemView>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "app/core/design/app_styles.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/persian_search.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_dialog_frame.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

struct PickerLook {
  int rowHeight = 44;
  int rowPadding = AppSpacing::lg;
  int markSize = 18;
  int sidePadding = AppSpacing::lg;
  AppTextStyle title = AppTextStyles::size16.c(AppColors::textPrimary);
  AppTextStyle label = AppTextStyles::size13.c(AppColors::textPrimary);
  AppTextStyle empty = AppTextStyles::size13.c(AppColors::textSecondary);
  AdaptiveColor chosenFill = AppColors::selected;
  AdaptiveColor chosenLabel = AppColors::brandStrong;
  AdaptiveColor mark = AppColors::brand;
  AdaptiveColor emptyBox = AppColors::textSecondary;
  AdaptiveColor hover = AppColors::textPrimary;
};

constexpr PickerLook kLook;

}  // namespace

// The listed rows: every item with its search key, the rows that match the query, and which
// items are chosen.
class PickerListModel final : public QAbstractListModel {
 public:
  // Search keys are worked out once per label here, so a keystroke only has to convert the query.
  PickerListModel(QStringList labels, QObject* parent) : QAbstractListModel(parent), labels_(std::move(labels)) {
    keys_.reserve(labels_.size());
    for (const QString& label : labels_) keys_ << pickerSearchKey(label);
    filter(QString());
  }

  int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(shown_.size()); }

  // Rows are positions in shown_, not item indices: if the query leaves items 2 and 5, row 1 reads
  // label 5 and answers 5 for kItemRole. The default in chosen_.value() covers the time before the
  // first setChosen().
  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid() || index.row() >= shown_.size()) return {};
    const int item = shown_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return labels_.at(item);
    if (role == kItemRole) return item;
    if (role == kChosenRole) return chosen_.value(item, false);
    return {};
  }

  // The query goes through the same key function as the labels, so both are compared in one form.
  // Walking the keys in order keeps the caller's order, and an empty key lists every item. The
  // reset also makes the view drop its current row, whose number could now mean another item.
  void filter(const QString& query) {
    const QString key = pickerSearchKey(query);
    beginResetModel();
    shown_.clear();
    for (int i = 0; i < keys_.size(); ++i) {
      if (key.isEmpty() || keys_.at(i).contains(key)) shown_ << i;
    }
    endResetModel();
  }

  // Flags are per item, not per listed row, so they stay right when the query changes. With
  // nothing listed there is no first or last index to report, hence the check.
  void setChosen(QList<bool> chosen) {
    chosen_ = std::move(chosen);
    if (!shown_.isEmpty()) Q_EMIT dataChanged(index(0), index(int(shown_.size()) - 1));
  }

  const QList<int>& shown() const { return shown_; }

  static constexpr int kItemRole = Qt::UserRole + 1;
  static constexpr int kChosenRole = Qt::UserRole + 2;

 private:
  QStringList labels_;
  QStringList keys_;
  QList<int> shown_;
  QList<bool> chosen_;
};

namespace {

// Paints from the model's roles and the view's current index, and keeps no choice of its own. A
// chosen row's fill takes precedence over the highlight of the current row.
class PickerRowDelegate final : public QStyledItemDelegate {
 public:
  PickerRowDelegate(bool multi, QObject* parent) : QStyledItemDelegate(parent), multi_(multi) {}

  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
    return {option.rect.width(), kLook.rowHeight};
  }

  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool chosen = index.data(PickerListModel::kChosenRole).toBool();
    const QRect r = option.rect;
    const bool rtl = option.direction == Qt::RightToLeft;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (chosen) {
      p->fillRect(r, kLook.chosenFill.resolved());
    } else if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget); view && view->currentIndex() == index) {
      // One highlighted row: the pointer makes the row it is over current (see "entered"), and
      // the arrow keys move on from there.
      p->fillRect(r, atOpacity(kLook.hover.resolved(), 0.05));
    }
    // The ring needs both flags, so it appears only when focus last moved by keyboard;
    // eventFilter() passes a Tab reason for this when it moves focus into the list.
    if ((option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_KeyboardFocusChange)) {
      p->setPen(QPen(kLook.mark.resolved(), 1.5));
      p->setBrush(Qt::NoBrush);
      p->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), AppRadius::sm, AppRadius::sm);
    }

    const int pad = kLook.rowPadding;
    const int mark = kLook.markSize;
    // The mark sits at the end side of the row.
    const QRect markBox(rtl ? r.left() + pad : r.right() - pad - mark + 1, r.center().y() - mark / 2, mark, mark);
    if (multi_) {
      const QRectF box = QRectF(markBox).adjusted(1, 1, -1, -1);
      if (chosen) {
        p->setPen(Qt::NoPen);
        p->setBrush(kLook.mark.resolved());
        p->drawRoundedRect(box, 4, 4);
        paintAppIcon(*p, AppIcon::check, box.adjusted(2, 2, -2, -2), QColor(Qt::white), 2.2);
      } else {
        p->setPen(QPen(kLook.emptyBox.resolved(), 1.6));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(box, 4, 4);
      }
    } else if (chosen) {
      paintAppIcon(*p, AppIcon::check, QRectF(markBox), kLook.mark.resolved(), 2);
    }

    const int textStart = pad;
    // Room for the mark is kept even on rows that have none, so a label neither moves nor is cut
    // differently when its row is chosen.
    const int textEnd = pad + mark + AppSpacing::md;
    const QRect textRect = rtl ? QRect(r.left() + textEnd, r.top(), r.width() - textStart - textEnd, r.height())
                               : QRect(r.left() + textStart, r.top(), r.width() - textStart - textEnd, r.height());
    const QFont font = kLook.label.font();
    p->setFont(font);
    p->setPen(chosen ? kLook.chosenLabel.resolved() : kLook.label.color->resolved());
    // AlignLeading follows the painter's direction, not the option's, so without this line a
    // right-to-left label could start at the wrong edge.
    p->setLayoutDirection(option.direction);
    // Digits are converted before eliding so that the width measured is that of the text drawn.
    const QString label = QFontMetrics(font).elidedText(displayDigits(index.data().toString()), Qt::ElideRight, textRect.width());
    p->drawText(textRect, int(Qt::AlignVCenter | Qt::AlignLeading) | Qt::TextSingleLine, label);
    p->restore();
  }

 private:
  bool multi_;
};

}  // namespace

QString AppPickerSheet::defaultSearchHint() { return QStringLiteral("جست\u200cوجو…"); }
QString AppPickerSheet::emptyText() { return QStringLiteral("موردی پیدا نشد"); }

QString AppPickerSheet::confirmLabel(int chosen) {
  if (chosen <= 0) return QStringLiteral("تأیید");
  return QStringLiteral("تأیید (%1 مورد)").arg(formatPersianNumber(chosen));
}

AppPickerSheet::AppPickerSheet(AppPickerSheetArgs args, QWidget* parent) : QWidget(parent), args_(std::move(args)) {
  setObjectName(QStringLiteral("appPickerSheet"));
  // Right to left whatever surrounds it.
  setLayoutDirection(Qt::RightToLeft);
  const bool multi = args_.mode == AppPickerSheetArgs::Mode::multi;
  // Repeated ids are dropped, keeping the first: 4, 7, 4 becomes 4, 7. The confirm button counts
  // this list and tapItem() relies on it to toggle.
  for (const qint64 id : std::as_const(args_.chosenIds)) {
    if (!chosen_.contains(id)) chosen_ << id;
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, multi ? kLook.sidePadding : 0);
  column->setSpacing(0);

  // Made first so that the sheet opens with the focus in the search field.
  AppTextFieldArgs searchArgs;
  searchArgs.hint = args_.searchHint.isEmpty() ? defaultSearchHint() : args_.searchHint;
  searchArgs.prefixIcon = AppIcon::search;
  search_ = new AppTextField(searchArgs, this);
  search_->setObjectName(QStringLiteral("pickerSearch"));

  auto* header = new QHBoxLayout;
  header->setContentsMargins(kLook.sidePadding, 0, kLook.sidePadding, AppSpacing::sm);
  header->setSpacing(AppSpacing::sm);
  auto* title = new AppText(args_.title, kLook.title, 1, this);
  title->setObjectName(QStringLiteral("pickerTitle"));
  header->addWidget(title, 1);
  clear_ = appTextButton(multi ? QStringLiteral("پاک کردن همه") : QStringLiteral("پاک کردن"), AppColors::brand);
  clear_->setObjectName(QStringLiteral("pickerClear"));
  clear_->setParent(this);
  header->addWidget(clear_);
  column->addLayout(header);

  auto* searchRow = new QHBoxLayout;
  searchRow->setContentsMargins(kLook.sidePadding, 0, kLook.sidePadding, 0);
  searchRow->addWidget(search_);
  column->addLayout(searchRow);
  column->addSpacing(AppSpacing::sm);

  model_ = new PickerListModel(args_.labels, this);
  list_ = new QListView(this);
  list_->setObjectName(QStringLiteral("pickerList"));
  list_->setModel(model_);
  list_->setItemDelegate(new PickerRowDelegate(multi, list_));
  list_->setFrameShape(QFrame::NoFrame);
  // Holds because sizeHint() gives every row the same height; the view can then measure one row
  // instead of all of them.
  list_->setUniformItemSizes(true);
  // The choice lives in chosen_ and the model's flags, so the view's own selection is switched off
  // to avoid a second, competing one.
  list_->setSelectionMode(QAbstractItemView::NoSelection);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
  // Without tracking, the view would emit entered only while a mouse button is held down.
  list_->setMouseTracking(true);
  list_->viewport()->setAttribute(Qt::WA_Hover);
  list_->viewport()->setAutoFillBackground(false);
  list_->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
  list_->installEventFilter(this);
  column->addWidget(list_, 1);

  empty_ = new AppText(emptyText(), kLook.empty, 1, this);
  empty_->setObjectName(QStringLiteral("pickerEmpty"));
  // Its hint rounds the text's width down; a little room keeps the sentence from being cut.
  empty_->setMinimumWidth(empty_->sizeHint().width() + AppSpacing::xs);
  column->addWidget(empty_, 1, Qt::AlignCenter);

  // Only multi mode has a confirm button; confirm_ stays null otherwise, so code that touches it
  // must check the mode. The count of 0 is a placeholder until refreshChoice() runs at the end of
  // the constructor.
  if (multi) {
    confirm_ = new AppButton(confirmLabel(0), AppButtonVariant::primary, AppButtonSize::large, this);
    confirm_->setObjectName(QStringLiteral("pickerConfirm"));
    confirm_->setExpand(true);
    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(kLook.sidePadding, kLook.sidePadding, kLook.sidePadding, 0);
    bottom->addWidget(confirm_);
    column->addLayout(bottom);
    connect(confirm_, &AppButton::pressed, this,
            [this] { OverlayHost::close(this, QVariant::fromValue(chosen_)); });
  }

  connect(search_, &AppTextField::changed, this, &AppPickerSheet::filter);
  search_->lineEdit()->installEventFilter(this);
  connect(list_, &QListView::entered, list_, [this](const QModelIndex& index) { list_->setCurrentIndex(index); });
  connect(list_, &QListView::clicked, this,
          [this](const QModelIndex& index) { tapItem(index.data(PickerListModel::kItemRole).toInt()); });
  // In single mode clearing is itself an answer and closes the sheet with kCleared, which is -1
  // and so can't be mistaken for a row. In multi mode it only empties the choice, and the user
  // still has to confirm.
  connect(clear_, &AppButton::pressed, this, [this] {
    if (args_.mode == AppPickerSheetArgs::Mode::single) {
      OverlayHost::close(this, kCleared);
      return;
    }
    chosen_.clear();
    refreshChoice();
  });
  setFocusProxy(search_);
  // These two come last because they use the model, the list, the empty text and both buttons.
  // They also settle the first view: an empty label list shows the sentence at once.
  filter(QString());
  refreshChoice();
}

AppPickerSheet::~AppPickerSheet() = default;

QString AppPickerSheet::query() const { return search_->text(); }

// Filters directly as well, so the rows are right on return whether or not setting the text emits
// a change; filtering twice gives the same rows.
void AppPickerSheet::setQuery(const QString& query) {
  search_->setText(query);
  filter(query);
}

QList<int> AppPickerSheet::shownRows() const { return model_->shown(); }

void AppPickerSheet::tapShown(int position) {
  if (position < 0 || position >= model_->shown().size()) return;
  tapItem(model_->shown().at(position));
}

// Exactly one of the list and the empty sentence is visible, so they take turns in the same part
// of the column.
void AppPickerSheet::filter(const QString& query) {
  model_->filter(query);
  const bool none = model_->shown().isEmpty();
  list_->setVisible(!none);
  empty_->setVisible(none);
}

// Takes an item index, not a listed position. Toggling removes the id or appends it at the end,
// which keeps the order of choosing: with 4, 7 chosen, tapping 4 twice leaves 7, 4. Items sharing
// an id are toggled together.
void AppPickerSheet::tapItem(int item) {
  if (item < 0 || item >= args_.labels.size()) return;
  if (args_.mode == AppPickerSheetArgs::Mode::single) {
    OverlayHost::close(this, item);
    return;
  }
  const qint64 id = args_.ids.value(item);
  if (chosen_.contains(id)) {
    chosen_.removeAll(id);
  } else {
    chosen_ << id;
  }
  refreshChoice();
}

// Rebuilds every flag instead of patching one. In multi mode an id without a listed item gets no
// flag but still counts: with ids 4, 7, 9 listed and 7, 12 chosen, only the second row is marked
// while the button says two. Single mode skips selected rows that are out of range.
void AppPickerSheet::refreshChoice() {
  QList<bool> flags(args_.labels.size(), false);
  if (args_.mode == AppPickerSheetArgs::Mode::single) {
    for (const int row : std::as_const(args_.selectedRows)) {
      if (row >= 0 && row < flags.size()) flags[row] = true;
    }
    clear_->setVisible(args_.showClear);
  } else {
    for (int i = 0; i < flags.size(); ++i) flags[i] = chosen_.contains(args_.ids.value(i));
    clear_->setVisible(!chosen_.isEmpty());
    confirm_->setLabel(confirmLabel(int(chosen_.size())));
  }
  model_->setChosen(std::move(flags));
}

bool AppPickerSheet::eventFilter(QObject* watched, QEvent* event) {
  // Down from the search field walks on into the list.
  if (watched == search_->lineEdit() && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && !model_->shown().isEmpty()) {
    // The Tab reason makes the focus ring show. The index is valid because the condition above
    // ruled out an empty list, and returning true keeps the key from the line edit.
    list_->setFocus(Qt::TabFocusReason);
    list_->setCurrentIndex(model_->index(0));
    return true;
  }
  if (watched == list_ && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // These keys act like a click on the current row. With no current row, as after a filter
    // reset, the key passes on to the list's normal handling.
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
      const QModelIndex current = list_->currentIndex();
      if (current.isValid()) {
        tapItem(current.data(PickerListModel::kItemRole).toInt());
        return true;
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

namespace detail {

// Not a coroutine itself, so the sheet is built during the call and not at the first await.
// Without a host it returns a task that finishes with no value, which callers see as a dismissal.
QCoro::Task<OverlayResult> openPickerSheet(QWidget* context, AppPickerSheetArgs args) {
  OverlayHost* host = context != nullptr ? OverlayHost::of(context) : nullptr;
  if (host == nullptr) {
    qWarning("showAppPicker: no overlay host serves this widget; nothing is picked");
    return []() -> QCoro::Task<OverlayResult> { co_return std::nullopt; }();
  }
  SheetArgs sheet;
  sheet.heightFraction = 0.75;
  return host->showSheet(new AppPickerSheet(std::move(args)), sheet);
}

// Taking the task by value keeps it alive in this coroutine's frame while it waits. A dismissal
// gives nullopt, whereas confirming with nothing chosen gives an empty list. The type read here
// must match the QList<qint64> that the confirm button stores.
QCoro::Task<std::optional<QList<qint64>>> pickedIds(QCoro::Task<OverlayResult> sheet) {
  const OverlayResult chosen = co_await std::move(sheet);
  if (!chosen.has_value()) co_return std::nullopt;
  co_return chosen->value<QList<qint64>>();
}

}  // namespace detail

}  // namespace brivel
