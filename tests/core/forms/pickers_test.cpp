/*
 * Tests the search picker sheet and the form field that opens it, from the key that folds letters
 * up to the answer a caller receives. Each sheet test starts a picker task, which puts the sheet
 * on screen at once, drives the sheet with keys and clicks, and then runs the task to read its
 * answer. The sheet must be answered or dismissed before the task is run, since that is what ends
 * it. The cases share one constant list of cities, and expected rows and ids are positions in it.
 * The field tests open no sheet except the last, which joins field and picker.
 */
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

#include <functional>

#include "app/core/utils/persian_search.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/widget_support.h"
#include "tests/support/overlay_window_test.h"
#include "tests/support/task_runner.h"
#include "tests/support/type_text.h"

namespace brivel {
namespace {

using test::runTask;
using test::tap;
using test::typeText;

struct City {
  qint64 id;
  QString name;
  friend bool operator==(const City&, const City&) = default;
};

QString nameOf(const City& c) { return c.name; }
qint64 idOf(const City& c) { return c.id; }

// The order matters: tests name cities by index, and the id is the index plus one, so
// kCities.at(2) has id 3. Rows 1 and 5 start with the same letters, which gives a filter that
// leaves two rows, and row 2 carries a zero-width non-joiner.
const QList<City> kCities{
    {1, QStringLiteral("تهران")},     {2, QStringLiteral("کرمان")},          {3, QStringLiteral("علی‌آباد کتول")},
    {4, QStringLiteral("یزد")},       {5, QStringLiteral("Kish Island")},    {6, QStringLiteral("کرمانشاه")},
};

TEST(PickerSearchKey, FoldsArabicLettersCaseSpacesAndZeroWidthNonJoiners) {
  struct Case {
    QString query;
    QString label;
    // Whether the label stays in the list for this query. Both sides are folded before they are
    // compared, so the cases put the odd letter or blank in the query as well as in the label.
    bool listed;
  };
  // A query may be just the start of a label: "  kish\tISL ", read without case and blanks, is
  // kishisl, which begins kishisland. Queries made only of blanks or non-joiners fold to nothing
  // and so filter nothing out.
  const Case cases[] = {
      {QStringLiteral("كرمان"), QStringLiteral("کرمان"), true},          // Arabic kaf finds Persian kaf
      {QStringLiteral("يزد"), QStringLiteral("یزد"), true},              // Arabic yeh finds Persian yeh
      {QStringLiteral("یزد"), QStringLiteral("يزد"), true},              // and the other way round
      {QStringLiteral("علی آباد"), QStringLiteral("علی‌آباد کتول"), true},  // blank against a ZWNJ
      {QStringLiteral("علیآباد"), QStringLiteral("علی‌آباد"), true},      // nothing against a ZWNJ
      {QStringLiteral("علی‌آباد"), QStringLiteral("علی آباد"), true},     // ZWNJ against a blank
      {QStringLiteral("  kish\tISL "), QStringLiteral("Kish Island"), true},
      {QStringLiteral("   "), QStringLiteral("هرچه"), true},            // an empty key lists all
      {QStringLiteral("\u200C"), QStringLiteral("هرچه"), true},
      {QStringLiteral("مشهد"), QStringLiteral("تهران"), false},
      {QStringLiteral("۱۲"), QStringLiteral("منطقه 12"), false},  // digits are not folded
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pickerMatches(c.query, c.label), c.listed) << c.query.toStdString() << " / " << c.label.toStdString();
  }
  // Checks the key itself: the Arabic yeh and kaf become their Persian forms, and the blanks and
  // the non-joiner between the words vanish instead of shrinking to one blank.
  EXPECT_EQ(pickerSearchKey(QStringLiteral("علي \u200C كي")), QStringLiteral("علیکی"));
}

// Helpers for driving an open sheet. They are public because the case tables below reach them
// through a PickerSheetTest reference, and C++ would refuse protected members there, even inside a
// test derived from this class.
class PickerSheetTest : public test::OverlayWindowTest {
 public:
  AppPickerSheet* sheet() const { return top<AppPickerSheet>(); }
  QStringList shownLabels() const {
    QStringList labels;
    // shownRows() gives indices into the full list, not positions on screen, so the labels can be
    // read from kCities. This holds only for sheets opened with kCities.
    for (const int row : sheet()->shownRows()) labels << kCities.at(row).name;
    return labels;
  }
  // Types into the sheet's search field key by key, as a user would.
  void search(const QString& text) {
    // Adds to what the field already holds. A test that wants a fresh query calls clearSearch()
    // first.
    QLineEdit* edit = sheet()->searchField()->lineEdit();
    edit->setFocus();
    typeText(edit, text);
  }
  void clearSearch() {
    QLineEdit* edit = sheet()->searchField()->lineEdit();
    // Backspace removes the character before the cursor, so the loop relies on the cursor standing
    // at the end of the text, where typing leaves it.
    edit->setFocus();
    while (!edit->text().isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
  }
  // A real click on the listed row at `position`.
  void clickRow(int position) {
    // The position counts the rows left by the current filter: after a search that leaves one
    // city, position 0 is that city, whatever its index in kCities.
    QListView* list = sheet()->list();
    const QRect r = list->visualRect(list->model()->index(position, 0));
    // A row that is not laid out has no valid rectangle. The ASSERT leaves only this helper, so
    // the calling test goes on and fails on its later checks too.
    ASSERT_TRUE(r.isValid());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
  }
};

// Walks one sheet through a whole search: narrowed, emptied, restored, narrowed again and answered
// from the keyboard. The later steps depend on the text left by the earlier ones.
TEST_F(PickerSheetTest, SearchNarrowsAsTypedShowsNothingFoundAndClearingRestoresTheGivenOrder) {
  auto picked = showAppPicker<City>(window_.get(), kCities, nameOf, QStringLiteral("انتخاب شهر"));
  ASSERT_NE(sheet(), nullptr);
  EXPECT_EQ(sheet()->searchField()->lineEdit()->placeholderText(), QStringLiteral("جست\u200cوجو…"));
  EXPECT_EQ(shownLabels().size(), kCities.size());

  search(QStringLiteral("كرمان"));  // Arabic kaf, typed key by key
  // The parentheses keep the commas inside the braces from being read as separate macro arguments.
  EXPECT_EQ(shownLabels(), (QStringList{QStringLiteral("کرمان"), QStringLiteral("کرمانشاه")}));
  EXPECT_FALSE(sheet()->emptyLabel()->isVisible());

  // This letter joins the text already typed, so the query is now a six-letter word that no city
  // has. Alone it would still list row 3, which starts with it.
  search(QStringLiteral("ی"));
  EXPECT_TRUE(shownLabels().isEmpty());
  EXPECT_TRUE(sheet()->emptyLabel()->isVisible());
  EXPECT_FALSE(sheet()->list()->isVisible());
  EXPECT_EQ(sheet()->emptyLabel()->text(), QStringLiteral("موردی پیدا نشد"));

  // Emptying the field must bring back every row in the order of kCities, not in the order of the
  // last match.
  clearSearch();
  QStringList all;
  for (const City& c : kCities) all << c.name;
  EXPECT_EQ(shownLabels(), all);
  EXPECT_TRUE(sheet()->list()->isVisible());

  search(QStringLiteral("علي آباد"));  // Arabic yeh and a blank where the label has a ZWNJ
  EXPECT_EQ(shownLabels(), QStringList{QStringLiteral("علی‌آباد کتول")});
  // From the keyboard: Down into the list, Enter picks.
  QTest::keyClick(sheet()->searchField()->lineEdit(), Qt::Key_Down);
  // Enter is sent to the list below, so the test stops here if Down did not move the focus there.
  ASSERT_EQ(QApplication::focusWidget(), sheet()->list());
  QTest::keyClick(sheet()->list(), Qt::Key_Return);
  const auto result = runTask(std::move(picked));
  ASSERT_TRUE(result.has_value());
  EXPECT_FALSE(result->cleared);
  // The picked row stood at position 0 of the filtered list, yet the answer is the item at index
  // 2: the sheet has to map the position back to the source item.
  EXPECT_EQ(result->value, kCities.at(2));
  // Answering must also take the sheet's layer off the overlay host.
  EXPECT_EQ(host_->layerCount(), 0);
}

// The pointer's row and the keyboard's row were two highlighted rows; the row under the pointer
// becomes the current one, the arrow keys go on from it and Enter picks it.
TEST_F(PickerSheetTest, ThePointersRowIsTheKeyboardsRow) {
  auto picked = showAppPicker<City>(window_.get(), kCities, nameOf, QStringLiteral("انتخاب شهر"));
  ASSERT_NE(sheet(), nullptr);
  QListView* list = sheet()->list();
  // The signal is emitted by hand, which stands in for the pointer moving onto row 1 without
  // depending on a real cursor position.
  Q_EMIT list->entered(list->model()->index(1, 0));
  EXPECT_EQ(list->currentIndex().row(), 1);
  // Giving the list the focus must leave row 1 current; Down then goes to row 2, and Enter returns
  // kCities.at(2).
  list->setFocus(Qt::MouseFocusReason);
  QTest::keyClick(list, Qt::Key_Down);
  EXPECT_EQ(list->currentIndex().row(), 2);
  QTest::keyClick(list, Qt::Key_Return);
  const auto result = runTask(std::move(picked));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->value, kCities.at(2));
}

// A single choice has three kinds of answer: no result when dismissed, a result with cleared set
// and no value, and a result holding the chosen item. Each case opens its own sheet, acts on it
// and checks which kind came back.
TEST_F(PickerSheetTest, SingleChoiceAnswersOnTapClearAndDismiss) {
  using Result = std::optional<PickerResult<City>>;
  struct Case {
    const char* name;
    std::optional<City> selected;
    bool allowClear;
    bool clearShown;
    // Runs while the sheet is open and has to close it; check then receives the finished task's
    // result.
    std::function<void(PickerSheetTest&)> act;
    std::function<void(const Result&)> check;
  };
  const Case cases[] = {
      {"tapping the selected row returns it again", kCities.at(1), true, true,
       [](PickerSheetTest& t) { t.clickRow(1); },
       [](const Result& r) {
         // A failed ASSERT returns from this lambda only, which is enough to keep the lines below
         // from reading an empty result.
         ASSERT_TRUE(r.has_value());
         EXPECT_FALSE(r->cleared);
         EXPECT_EQ(r->value, kCities.at(1));
       }},
      {"clear with a current choice", kCities.at(1), true, true,
       [](PickerSheetTest& t) { tap(t.sheet()->clearButton()); },
       [](const Result& r) {
         ASSERT_TRUE(r.has_value());
         EXPECT_TRUE(r->cleared);
         EXPECT_FALSE(r->value.has_value());
       }},
      {"allowClear without a choice shows no clear button", std::nullopt, true, false,
       [](PickerSheetTest& t) { t.clickRow(3); },
       [](const Result& r) {
         ASSERT_TRUE(r.has_value());
         EXPECT_EQ(r->value, kCities.at(3));
       }},
      {"a choice without allowClear shows no clear button", kCities.at(0), false, false,
       [](PickerSheetTest&) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape); },
       [](const Result& r) { EXPECT_FALSE(r.has_value()); }},
      {"a click on the backdrop dismisses", std::nullopt, false, false,
       [](PickerSheetTest& t) { QTest::mouseClick(t.host_->topLayer(), Qt::LeftButton, {}, QPoint(5, 5)); },
       [](const Result& r) { EXPECT_FALSE(r.has_value()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto picked = showAppPicker<City>(window_.get(), kCities, nameOf, QStringLiteral("شهر"), c.selected,
                                      QStringLiteral("نام شهر"), c.allowClear);
    ASSERT_NE(sheet(), nullptr);
    // The clear button needs both allowClear and a current choice. The cases cover all four
    // combinations, and only the one with both shows it.
    EXPECT_EQ(sheet()->clearButton()->isVisible(), c.clearShown);
    // The Escape case also relies on this focus: its key goes to the focused search field and must
    // still close the sheet.
    EXPECT_EQ(QApplication::focusWidget(), sheet()->searchField()->lineEdit()) << "typing searches at once";
    c.act(*this);
    c.check(runTask(std::move(picked)));
    // Each case must leave the host empty, because sheet() looks up the top layer and the next
    // case would otherwise start over an old one.
    EXPECT_EQ(host_->layerCount(), 0);
  }
}

// Compares pixels, since the highlight is something painted. The chosen city is index 5 in the
// full list but row 1 once the search has left two cities, so a highlight tied to the old position
// would miss it.
TEST_F(PickerSheetTest, TheSelectedRowIsHighlightedEvenWhenFilteredIn) {
  auto picked = showAppPicker<City>(window_.get(), kCities, nameOf, QStringLiteral("شهر"), kCities.at(5));
  search(QStringLiteral("کرمان"));
  const QListView* list = sheet()->list();
  const QImage shot = window_->grab().toImage();
  // visualRect() is relative to the viewport while the image covers the whole window, so every
  // sample point is shifted by the viewport's place in the window.
  const QPoint offset = list->viewport()->mapTo(window_.get(), QPoint());
  // Samples the row's background at half the list's width, 3 pixels below the row's top edge.
  const QPoint chosenRow = list->visualRect(list->model()->index(1, 0)).topLeft() + QPoint(list->width() / 2, 3) + offset;
  const QPoint otherRow = list->visualRect(list->model()->index(0, 0)).topLeft() + QPoint(list->width() / 2, 3) + offset;
  EXPECT_EQ(shot.pixelColor(chosenRow), AppColors::selected.resolved());
  EXPECT_NE(shot.pixelColor(otherRow), AppColors::selected.resolved());
  // Dismisses the sheet so that the task can finish; having a preselected city does not turn a
  // dismissal into an answer.
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(runTask(std::move(picked)).has_value());
}

// Follows the chosen ids through the toggles: {4, 99}, then {4, 99, 1}, then {99, 1} and last {99,
// 1, 6}. The count on the button goes from 2 to 3, and a newly chosen id goes to the end.
TEST_F(PickerSheetTest, MultiChoiceTogglesCountsUnlistedIdsAndKeepsTheOrderOfChoosing) {
  // Id 99 belongs to no listed item: it stays chosen and counts.
  auto picked = showAppMultiPicker<City>(window_.get(), idOf, kCities, nameOf, {4, 99}, QStringLiteral("شهرها"));
  ASSERT_NE(sheet(), nullptr);
  AppButton* confirm = sheet()->confirmButton();
  EXPECT_EQ(confirm->label(), QStringLiteral("تأیید (۲ مورد)"));
  EXPECT_TRUE(sheet()->clearButton()->isVisible());
  EXPECT_EQ(sheet()->clearButton()->label(), QStringLiteral("پاک کردن همه"));

  clickRow(0);  // choose تهران
  search(QStringLiteral("يزد"));
  clickRow(0);  // un-choose یزد through the filtered list
  // Needed before the next click: position 5 exists only in the unfiltered list.
  clearSearch();
  clickRow(5);  // choose کرمانشاه
  EXPECT_EQ(confirm->label(), QStringLiteral("تأیید (۳ مورد)"));
  EXPECT_EQ(host_->layerCount(), 1) << "toggling keeps the sheet open";
  tap(confirm);
  const auto ids = runTask(std::move(picked));
  ASSERT_TRUE(ids.has_value());
  EXPECT_EQ(*ids, (QList<qint64>{99, 1, 6}));
}

// Keeps two answers apart that are easy to mix up: a confirmed empty list means "choose nothing",
// while no value at all means "leave things as they were".
TEST_F(PickerSheetTest, ClearAllThenConfirmAnswersAnEmptySetWhileDismissingAnswersNothing) {
  auto cleared = showAppMultiPicker<City>(window_.get(), idOf, kCities, nameOf, {1, 2, 2}, QStringLiteral("شهرها"));
  EXPECT_EQ(sheet()->confirmButton()->label(), QStringLiteral("تأیید (۲ مورد)")) << "a repeated id counts once";
  tap(sheet()->clearButton());
  EXPECT_EQ(host_->layerCount(), 1) << "clear all keeps the sheet open";
  EXPECT_FALSE(sheet()->clearButton()->isVisible());
  // With nothing chosen the label drops its count altogether instead of showing zero.
  EXPECT_EQ(sheet()->confirmButton()->label(), QStringLiteral("تأیید"));
  tap(sheet()->confirmButton());
  const auto none = runTask(std::move(cleared));
  ASSERT_TRUE(none.has_value());
  EXPECT_TRUE(none->isEmpty());

  auto dismissed = showAppMultiPicker<City>(window_.get(), idOf, kCities, nameOf, {1}, QStringLiteral("شهرها"));
  // Changes the choice before Escape, so the missing result shows that an unconfirmed toggle is
  // thrown away.
  clickRow(2);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
  EXPECT_FALSE(runTask(std::move(dismissed)).has_value());
}

// With no host there is no place to show a sheet. Both pickers must then finish without a value
// instead of waiting for a tap that cannot come.
TEST(AppPicker, WithoutAnOverlayHostAnswersNothingAtOnce) {
  QWidget lonely;
  EXPECT_FALSE(runTask(showAppPicker<City>(&lonely, kCities, nameOf, QStringLiteral("شهر"))).has_value());
  EXPECT_FALSE(
      runTask(showAppMultiPicker<City>(&lonely, idOf, kCities, nameOf, {1}, QStringLiteral("شهر"))).has_value());
}

class PickerFieldTest : public test::OverlayWindowTest {
 public:
  AppPickerField* field(AppPickerFieldArgs args) {
    // The window is the parent and owns the field. No layout manages it, so its place and size are
    // set by hand, with the height taken from its own hint.
    auto* f = new AppPickerField(std::move(args), window_.get());
    f->setGeometry(16, 16, 320, f->sizeHint().height());
    f->show();
    QApplication::processEvents();
    return f;
  }
  static void click(AppPickerField* f) {
    // Aims at the inner box instead of the whole field, whose centre may lie elsewhere once a
    // label or helper text adds to its height.
    QTest::mouseClick(f->findChild<QWidget*>(QStringLiteral("pickerFieldBox")), Qt::LeftButton);
  }
};

TEST_F(PickerFieldTest, ShowsValuePlaceholderOrLoadingAndTapsOnlyWhenEnabledAndNotLoading) {
  struct Case {
    const char* name;
    QString value;
    bool enabled;
    bool loading;
    QString shown;
    bool spinner;
    // Signals expected for one activation, 1 or 0. Each case activates the field twice, by mouse
    // and by Space.
    int taps;
  };
  const QString loading = QStringLiteral("در حال دریافت فهرست…");
  const Case cases[] = {
      {"a value", QStringLiteral("تهران"), true, false, QStringLiteral("تهران"), false, 1},
      {"an empty value shows the placeholder", QString(), true, false, QStringLiteral("انتخاب شهر"), false, 1},
      {"loading ignores taps even when enabled", QStringLiteral("تهران"), true, true, loading, true, 0},
      {"disabled ignores taps", QStringLiteral("تهران"), false, false, QStringLiteral("تهران"), false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AppPickerFieldArgs args;
    args.label = QStringLiteral("شهر");
    args.placeholder = QStringLiteral("انتخاب شهر");
    args.value = c.value;
    args.enabled = c.enabled;
    args.loading = c.loading;
    AppPickerField* f = field(args);
    QSignalSpy taps(f, &AppPickerField::tapped);
    EXPECT_EQ(f->findChild<AppText*>(QStringLiteral("pickerFieldText"))->text(), c.shown);
    EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("pickerFieldSpinner"))->isVisible(), c.spinner);
    // Spinner and chevron take turns, so exactly one of them is visible in every case.
    EXPECT_EQ(f->findChild<QWidget*>(QStringLiteral("pickerFieldChevron"))->isVisible(), !c.spinner);
    click(f);
    f->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // Both ways in must agree: 2 × 1 = 2 signals for a usable field, 2 × 0 = 0 for a loading or
    // disabled one.
    EXPECT_EQ(taps.count(), 2 * c.taps);
    // All cases use the same place in the same window, so the field is removed before the next one
    // is built.
    delete f;
  }
}

TEST_F(PickerFieldTest, OpensAPickerAndShowsTheChoiceOnceLoaded) {
  AppPickerFieldArgs args;
  args.label = QStringLiteral("شهر");
  args.placeholder = QStringLiteral("انتخاب شهر");
  args.helperText = QStringLiteral("شهر محل فعالیت");
  args.loading = true;
  AppPickerField* f = field(args);
  EXPECT_TRUE(f->findChild<QWidget*>(QStringLiteral("pickerFieldHelper"))->isVisible());
  // Empty until a tap starts a picker, so has_value() also tells whether the tapped signal reached
  // the handler.
  std::optional<QCoro::Task<std::optional<PickerResult<City>>>> picking;
  QObject::connect(f, &AppPickerField::tapped, f,
                   [&] { picking.emplace(showAppPicker<City>(f, kCities, nameOf, QStringLiteral("شهر"))); });
  // Still loading: this click must not open anything. The same click works after
  // setLoading(false).
  click(f);
  EXPECT_FALSE(picking.has_value());
  f->setLoading(false);
  click(f);
  ASSERT_TRUE(picking.has_value());
  top<AppPickerSheet>()->tapShown(3);
  const auto picked = runTask(std::move(*picking));
  // The answer is optional twice: the outer value is missing after a dismissal, the inner one
  // after a clear.
  ASSERT_TRUE(picked && picked->value);
  // The field only reports taps; the code that opened the picker has to write the chosen name
  // back.
  f->setValue(picked->value->name);
  EXPECT_EQ(f->shownText(), QStringLiteral("یزد"));
}

}  // namespace
}  // namespace brivel
