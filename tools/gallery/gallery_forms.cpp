/*
 * Builds the gallery's form blocks: pickers, wizard, review cards, rules editors and licence
 * plates. formSections() calls one builder per block, and each sets up its components in several
 * states side by side. Fields that open a sheet hand over to the coroutines pickPet() and
 * pickPets(), which wait for the choice and write it back to the field. WizardDemo is the one with
 * a flow of its own, holding the entered values while its step bodies are rebuilt.
 */
#include "tools/gallery/gallery_support.h"
#include "tools/gallery/gallery_forms.h"

#include <QCoroTask>
#include <QPainter>
#include <QBuffer>
#include <QLinearGradient>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_rules_editor.h"
#include "app/core/widgets/app_text_field.h"
#include "app/core/widgets/app_wizard.h"
#include "app/core/widgets/review_header.h"
#include "app/core/widgets/review_section.h"
#include "app/core/widgets/rules_controller.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_iran_plate.h"
#include "app/core/widgets/app_iran_plate_field.h"
#include "app/core/widgets/app_picker.h"
#include "app/core/widgets/app_picker_field.h"
#include "app/core/widgets/widget_support.h"

namespace brivel::gallery {

namespace {

struct Pet {
  qint64 id;
  QString name;
  friend bool operator==(const Pet&, const Pet&) = default;
};

// Built on the first call and kept for the whole run, so the reference stays valid. Ids start at 1
// while rows start at 0: id 2 sits in row 1.
const QList<Pet>& pets() {
  static const QList<Pet> all{{1, QStringLiteral("سگ")},     {2, QStringLiteral("گربه")},
                              {3, QStringLiteral("پرنده")},  {4, QStringLiteral("خرگوش")},
                              {5, QStringLiteral("همستر")},  {6, QStringLiteral("لاک‌پشت")},
                              {7, QStringLiteral("ماهی")},   {8, QStringLiteral("خوکچه هندی")}};
  return all;
}

QString petName(const Pet& pet) { return pet.name; }
qint64 petId(const Pet& pet) { return pet.id; }

// A sheet's content drawn as the overlay host would show it, at a fixed height, so the gallery
// (and its snapshots) show an open sheet without a modal layer.
class SheetPreview : public QWidget {
 public:
  SheetPreview(QWidget* content, int height) {
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    // The 24 pixels on top leave room for the grab handle, which paintEvent() draws from y = 10 to
    // 14.
    layout->setContentsMargins(0, 24, 0, 0);
    layout->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inward on each side puts the centre of the 1 pixel border line on the middle of
    // a pixel, so the straight edges stay sharp and nothing is clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    p.fillPath(path, AppColors::surface.resolved());
    p.setPen(QPen(AppColors::border.resolved(), 1));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::outline.resolved());
    // Centred by starting 18, half its width, left of the middle: in a 400 wide sheet it runs from
    // 182 to 218.
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 4), 2, 2);
  }
};

// The field holds only the pet's name, so the current choice is found again by comparing names; a
// text that matches none opens the sheet with no choice.
QCoro::Task<void> pickPet(QPointer<AppPickerField> field) {
  std::optional<Pet> current;
  for (const Pet& pet : pets()) {
    if (pet.name == field->value()) current = pet;
  }
  const auto picked = co_await showAppPicker<Pet>(field, pets(), petName, QStringLiteral("نوع حیوان"), current,
                                                  QString(), true);
  // The field can be destroyed while the sheet is open, so it is tested after the wait. No result
  // leaves the value as it was, whereas a result marked cleared empties it; picked->value is read
  // only when cleared is false.
  if (field.isNull() || !picked.has_value()) co_return;
  field->setValue(picked->cleared ? QString() : picked->value->name);
}

// The names of the chosen pets, for the field that opens the multi-choice sheet.
QString petNames(const QList<qint64>& ids) {
  // Walks the full list and not the ids, so names come out in list order: ids {2, 1} still give
  // the pet with id 1 first. Ids that match no pet are skipped.
  QStringList names;
  for (const Pet& pet : pets()) {
    if (ids.contains(pet.id)) names << pet.name;
  }
  return names.join(QStringLiteral("، "));
}

// The list of ids is held by shared pointer and taken by value, so it survives the wait even if
// the field and its connection are gone.
QCoro::Task<void> pickPets(QPointer<AppPickerField> field, std::shared_ptr<QList<qint64>> chosen) {
  const auto picked = co_await showAppMultiPicker<Pet>(field, petId, pets(), petName, *chosen,
                                                       QStringLiteral("حیوانات پذیرفته"));
  // The shared list changes only after a result has arrived, so leaving the sheet without one
  // keeps both the ids and the shown names.
  if (field.isNull() || !picked.has_value()) co_return;
  *chosen = *picked;
  field->setValue(petNames(*chosen));
}

