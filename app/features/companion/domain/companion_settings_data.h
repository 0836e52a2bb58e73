// The centre's public profile as the settings page edits it: the record with its request body,
// the form's seven texts with their applied and edited values, and the checks a save and a
// picture upload pass before anything is sent. Pure.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>

#include <array>
#include <optional>

namespace brivel {

struct CompanionSettingsData {
  int id = 0;
  QString name;
  QString summary;
  QString description;
  QString phone;
  QString addressValue;
  QString searchKey;
  QString referralCode;
  std::optional<int> cityId;
  std::optional<int> neighborhoodId;
  std::optional<int> pictureId;
  std::optional<int> backgroundPictureId;
  std::optional<int> iconId;
  std::optional<QString> pictureUrl;            // display only
  std::optional<QString> backgroundPictureUrl;  // display only
  std::optional<QString> iconUrl;               // display only
  std::optional<double> latitude;
  std::optional<double> longitude;
  bool active = true;
  bool showToSite = true;
  bool approved = true;
  QString approvalValue;
  bool isPersonal = false;
  QString seoH1, seoTitle, seoMinDescription, seoDescription, seoPictureAlt, seoUrlText, seoCanonical;
  bool seoNoIndex = false;
  bool seoNoFollow = false;
  QJsonObject raw;  // the record as loaded

  // The record of "/api/Companion/Companion/<id>" without its picture addresses, which need
  // look-ups; `requestedId` stands in for a missing "id".
  static CompanionSettingsData fromJson(const QJsonObject& record, int requestedId);

  // The PUT body: the loaded scalars, then the edited fields over them. A blank text leaves the
  // loaded value; "iconId" only goes out when the record had one; "approved" is sent as this
  // record holds it (a saved profile goes back to review).
  QJsonObject toJson() const;

  // Whether this record, read back after a save, holds what `sent` asked to store: its texts,
  // pictures and map point.
  bool holds(const CompanionSettingsData& sent) const;

  friend bool operator==(const CompanionSettingsData&, const CompanionSettingsData&) = default;
};

enum class CompanionMediaKind { profile, cover };

// The seven texts of the form, in this order.
enum class CompanionSettingsText { name, summary, description, phone, address, latitude, longitude };
inline constexpr int kCompanionSettingsTextCount = 7;

// One text of the form: what the last load put there and what the user has made of it.
struct CompanionSettingsField {
  QString applied;
  QString edited;

  bool dirty() const { return edited != applied; }
  // A load's value: it replaces the text only while the user has not changed it.
  void apply(const QString& value);
};

class CompanionSettingsForm {
 public:
  CompanionSettingsField& operator[](CompanionSettingsText text) { return fields_[std::size_t(text)]; }
  const CompanionSettingsField& operator[](CompanionSettingsText text) const { return fields_[std::size_t(text)]; }
  QString edited(CompanionSettingsText text) const { return (*this)[text].edited; }
  bool dirty() const;

  // Applies a loaded record to the fields the user has not edited.
  void apply(const CompanionSettingsData& record);
  // After a save: the sent values become the applied ones.
  void settle(const CompanionSettingsData& record);

 private:
  std::array<CompanionSettingsField, kCompanionSettingsTextCount> fields_;
};

// Persian and Arabic-Indic digits as Latin ones, in the trimmed text; nothing else changes.
QString companionEnglishDigits(const QString& text);
// A decimal written in Latin or Persian digits with a full stop; none when blank or unreadable.
std::optional<double> companionSettingsNumber(const QString& text);
// A coordinate as the form shows it; a whole value keeps ".0".
QString companionCoordinateText(std::optional<double> value);

inline constexpr qint64 kCompanionPictureMaxBytes = 5 * 1024 * 1024;
// JPEG, PNG or WebP by the leading bytes.
bool isSupportedCompanionImage(const QByteArray& bytes);
// The reason a picture may not be uploaded (too large, not a JPEG, PNG or WebP); none when fine.
std::optional<QString> companionPictureProblem(const QByteArray& bytes);

struct CompanionSettingsSave {
  std::optional<QString> error;  // the first check that failed
  CompanionSettingsData record;  // what to send, when there is no error
};

// The record a save sends: the loaded record with the form's edited texts, the pictures uploaded
// since the load, and "approved" false; or the first failed check of the form.
CompanionSettingsSave prepareCompanionSettingsSave(const CompanionSettingsData& loaded, const CompanionSettingsForm& form,
                                                   const QHash<CompanionMediaKind, int>& uploaded);

}  // namespace brivel
