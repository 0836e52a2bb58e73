/*
 * Keeps a column of text rows in step with the entries of a controller. Each changed signal of the
 * controller runs sync(), which drops, creates, orders and numbers the rows; rows_ maps an entry
 * to its row. Typed text goes from the field to the entry, and text set on the entry comes back to
 * the field. The buttons and Enter only ask the controller to add or remove, and the rows follow
 * when it reports the change. Each row also sets its own height from the number of wrapped lines.
 */
#include "app/core/widgets/app_rules_editor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_styles.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/rules_controller.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr int kBadge = 28;
constexpr int kMaxLines = 3;

// Line breaks become blanks, one for one, so the caret stays where it was.
class OneLineFormatter final : public TextInputFormatter {
 public:
  // The length never changes: a pasted "a\r\nb" becomes "a", two blanks and "b".
  std::optional<TextEditValue> formatEdit(const TextEditValue& edited) const override {
    TextEditValue out = edited;
    for (QChar& c : out.text) {
      if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(QChar::ParagraphSeparator) ||
          c == QChar(QChar::LineSeparator)) {
        c = QLatin1Char(' ');
      }
    }
    return out;
  }
};

AppTextFieldStyle ruleFieldStyle() {
  AppTextFieldStyle st;
  st.field.fill = AppColors::surface;
  st.field.padding = QMargins(14, 12, 14, 12);
  st.field.text = AppTextStyles::size12.c(AppColors::textPrimary);
  st.field.hint = AppTextStyles::size11.c(AppColors::textMuted);
  st.field.border = AppColors::border;
  st.field.disabledBorder = AppColors::border;
  st.field.focusedBorder = AppColors::brand;
  st.field.focusedBorderWidth = 1;
  st.field.radius = AppRadius::md;
  return st;
}

}  // namespace

// The row's number in a tinted circle.
class RuleNumber : public QWidget {
 public:
  RuleNumber() { setFixedSize(kBadge, kBadge); }
  void setNumber(int number) {
    number_ = number;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor brand = AppColors::brand.resolved();
    p.setPen(Qt::NoPen);
    p.setBrush(atOpacity(brand, 0.15));
    p.drawEllipse(QRectF(rect()));
    p.setPen(brand);
    p.setFont(AppTextStyles::size11.font());
    p.drawText(rect(), Qt::AlignCenter, toPersianDigits(QString::number(number_)));
  }

 private:
  int number_ = 1;
};