QWidget* pickers() {
  AppPickerFieldArgs chosen;
  chosen.label = QStringLiteral("نوع حیوان");
  chosen.placeholder = QStringLiteral("انتخاب کنید");
  chosen.value = QStringLiteral("گربه");
  auto* chosenField = new AppPickerField(chosen);
  QObject::connect(chosenField, &AppPickerField::tapped, chosenField,
                   [chosenField] { pickPet(chosenField); });

  // Lives in the tap handler, so each opening of the sheet starts from the previous choice. The
  // field's first text is derived from the same ids to keep the two in step.
  auto chosenPets = std::make_shared<QList<qint64>>(QList<qint64>{1, 2});
  AppPickerFieldArgs several;
  several.label = QStringLiteral("حیوانات پذیرفته");
  several.placeholder = QStringLiteral("یک یا چند مورد");
  several.value = petNames(*chosenPets);
  auto* severalField = new AppPickerField(several);
  QObject::connect(severalField, &AppPickerField::tapped, severalField,
                   [severalField, chosenPets] { pickPets(severalField, chosenPets); });

  AppPickerFieldArgs empty;
  empty.label = QStringLiteral("استان");
  empty.placeholder = QStringLiteral("استان را انتخاب کنید");
  empty.helperText = QStringLiteral("استان محل فعالیت مرکز");
  auto* emptyField = new AppPickerField(empty);

  AppPickerFieldArgs loading;
  loading.label = QStringLiteral("شهر");
  loading.placeholder = QStringLiteral("شهر را انتخاب کنید");
  loading.loading = true;
  auto* loadingField = new AppPickerField(loading);

  AppPickerFieldArgs disabled;
  disabled.label = QStringLiteral("محله (غیرفعال)");
  disabled.placeholder = QStringLiteral("اول شهر را انتخاب کنید");
  disabled.enabled = false;
  auto* disabledField = new AppPickerField(disabled);

  AppPickerSheetArgs single;
  single.title = QStringLiteral("نوع حیوان");
  for (const Pet& pet : pets()) single.labels << pet.name;
  // Counted in rows here: row 1 is the pet with id 2, the same one the field above shows.
  single.selectedRows = {1};
  single.showClear = true;
  auto* singleSheet = new AppPickerSheet(single);

  AppPickerSheetArgs multi;
  multi.mode = AppPickerSheetArgs::Mode::multi;
  multi.title = QStringLiteral("حیوانات پذیرفته");
  for (const Pet& pet : pets()) {
    multi.labels << pet.name;
    multi.ids << pet.id;
  }
  // These are ids and not rows: 1, 2 and 5 stand in rows 0, 1 and 4.
  multi.chosenIds = {1, 2, 5};
  auto* multiSheet = new AppPickerSheet(multi);

  // Copied from the single-choice sheet, so it has the same labels. The query set below occurs in
  // none of them, which leaves the list without a match.
  AppPickerSheetArgs none = single;
  none.title = QStringLiteral("جستوجو بی‌نتیجه");
  none.showClear = false;
  auto* noneSheet = new AppPickerSheet(none);
  noneSheet->setQuery(QStringLiteral("اسب"));

  return stack({chosenField, severalField, emptyField, loadingField, disabledField,
                 stack({caption(QStringLiteral("یک انتخاب")), new SheetPreview(singleSheet, 340)}, AppSpacing::sm),
                 stack({caption(QStringLiteral("چند انتخاب")), new SheetPreview(multiSheet, 400)}, AppSpacing::sm),
                 stack({caption(QStringLiteral("بدون نتیجه")), new SheetPreview(noneSheet, 200)}, AppSpacing::sm)});
}

// The texts differ on purpose: Persian and Latin digits, a plate without its region part, words
// that are no plate number, and an empty text.
QWidget* plates() {
  auto* empty = new AppIranPlateField();
  auto* filled = new AppIranPlateField(QStringLiteral("۲۴ ج ۶۸۱ ایران ۱۱"));
  auto* disabled = new AppIranPlateField(QStringLiteral("12 الف 345 ایران 67"), false);
  auto* shown = new AppIranPlate(QStringLiteral("57 ق 318 ایران 22"));
  auto* noCity = new AppIranPlate(QStringLiteral("57 ق 318"));
  auto* odd = new AppIranPlate(QStringLiteral("پلاک موقت"));
  auto* blank = new AppIranPlate(QString());
  return stack({stack({caption(QStringLiteral("خالی، پر، غیرفعال")), empty, filled, disabled}, AppSpacing::sm),
                 stack({caption(QStringLiteral("تصویر پلاک")), shown, noCity, odd, blank}, AppSpacing::sm)});
}


