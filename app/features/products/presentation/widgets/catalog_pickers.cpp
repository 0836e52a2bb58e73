/*
 * Shows a flat option list or a category tree in an overlay sheet and turns what was tapped into a
 * CatalogPickerResult. A show function builds the sheet and awaits showPickerSheet; a tapped row
 * runs choose, which closes the overlay with an id, and fromAnswer maps that id back, with 0
 * standing for the all row. Both sheets hold their state in members and redraw through rebuild,
 * which empties the scrolled column and fills it with new PickerRow widgets. In the category sheet
 * the path and the search text together decide what is shown, and a typed query goes before the
 * path.
 */
#include "app/features/products/presentation/widgets/catalog_pickers.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

// One row of a picker: a title over an optional subtitle, tinted when selected, with a check
// mark or a children pill and chevron at its end. A click runs its action.
class PickerRow : public QWidget {
 public:
  // `check` only lets a selected row draw its mark; with `children` above zero the pill and
  // chevron take that place, whatever `check` says.
  PickerRow(QString title, QString subtitle, bool selected, bool check, int children, std::function<void()> onTap)
      : title_(std::move(title)), subtitle_(std::move(subtitle)), selected_(selected), check_(check), children_(children), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("catalogPickerRow"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(subtitle_.isEmpty() ? 44 : 56);
    setAccessibleName(title_);
  }
  const QString& title() const { return title_; }
  void tap() {
    if (onTap_) onTap_();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawn 1 px inside the widget, so the 1.5 px focus pen, which reaches 0.75 px past its path,
    // is not cut at the edge.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (selected_) {
      p.setPen(Qt::NoPen);
      p.setBrush(atOpacity(AppColors::brand, 0.1));
      p.drawRoundedRect(box, 10, 10);
    }
    if (hasFocus()) {
      p.setPen(QPen(QColor(AppColors::brand), 1.5));
      p.setBrush(Qt::NoBrush);
      p.drawRoundedRect(box, 10, 10);
    }
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    // The width already taken at the row's end, counted from its edge: right in a left-to-right
    // row, left in a mirrored one. Each mark drawn adds its width and a gap, and the text gets
    // what is left.
    int endSpace = 12;
    // Reads endSpace by reference, so every call places its box beside the marks drawn before it.
    // In a 300 px left-to-right row the chevron starts at 300 - 12 - 16 = 272; endSpace then
    // becomes 34 and the pill ends at 266, 6 px short of the chevron.
    const auto endRect = [&](int w) { return rtl ? QRectF(endSpace, 0, w, height()) : QRectF(width() - endSpace - w, 0, w, height()); };
    if (children_ > 0) {
      const QRectF chevron = endRect(16);
      paintAppIcon(p, rtl ? AppIcon::chevronLeft : AppIcon::chevronRight, chevron.adjusted(0, height() / 2.0 - 8, 0, -(height() / 2.0 - 8)),
                   AppColors::textSecondary);
      endSpace += 22;
      const QString pill = QString::number(children_) + QStringLiteral(" زیردسته");
      QFont f = font();
      f.setPixelSize(11);
      p.setFont(f);
      const int w = QFontMetrics(f).horizontalAdvance(pill) + 14;
      // Trims the full-height box to 22 px around the middle: at height 44 it runs from 11 to 33.
      // The radius of 11 is half of that, which makes the ends round.
      const QRectF pillBox = endRect(w).adjusted(0, height() / 2.0 - 11, 0, -(height() / 2.0 - 11));
      p.setPen(Qt::NoPen);
      p.setBrush(atOpacity(AppColors::textSecondary, 0.12));
      p.drawRoundedRect(pillBox, 11, 11);
      p.setPen(QColor(AppColors::textSecondary));
      p.drawText(pillBox, Qt::AlignCenter, pill);
      endSpace += w + 8;
    } else if (check_ && selected_) {
      const QRectF mark = endRect(18);
      paintAppIcon(p, AppIcon::check, mark.adjusted(0, height() / 2.0 - 9, 0, -(height() / 2.0 - 9)), AppColors::brand);
      endSpace += 26;
    }
    QFont f = font();
    f.setPixelSize(13);
    p.setFont(f);
    p.setPen(QColor(selected_ ? AppColors::brand : AppColors::textPrimary));
    const QRectF text = rtl ? QRectF(endSpace, 0, width() - endSpace - 12, height()) : QRectF(12, 0, width() - endSpace - 12, height());
    if (subtitle_.isEmpty()) {
      p.drawText(text, Qt::AlignVCenter | Qt::AlignLeading, title_);
      return;
    }
    // Title and subtitle meet around the middle. At height 56 the title sits on the bottom of 6 to
    // 28 and the subtitle hangs from the top of 30 to 52.
    p.drawText(text.adjusted(0, 6, 0, -height() / 2.0), Qt::AlignBottom | Qt::AlignLeading, title_);
    f.setPixelSize(11);
    p.setFont(f);
    p.setPen(QColor(AppColors::textSecondary));
    p.drawText(text.adjusted(0, height() / 2.0 + 2, 0, -4), Qt::AlignTop | Qt::AlignLeading,
               QFontMetrics(f).elidedText(subtitle_, Qt::ElideRight, int(text.width())));
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    // A press that is dragged off the row before its release does not count as a tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tap();
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
      tap();
      return;
    }
    // QWidget's handler ignores the key, so it goes on to the parent. This is how Esc pressed on a
    // focused row reaches the category sheet's own handler.
    QWidget::keyPressEvent(event);
  }

 private:
  QString title_, subtitle_;
  bool selected_, check_;
  int children_;
  std::function<void()> onTap_;
};

