// The store wizard's rules, free of widgets: what each step refuses, the picture checks before an
// upload and the store a save sends.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "app/features/store/domain/store_model.h"

namespace brivel {

struct StoreWizardInput {
  QString name;
  QString summary;
  QString phone;
  QString mobile;
  QString email;
  QString description;
  QString address;
  QString preparation;
  std::optional<double> latitude;
  std::optional<double> longitude;
  // A picture upload is running.
  bool uploading = false;

  friend bool operator==(const StoreWizardInput&, const StoreWizardInput&) = default;
};

inline constexpr int kStoreWizardSteps = 5;
inline constexpr qsizetype kStorePictureMaxBytes = 5 * 1024 * 1024;

// The first rule of `step` that fails gives its message; none when the step passes.
std::optional<QString> validateStoreWizardStep(int step, const StoreWizardInput& input);
// Too large, or not a JPEG, PNG or WebP by its leading bytes.
std::optional<QString> storePictureProblem(const QByteArray& bytes);
// The preparation text as minutes: none when empty or not a number.
std::optional<int> storePreparationMinutes(const QString& text);
// The store a save sends: the read store with the edited texts, the chosen point and the new ids.
StoreModel storeWizardStore(const StoreModel& read, const StoreWizardInput& input, std::optional<int> logoId, std::optional<int> bannerId);

}  // namespace brivel