// A page that owns a wizard the way the panels do: it keeps the step, checks it on "next" and
// builds each step's body.
class WizardDemo : public QWidget {
 public:
  WizardDemo() {
    setFixedHeight(560);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    wizard_ = new AppWizard({QStringLiteral("معرفی"), QStringLiteral("قوانین"), QStringLiteral("روش خدمت"),
                             QStringLiteral("بازبینی")});
    wizard_->setStepTapsEnabled(true);
    layout->addWidget(wizard_);
    // Belongs to the page and not to the editor, so the rules outlast the step body that edits
    // them.
    rules_ = new RulesController(this);
    // Mixes a dash, a number with a bracket, Windows line ends and a blank line, as pasted text
    // would.
    rules_->setText(QStringLiteral("- کارت واکسیناسیون الزامی است\r\n\r\n2) قلاده همراه باشد"));
    QObject::connect(wizard_, &AppWizard::nextRequested, this, [this] { next(); });
    QObject::connect(wizard_, &AppWizard::backRequested, this, [this] { go(std::max(0, step_ - 1)); });
    QObject::connect(wizard_, &AppWizard::stepTapped, this, [this](int step) {
      // Only steps already passed can be reopened; later ones need the checks on the way.
      if (step < step_) go(step);
    });
    // Opens on the second step, so there is already a passed step to go back to or tap.
    go(1);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(AppColors::border.resolved(), 1));
    p.setBrush(AppColors::background.resolved());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), AppRadius::md, AppRadius::md);
  }

 private:
  // Only the first two steps have a check. A failed one shows its message and stays on the step;
  // go() clears the message on the next move. On the last step nothing happens: with four steps, 3
  // < 3 is false.
  void next() {
    if (step_ == 0 && name_.trimmed().isEmpty()) {
      wizard_->setError(QStringLiteral("نام مرکز را وارد کنید."));
      return;
    }
    if (step_ == 1 && rules_->rules().isEmpty()) {
      wizard_->setError(QStringLiteral("دست‌کم یک قانون بنویسید."));
      return;
    }
    if (step_ < wizard_->stepCount() - 1) go(step_ + 1);
  }

  // Every move goes through here, so step_, the error text and the visible body change together.
  // The body is built anew each time, so anything that must survive a move has to live in the
  // page, as name_ and rules_ do.
  void go(int step) {
    step_ = step;
    wizard_->setError(QString());
    wizard_->setStep(step_, body(step_));
  }

  QWidget* body(int step) {
    switch (step) {
      case 0: {
        AppTextFieldArgs args;
        args.label = QStringLiteral("نام مرکز");
        args.hint = QStringLiteral("مثلاً کلینیک دامپزشکی آوا");
        auto* field = new AppTextField(args);
        field->setText(name_);
        // Connected after the text is filled in, so only later changes are written to name_.
        // Without this the rebuilt field would lose what was typed.
        QObject::connect(field, &AppTextField::changed, this, [this](const QString& text) { name_ = text; });
        return stack({field});
      }
      case 1:
        return stack({new AppRulesEditor(rules_)});
      case 2: {
        // The choice here is fixed: the field is connected to nothing and no value is kept.
        AppPickerFieldArgs args;
        args.label = QStringLiteral("روش خدمت");
        args.placeholder = QStringLiteral("انتخاب کنید");
        args.value = QStringLiteral("در محل مرکز");
        return stack({new AppPickerField(args)});
      }
      default: {
        ReviewHeaderArgs header;
        header.name = name_;
        header.subtitle = QStringLiteral("مرکز نگهداری حیوانات");
        header.icon = AppIcon::store;
        // A snapshot of the rules as the step is shown. Editing leads back to step 1, and
        // returning here builds the rows again from the changed rules.
        QList<ReviewRow> rows;
        for (const QString& rule : rules_->rules()) rows.append({QStringLiteral("قانون"), rule});
        auto* rulesCard = new ReviewSection(QStringLiteral("قوانین"), AppIcon::shield, rows);
        QObject::connect(rulesCard, &ReviewSection::editRequested, this, [this] { go(1); });
        return stack({new ReviewHeader(header), rulesCard});
      }
    }
  }

  AppWizard* wizard_;
  RulesController* rules_;
  QString name_ = QStringLiteral("پانسیون مهر");
  int step_ = 0;
};

