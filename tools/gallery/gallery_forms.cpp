#include "tools/gallery/gallery_forms.h"

#include <QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <memory>

#include "app/core/widgets/app_button.h"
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

const QList<Pet>& pets() {
  static const QList<Pet> all{{1, QStringLiteral("سگ")},     {2, QStringLiteral("گربه")},
                              {3, QStringLiteral("پرنده")},  {4, QStringLiteral("خرگوش")},
                              {5, QStringLiteral("همستر")},  {6, QStringLiteral("لاک‌پشت")},
                              {7, QStringLiteral("ماهی")},   {8, QStringLiteral("خوکچه هندی")}};
  return all;
}

QString petName(const Pet& pet) { return pet.name; }
qint64 petId(const Pet& pet) { return pet.id; }

AppText* note(const QString& text) { return new AppText(text, AppTextStyles::size11.c(AppColors::textMuted), 1); }

QWidget* column(const QList<QWidget*>& items, int spacing = AppSpacing::lg) {
  auto* box = new QWidget;
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(spacing);
  for (QWidget* item : items) layout->addWidget(item);
  return box;
}

// A sheet's content drawn as the overlay host would show it, at a fixed height, so the gallery
// (and its snapshots) show an open sheet without a modal layer.
class SheetPreview : public QWidget {
 public:
  SheetPreview(QWidget* content, int height) {
    setFixedHeight(height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 24, 0, 0);
    layout->addWidget(content);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(r, 16, 16);
    p.fillPath(path, AppColors::surface.resolved());
    p.setPen(QPen(AppColors::border.resolved(), 1));
    p.drawPath(path);
    p.setPen(Qt::NoPen);
    p.setBrush(AppColors::outline.resolved());
    p.drawRoundedRect(QRectF(width() / 2.0 - 18, 10, 36, 4), 2, 2);
  }
};

QCoro::Task<void> pickPet(QPointer<AppPickerField> field) {
  std::optional<Pet> current;
  for (const Pet& pet : pets()) {
    if (pet.name == field->value()) current = pet;
  }
  const auto picked = co_await showAppPicker<Pet>(field, pets(), petName, QStringLiteral("نوع حیوان"), current,
                                                  QString(), true);
  if (field.isNull() || !picked.has_value()) co_return;
  field->setValue(picked->cleared ? QString() : picked->value->name);
}

// The names of the chosen pets, for the field that opens the multi-choice sheet.
QString petNames(const QList<qint64>& ids) {
  QStringList names;
  for (const Pet& pet : pets()) {
    if (ids.contains(pet.id)) names << pet.name;
  }
  return names.join(QStringLiteral("، "));
}

QCoro::Task<void> pickPets(QPointer<AppPickerField> field, std::shared_ptr<QList<qint64>> chosen) {
  const auto picked = co_await showAppMultiPicker<Pet>(field, petId, pets(), petName, *chosen,
                                                       QStringLiteral("حیوانات پذیرفته"));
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
  multi.chosenIds = {1, 2, 5};
  auto* multiSheet = new AppPickerSheet(multi);

  AppPickerSheetArgs none = single;
  none.title = QStringLiteral("جستوجو بی‌نتیجه");
  none.showClear = false;
  auto* noneSheet = new AppPickerSheet(none);
  noneSheet->setQuery(QStringLiteral("اسب"));

  return column({chosenField, severalField, emptyField, loadingField, disabledField,
                 column({note(QStringLiteral("یک انتخاب")), new SheetPreview(singleSheet, 340)}, AppSpacing::sm),
                 column({note(QStringLiteral("چند انتخاب")), new SheetPreview(multiSheet, 400)}, AppSpacing::sm),
                 column({note(QStringLiteral("بدون نتیجه")), new SheetPreview(noneSheet, 200)}, AppSpacing::sm)});
}

QWidget* plates() {
  auto* empty = new AppIranPlateField();
  auto* filled = new AppIranPlateField(QStringLiteral("۲۴ ج ۶۸۱ ایران ۱۱"));
  auto* disabled = new AppIranPlateField(QStringLiteral("12 الف 345 ایران 67"), false);
  auto* shown = new AppIranPlate(QStringLiteral("57 ق 318 ایران 22"));
  auto* noCity = new AppIranPlate(QStringLiteral("57 ق 318"));
  auto* odd = new AppIranPlate(QStringLiteral("پلاک موقت"));
  auto* blank = new AppIranPlate(QString());
  return column({column({note(QStringLiteral("خالی، پر، غیرفعال")), empty, filled, disabled}, AppSpacing::sm),
                 column({note(QStringLiteral("تصویر پلاک")), shown, noCity, odd, blank}, AppSpacing::sm)});
}

}  // namespace

QWidget* formSections() {
  return column({new AppSection(AppIcon::search, QStringLiteral("انتخاب از فهرست"), pickers()),
                 new AppSection(AppIcon::car, QStringLiteral("پلاک خودرو"), plates())});
}

}  // namespace brivel::gallery