// Empties a column for the next rebuild. A rebuild may run inside the tap of one of these very
// rows, so the widgets are deleted later, from the event loop, and not while their handler is
// still on the stack. Detaching them at once keeps the old rows out of the sheet meanwhile. takeAt
// hands over the layout item, which has to be deleted apart from its widget.
void clearRows(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
}

// Adds a scroll area that takes the spare height of `into` and returns the column inside it, where
// the rows go. The layout is set on the content before setWidget, as QScrollArea requires, and the
// scroll area then owns the content.
QVBoxLayout* scrolledColumn(QVBoxLayout* into) {
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, AppSpacing::md);
  column->setSpacing(2);
  // Keeps a short list together at the top; without it the rows would spread over the whole
  // viewport.
  column->setAlignment(Qt::AlignTop);
  auto* scroll = new QScrollArea;
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  scroll->setWidget(content);
  into->addWidget(scroll, 1);
  return column;
}

// Reads the labels back from the widgets, so it tells what is really shown. The cast passes over
// icons and plain texts; it is a dynamic_cast because PickerRow has no Q_OBJECT for qobject_cast
// to work with.
QStringList labelsIn(const QVBoxLayout* layout) {
  QStringList labels;
  for (int i = 0; i < layout->count(); ++i)
    if (auto* row = dynamic_cast<PickerRow*>(layout->itemAt(i)->widget())) labels << row->title();
  return labels;
}

AppIconButton* closeButton(QWidget* sheet) {
  auto* close = new AppIconButton(AppIcon::close, QStringLiteral("بستن"));
  close->setObjectName(QStringLiteral("catalogPickerClose"));
  // With the sheet as context object the connection ends when the sheet is destroyed, so the
  // captured pointer is not used after that.
  QObject::connect(close, &AppIconButton::pressed, sheet, [sheet] { OverlayHost::dismiss(sheet); });
  return close;
}

AppTextField* searchBox(const QString& hint) {
  auto* field = new AppTextField(AppTextFieldArgs{.hint = hint, .prefixIcon = AppIcon::search});
  field->setObjectName(QStringLiteral("catalogPickerSearch"));
  return field;
}

}  // namespace

// Keeps three outcomes apart: no answer gives chosen = false, 0 gives chosen = true without an id,
// and 7 gives chosen = true with id 7. Since 0 is taken by the all row, no option may use it as
// its id.
CatalogPickerResult CatalogPickerResult::fromAnswer(std::optional<qint64> answer) {
  if (!answer) return {};
  if (*answer == 0) return {true, std::nullopt};
  return {true, answer};
}