// A small picture, as if just picked, for the review header.
QByteArray pickedPicture() {
  QImage image(96, 96, QImage::Format_ARGB32);
  QPainter p(&image);
  QLinearGradient g(0, 0, 96, 96);
  g.setColorAt(0, QColor(0x38, 0xCB, 0x89));
  g.setColorAt(1, QColor(0x0B, 0x6B, 0xB3));
  p.fillRect(image.rect(), g);
  p.setPen(QPen(QColor(255, 255, 255, 200), 6));
  p.drawEllipse(QRect(28, 28, 40, 40));
  // Painting must be finished before the image is encoded, so the painter is ended here and not
  // left to its destructor.
  p.end();
  return pngBytes(image);
}

QWidget* wizards() {
  auto* busy = new AppWizard({QStringLiteral("خدمت"), QStringLiteral("بسته"), QStringLiteral("بازبینی")});
  // Steps count from 0, so 2 is the last of the three.
  busy->setStep(2, stack({new AppText(QStringLiteral("همه چیز آماده ثبت است."),
                                       AppTextStyles::size13.c(AppColors::textSecondary), 0)}));
  busy->setBusy(true);
  // Busy and error are set together to show both at once, a combination WizardDemo never reaches.
  busy->setError(QStringLiteral("ذخیره انجام نشد. دوباره تلاش کنید."));
  busy->setFixedHeight(330);
  auto* single = new AppWizard({QStringLiteral("توضیح")});
  single->setStep(0, new QWidget);
  single->setFixedHeight(200);
  return stack({stack({caption(QStringLiteral("مرحله دوم از چهار؛ گام‌های گذشته باز می‌شوند")), new WizardDemo},
                        AppSpacing::sm),
                 stack({caption(QStringLiteral("در حال ذخیره، با خطا")), busy}, AppSpacing::sm),
                 stack({caption(QStringLiteral("یک مرحله")), single}, AppSpacing::sm)});
}

QWidget* reviews() {
  ReviewHeaderArgs plain;
  plain.name = QStringLiteral("کلینیک دامپزشکی آوا");
  plain.subtitle = QStringLiteral("تهران، خیابان ولیعصر");
  plain.icon = AppIcon::store;
  ReviewHeaderArgs picked;
  // A name of spaces only, to show the header without a usable name.
  picked.name = QStringLiteral("  ");
  picked.imageBytes = pickedPicture();
  // Bytes and address are both given. Names under .invalid never resolve, so a picture seen here
  // can only come from the bytes.
  picked.imageUrl = QStringLiteral("https://example.invalid/old.png");
  // The last row's value is only spaces, next to one short and one long value.
  auto* section = new ReviewSection(QStringLiteral("اطلاعات تماس"), AppIcon::phone,
                                    {{QStringLiteral("تلفن"), QStringLiteral("۰۲۱۸۸۷۷۶۶۵۵")},
                                     {QStringLiteral("نشانی"), QStringLiteral("تهران، خیابان ولیعصر، کوچه نسترن، پلاک ۱۲")},
                                     {QStringLiteral("وب‌سایت"), QStringLiteral("   ")}});
  return stack({new ReviewHeader(plain), new ReviewHeader(picked), section});
}

QWidget* rulesEditors() {
  // Created without a parent because the editor needs the controller in its constructor. Once the
  // editor exists it becomes the parent, so both are destroyed together; the disabled pair below
  // follows the same order.
  auto* live = new RulesController;
  // One line opens with a bullet, one with a list number, and one with a Persian digit that
  // belongs to its sentence (three meals). The last is long enough to wrap in a narrow column.
  live->setText(QStringLiteral("• کارت واکسیناسیون الزامی است\n\n۳ وعده غذا را صاحب حیوان می‌آورد\n"
                               "1. تحویل حیوان تا ساعت ۲۰ انجام می‌شود و دیرتر از آن فقط با هماهنگی قبلی ممکن است"));
  auto* editor = new AppRulesEditor(live);
  live->setParent(editor);
  auto* fixed = new RulesController;
  fixed->setText(QStringLiteral("قلاده همراه باشد"));
  auto* disabled = new AppRulesEditor(fixed, false);
  fixed->setParent(disabled);
  return stack({editor, stack({caption(QStringLiteral("غیرفعال")), disabled}, AppSpacing::sm)});
}

}  // namespace

// Builds all five blocks during the call and returns them in one widget, unlike sections that
// carry a build function to run later.
QWidget* formSections() {
  return stack({new AppSection(AppIcon::search, QStringLiteral("انتخاب از فهرست"), pickers()),
                 new AppSection(AppIcon::document, QStringLiteral("مراحل و بازبینی"), wizards()),
                 new AppSection(AppIcon::user, QStringLiteral("کارت‌های بازبینی"), reviews()),
                 new AppSection(AppIcon::shield, QStringLiteral("قوانین"), rulesEditors()),
                 new AppSection(AppIcon::car, QStringLiteral("پلاک خودرو"), plates())});
}

}  // namespace brivel::gallery