RuleRow::RuleRow(RuleEntry* entry, QWidget* parent) : QWidget(parent), entry_(entry) {
  setObjectName(QStringLiteral("ruleRow"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // The circle sits 10 px down from the row's top, 10 px before the field.
  auto* badge = new QWidget;
  auto* badgeColumn = new QVBoxLayout(badge);
  badgeColumn->setContentsMargins(0, 10, 0, 0);
  number_ = new RuleNumber;
  number_->setObjectName(QStringLiteral("ruleNumber"));
  badgeColumn->addWidget(number_);
  row->addWidget(badge, 0, Qt::AlignTop);
  row->addSpacing(10);

  AppTextFieldArgs args;
  args.hint = AppRulesEditor::placeholder();
  args.maxLines = kMaxLines;
  // Enter is caught in eventFilter(); the formatter handles breaks that come in another way, such
  // as a paste.
  args.inputFormatters = {std::make_shared<OneLineFormatter>()};
  args.style = ruleFieldStyle();
  field_ = new AppTextField(args);
  field_->setObjectName(QStringLiteral("ruleField"));
  // Set before changed is connected, so filling the field does not write back to the entry. For
  // the same reason the constructor calls fitLines() itself at the end.
  field_->setText(entry->text());
  row->addWidget(field_, 1, Qt::AlignTop);
  row->addSpacing(AppSpacing::xs);

  remove_ = new AppIconButton(AppIcon::minusCircle, QStringLiteral("حذف قانون"));
  remove_->setObjectName(QStringLiteral("ruleRemove"));
  row->addWidget(remove_, 0, Qt::AlignTop);

  QPlainTextEdit* edit = field_->textEdit();
  // Tab moves on to the next widget instead of putting a tab into the rule.
  edit->setTabChangesFocus(true);
  edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  edit->installEventFilter(this);
  // The edit gets the keys, but the wrapping depends on the viewport's width, so both are watched.
  edit->viewport()->installEventFilter(this);
  connect(field_, &AppTextField::changed, this, [this](const QString& text) {
    // The row can outlive its entry, since sync() deletes rows later; the QPointer is null by
    // then.
    if (entry_ != nullptr) entry_->setText(text);
    fitLines();
  });
  // Text set on the entry by the page shows in the field.
  connect(entry, &RuleEntry::textChanged, this, [this](const QString& text) {
    // The test ends the round trip: typing sets the entry, whose signal can come back with the
    // text the field already holds.
    if (field_->text() != text) field_->setText(text);
  });
  connect(entry, &RuleEntry::focusRequested, this, [this] {
    QWidget* editor = field_->editor();
    // A request that arrives while the editor is hidden or disabled is dropped, not kept for
    // later.
    if (editor->isVisible() && editor->isEnabled()) editor->setFocus(Qt::OtherFocusReason);
  });
  connect(remove_, &AppIconButton::pressed, this, &RuleRow::removeRequested);
  fitLines();
}

// number_ is declared as a plain QWidget because RuleNumber is known only in this source file; the
// cast relies on the constructor storing a RuleNumber there.
void RuleRow::setNumber(int number) { static_cast<RuleNumber*>(number_)->setNumber(number); }

// Wraps the text a second time in a layout of its own and counts the lines, from 1 for an empty
// field up to kMaxLines.
int RuleRow::lineCount() const {
  QPlainTextEdit* edit = field_->textEdit();
  const QString text = edit->toPlainText();
  if (text.isEmpty()) return 1;
  // Laid out as the edit lays it out: its viewport's width, its wrapping, a caret's width spare.
  const qreal width = std::max(1.0, edit->viewport()->width() - 2 * edit->document()->documentMargin() - 1);
  // With a viewport 300 px wide and a document margin of 4, lines wrap at 300 - 8 - 1 = 291 px.
  // The lower bound of 1 covers a viewport that has no width yet.
  QTextLayout layout(text, edit->font());
  QTextOption option;
  option.setWrapMode(edit->wordWrapMode());
  option.setTextDirection(edit->layoutDirection());
  layout.setTextOption(option);
  layout.beginLayout();
  int lines = 0;
  // Stops one line past the limit, so a rule of ten lines costs four rounds and is then clamped to
  // 3.
  while (lines <= kMaxLines) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(width);
    ++lines;
  }
  layout.endLayout();
  return std::clamp(lines, 1, kMaxLines);
}

void RuleRow::fitLines() {
  QPlainTextEdit* edit = field_->textEdit();
  const int lineHeight = int(std::ceil(ruleFieldStyle().field.text.lineSpacing()));
  // With a line height of 18, two lines give 18 * 2 + 2 = 38 px.
  const int height = lineHeight * lineCount() + 2;
  // A new height resizes the viewport, which leads back here through eventFilter(); the second
  // pass finds the height unchanged and stops.
  if (edit->height() != height) edit->setFixedHeight(height);
  // Below the limit the field grows with its text and needs no bar; from three lines on it stops
  // growing and may have to scroll.
  edit->setVerticalScrollBarPolicy(lineCount() >= kMaxLines ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

bool RuleRow::eventFilter(QObject* watched, QEvent* event) {
  QPlainTextEdit* edit = field_->textEdit();
  if (watched == edit && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Consumed, so the edit inserts no line break. Modifiers are not looked at, so Shift+Enter
    // submits as well.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      Q_EMIT submitted();
      return true;
    }
  }
  if (watched == edit->viewport() && event->type() == QEvent::Resize) fitLines();
  return QWidget::eventFilter(watched, event);
}

QString AppRulesEditor::placeholder() { return QStringLiteral("مثلاً: کارت واکسیناسیون الزامی است"); }

AppRulesEditor::AppRulesEditor(RulesController* controller, bool enabled, QWidget* parent)
    : QWidget(parent), controller_(controller) {
  setObjectName(QStringLiteral("appRulesEditor"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  // Holds rule rows and nothing else, so a row's index here equals its entry's index in the
  // controller.
  rowsLayout_ = new QVBoxLayout;
  rowsLayout_->setContentsMargins(0, 0, 0, 0);
  rowsLayout_->setSpacing(0);
  column->addLayout(rowsLayout_);
  add_ = new AppButton(QStringLiteral("افزودن قانون"), AppButtonVariant::secondary, AppButtonSize::small);
  add_->setObjectName(QStringLiteral("rulesAdd"));
  add_->setIcon(AppIcon::plus);
  column->addWidget(add_, 0, Qt::AlignLeading);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Without a controller the editor stays empty and its add button has no effect.
  if (controller_ != nullptr) {
    connect(controller_, &RulesController::changed, this, &AppRulesEditor::sync);
    connect(add_, &AppButton::pressed, controller_, &RulesController::add);
  }
  setEnabled(enabled);
  // The connection only covers later changes; this builds the rows for entries that exist already.
  sync();
}

AppRulesEditor::~AppRulesEditor() = default;

// Read from the layout because the hash has no order. Rows waiting for deletion have left the
// layout and are not returned.
QList<RuleRow*> AppRulesEditor::rows() const {
  QList<RuleRow*> out;
  for (int i = 0; i < rowsLayout_->count(); ++i) {
    if (auto* row = qobject_cast<RuleRow*>(rowsLayout_->itemAt(i)->widget())) out << row;
  }
  return out;
}

// Brings the rows in line with the controller's list. When a, b, c becomes a, c, the row of b goes
// and the row of c moves to index 1 and shows number 2. Old rows must go first, or the indexes
// used below would count them too.
void AppRulesEditor::sync() {
  const QList<RuleEntry*> entries = controller_ != nullptr ? controller_->entries() : QList<RuleEntry*>{};
  // Rows of removed entries go (later: the press that removed one may still be running).
  for (auto it = rows_.begin(); it != rows_.end();) {
    // The key is only compared, not dereferenced: a removed entry may already be deleted.
    if (!entries.contains(it.key())) {
      rowsLayout_->removeWidget(it.value());
      // Leaving the layout does not hide a widget; without this the old row would stay visible
      // until it is deleted.
      it.value()->hide();
      it.value()->deleteLater();
      it = rows_.erase(it);
    } else {
      ++it;
    }
  }
  // Rows of kept entries keep their widgets, so focus and caret survive a change of the list.
  for (int i = 0; i < entries.size(); ++i) {
    RuleEntry* entry = entries.at(i);
    RuleRow* row = rows_.value(entry);
    if (row == nullptr) {
      row = new RuleRow(entry, this);
      // The gap below belongs to the row, so it goes away with it and an empty list leaves no
      // space above the button.
      row->setContentsMargins(0, 0, 0, AppSpacing::sm);
      rows_.insert(entry, row);
      connect(row, &RuleRow::removeRequested, this, [this, entry] {
        if (controller_ != nullptr) controller_->remove(entry);
      });
      connect(row, &RuleRow::submitted, this, [this, entry] {
        // last() must not be called on an empty list.
        if (controller_ == nullptr || controller_->entries().isEmpty()) return;
        // The comparison comes first, so the entry's text is read only when the entry is still in
        // the list. Enter in an earlier row or in a blank last one adds nothing.
        if (controller_->entries().last() == entry && !entry->text().trimmed().isEmpty()) controller_->add();
      });
    }
    rowsLayout_->removeWidget(row);
    // Rows before i are already in place, so i is this row's final index. For a new row the
    // removal above finds nothing to take out.
    rowsLayout_->insertWidget(i, row);
    row->setNumber(i + 1);
  }
}

}  // namespace brivel