// Walks the tree depth first, so a category comes before its descendants and siblings keep their
// order. Each label is passed down as the prefix of the next level: A with child B and grandchild
// C gives "A", "A › B" and "A › B › C".
QList<FlatCategoryEntry> flattenCategories(const QList<CatalogFilterOption>& options, const QString& prefix) {
  QList<FlatCategoryEntry> flat;
  for (const CatalogFilterOption& o : options) {
    const QString label = prefix.isEmpty() ? o.name : prefix + QStringLiteral(" › ") + o.name;
    flat.append({o, label});
    if (!o.children.isEmpty()) flat << flattenCategories(o.children, label);
  }
  return flat;
}

// search_ stays null when the list is not searchable, and rebuild takes that as an empty query.
// list_ has to be set before the first rebuild, which clears and fills it.
CatalogOptionSheet::CatalogOptionSheet(QString title, QString allLabel, QList<CatalogFilterOption> options, std::optional<qint64> selected,
                                       bool searchable, QWidget* parent)
    : QWidget(parent), allLabel_(std::move(allLabel)), options_(std::move(options)), selected_(selected) {
  setObjectName(QStringLiteral("catalogOptionSheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, 0);
  column->setSpacing(AppSpacing::sm);
  auto* head = new QHBoxLayout;
  head->addWidget(new AppIconView(AppIcon::sliders, 20, AppColors::brand));
  head->addWidget(new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1), 1);
  head->addWidget(closeButton(this));
  column->addLayout(head);
  if (searchable) {
    search_ = searchBox(QStringLiteral("جست\u200cوجو در گزینه\u200cها..."));
    connect(search_, &AppTextField::changed, this, &CatalogOptionSheet::rebuild);
    column->addWidget(search_);
  }
  list_ = scrolledColumn(column);
  rebuild();
}

// The id travels as a qint64 in a QVariant; showPickerSheet reads it back with toLongLong.
void CatalogOptionSheet::choose(qint64 id) { OverlayHost::close(this, QVariant::fromValue(id)); }

QStringList CatalogOptionSheet::rowLabels() const { return labelsIn(list_); }

// Runs once at the start and again at every change of the search text. The all row stays whatever
// is typed; the others stay when their name contains the trimmed query, case ignored, so " SAM "
// keeps "Samsung".
void CatalogOptionSheet::rebuild() {
  clearRows(list_);
  const QString query = search_ ? search_->text().trimmed().toLower() : QString();
  list_->addWidget(new PickerRow(allLabel_, {}, !selected_, true, 0, [this] { choose(0); }));
  for (const CatalogFilterOption& o : options_) {
    if (!query.isEmpty() && !o.name.toLower().contains(query)) continue;
    const qint64 id = o.id;
    // selected_ is an optional: while it is empty it equals no id, and only the all row above is
    // marked.
    list_->addWidget(new PickerRow(o.name, {}, selected_ == o.id, true, 0, [this, id] { choose(id); }));
  }
}

// search_ must exist before the first rebuild, since query reads it without a null check; the same
// goes for the back button, icon, crumb, title and body that rebuild sets.
CatalogCategorySheet::CatalogCategorySheet(QList<CatalogFilterOption> roots, std::optional<qint64> selected, QWidget* parent)
    : QWidget(parent), roots_(std::move(roots)), selected_(selected) {
  setObjectName(QStringLiteral("catalogCategorySheet"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(AppSpacing::md, AppSpacing::sm, AppSpacing::md, 0);
  column->setSpacing(AppSpacing::sm);
  auto* head = new QHBoxLayout;
  icon_ = new AppIconView(AppIcon::folder, 20, AppColors::brand);
  head->addWidget(icon_);
  auto* back = new AppIconButton(AppIcon::chevronRight, QStringLiteral("بازگشت به دسته\u200cبندی قبلی"));
  back->setObjectName(QStringLiteral("catalogCategoryBack"));
  connect(back, &AppIconButton::pressed, this, &CatalogCategorySheet::goBack);
  back_ = back;
  head->addWidget(back_);
  auto* titles = new QVBoxLayout;
  titles->setSpacing(0);
  crumb_ = new AppText(QString(), AppTextStyles::size11.c(AppColors::textSecondary), 1);
  crumb_->setObjectName(QStringLiteral("catalogCategoryCrumb"));
  title_ = new AppText(QString(), AppTextStyles::size16.c(AppColors::textPrimary), 1);
  title_->setObjectName(QStringLiteral("catalogCategoryTitle"));
  titles->addWidget(crumb_);
  titles->addWidget(title_);
  head->addLayout(titles, 1);
  head->addWidget(closeButton(this));
  column->addLayout(head);
  search_ = searchBox(QStringLiteral("جست\u200cوجو در دسته\u200cبندی\u200cها و زیردسته\u200cها..."));
  connect(search_, &AppTextField::changed, this, &CatalogCategorySheet::rebuild);
  column->addWidget(search_);
  body_ = scrolledColumn(column);
  rebuild();
}

QString CatalogCategorySheet::query() const { return search_->text().trimmed().toLower(); }

QString CatalogCategorySheet::titleText() const {
  if (!query().isEmpty()) return QStringLiteral("نتایج جست\u200cوجوی دسته\u200cبندی");
  return path_.isEmpty() ? QStringLiteral("انتخاب دسته\u200cبندی اصلی") : path_.last().name;
}

// Names the way to the open category without the category itself, which the title shows. With path
// A, B, C the crumb is "A › B" and the title C; with A alone it is the fixed label of the top
// level. It is empty at the top and during a search.
QString CatalogCategorySheet::breadcrumb() const {
  if (path_.isEmpty() || !query().isEmpty()) return {};
  if (path_.size() == 1) return QStringLiteral("دسته\u200cبندی\u200cهای اصلی");
  QStringList names;
  for (qsizetype i = 0; i + 1 < path_.size(); ++i) names << path_[i].name;
  return names.join(QStringLiteral(" › "));
}

QStringList CatalogCategorySheet::rowLabels() const { return labelsIn(body_); }

// The path keeps a copy of the category with its children, and rebuild lists those. While a query
// is typed the path still grows, but the matches stay on screen until the field is emptied.
void CatalogCategorySheet::open(const CatalogFilterOption& category) {
  path_.append(category);
  rebuild();
}

void CatalogCategorySheet::goBack() {
  if (path_.isEmpty()) {
    OverlayHost::dismiss(this);
    return;
  }
  path_.removeLast();
  rebuild();
}

void CatalogCategorySheet::choose(qint64 id) { OverlayHost::close(this, QVariant::fromValue(id)); }

// Accepting the key stops it here, so nothing above the sheet acts on the same press. Key_Back is
// the back key of Android devices.
void CatalogCategorySheet::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
    goBack();
    event->accept();
    return;
  }
  QWidget::keyPressEvent(event);
}

void CatalogCategorySheet::rebuild() {
  clearRows(body_);
  const QString q = query();
  // The back button and the folder icon share one place in the head: the button shows below the
  // top level, the icon at the top and during a search.
  const bool deeper = !path_.isEmpty() && q.isEmpty();
  back_->setVisible(deeper);
  icon_->setVisible(!deeper);
  crumb_->setText(breadcrumb());
  crumb_->setVisible(!breadcrumb().isEmpty());
  title_->setText(titleText());
  if (!q.isEmpty()) {
    bool any = false;
    // Searches the whole tree from the roots, not just the open level. The loop keeps the
    // flattened list alive until it ends, so the rows take their id by value.
    for (const FlatCategoryEntry& e : flattenCategories(roots_)) {
      // The path counts too, so a query that matches a parent also brings in everything below it.
      if (!e.option.name.toLower().contains(q) && !e.pathLabel.toLower().contains(q)) continue;
      any = true;
      const qint64 id = e.option.id;
      // A match is chosen by its tap even if it has children; going down a level is possible only
      // without a query.
      body_->addWidget(new PickerRow(e.option.name, e.pathLabel, selected_ == id, true, 0, [this, id] { choose(id); }));
    }
    if (!any) {
      auto* none = new AppText(QStringLiteral("دسته\u200cبندی مورد نظر یافت نشد"), AppTextStyles::size13.c(AppColors::textSecondary), 0);
      none->setObjectName(QStringLiteral("catalogCategoryNoMatch"));
      none->setAlignment(Qt::AlignCenter);
      body_->addWidget(new AppIconView(AppIcon::search, 28, AppColors::textMuted), 0, Qt::AlignHCenter);
      body_->addWidget(none);
    }
    return;
  }
  // A reference into roots_ or the last path entry, not a copy. It holds because path_ is not
  // changed before this function ends.
  const QList<CatalogFilterOption>& level = path_.isEmpty() ? roots_ : path_.last().children;
  if (path_.isEmpty()) {
    body_->addWidget(new PickerRow(QStringLiteral("همه دسته\u200cبندی\u200cها"), QStringLiteral("نمایش تمامی محصولات بدون فیلتر دسته\u200cبندی"), !selected_, true, 0,
                                   [this] { choose(0); }));
  } else {
    const CatalogFilterOption parent = path_.last();
    // Takes the open category itself, children included, so a choice is possible without going
    // down to a leaf.
    body_->addWidget(new PickerRow(QStringLiteral("همه محصولات ") + parent.name, QStringLiteral("انتخاب کل دسته\u200cبندی شامل همه زیردسته\u200cهای آن"),
                                   selected_ == parent.id, true, 0, [this, id = parent.id] { choose(id); }));
    body_->addWidget(new AppText(QStringLiteral("زیردسته\u200cهای ") + parent.name, AppTextStyles::size11.c(AppColors::textSecondary), 1));
  }
  // Tapping rows leads here only when the roots are empty, as a row opens only a category that has
  // children; a direct call of open with a leaf gets here as well.
  if (level.isEmpty()) {
    auto* none = new AppText(QStringLiteral("زیردسته\u200cای موجود نیست"), AppTextStyles::size13.c(AppColors::textSecondary), 0);
    none->setAlignment(Qt::AlignCenter);
    body_->addWidget(none);
    return;
  }
  for (const CatalogFilterOption& c : level) {
    if (c.children.isEmpty()) {
      body_->addWidget(new PickerRow(c.name, {}, selected_ == c.id, true, 0, [this, id = c.id] { choose(id); }));
    } else {
      // The lambda owns a copy of the category, because open changes path_, where the list being
      // looped over may live. The pill counts direct children only, and the row is tinted when it
      // is itself the selection, not when a descendant is.
      body_->addWidget(new PickerRow(c.name, {}, selected_ == c.id, false, int(c.children.size()), [this, c] { open(c); }));
    }
  }
}

namespace {

// Takes over a sheet built without a parent: with no overlay host to receive it, the sheet is
// deleted here and the result says nothing was chosen. An empty answer means the sheet was closed
// without a choice, which is not the same as the all row's 0.
QCoro::Task<CatalogPickerResult> showPickerSheet(QWidget* context, QWidget* sheet, qreal height, bool dismissible) {
  OverlayHost* host = OverlayHost::of(context);
  if (!host) {
    delete sheet;
    co_return CatalogPickerResult{};
  }
  SheetArgs args;
  args.heightFraction = height;
  args.maxHeightFraction = height;
  args.maxWidth = 620;
  args.dismissible = dismissible;
  const OverlayResult answer = co_await host->showSheet(sheet, args);
  if (!answer) co_return CatalogPickerResult{};
  co_return CatalogPickerResult::fromAnswer(answer->toLongLong());
}

}  // namespace

QCoro::Task<CatalogPickerResult> showCatalogOptionPicker(QWidget* context, QString allLabel, QList<CatalogFilterOption> options,
                                                         std::optional<qint64> selected, QString title, bool searchable) {
  auto* sheet = new CatalogOptionSheet(std::move(title), std::move(allLabel), std::move(options), selected, searchable);
  // A searchable list gets more height, 0.78 against 0.58.
  co_return co_await showPickerSheet(context, sheet, searchable ? 0.78 : 0.58, true);
}

QCoro::Task<CatalogPickerResult> showCatalogCategoryPicker(QWidget* context, QList<CatalogFilterOption> roots, std::optional<qint64> selected) {
  auto* sheet = new CatalogCategorySheet(std::move(roots), selected);
  // Esc goes up a level before it closes: the sheet handles it, not the host.
  co_return co_await showPickerSheet(context, sheet, 0.82, false);
}

}  // namespace brivel
