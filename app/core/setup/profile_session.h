// What every profile panel (clinic, trainer, groomer) keeps between the panel selection and its
// own pages: the profile it opens next and a generation that moves on every reset, so the
// panel's late answers from before the reset can be recognised and dropped. The panels add
// their own state on top.
#pragma once

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace brivel {

// The fields the panel selection reads of a clinic, trainer or groomer profile row.
struct ProviderProfileBasics {
  int id = 0;
  QString name;
  // Resolved against the file host; none without a picture.
  std::optional<QString> pictureUrl;
  bool approved = false;
  // The admin's note on a refused profile; empty when there is none.
  QString activationValue;

  static ProviderProfileBasics fromJson(const QJsonObject& row);
};

class ProfileSession : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;

  // Forgets the profile to open (and what a panel keeps on top), moves the generation on and
  // notifies.
  void reset();
  // Resets, then records the profile the panel opens next.
  void open(int profileId);

  std::optional<int> profileToOpen() const { return profileToOpen_; }
  quint64 generation() const { return generation_; }

 Q_SIGNALS:
  void changed();

 protected:
  // A panel's own state, cleared inside reset() before it notifies.
  virtual void clearPanelState() {}
  // A panel's own steps that make earlier answers stale (a load, a select); the new value.
  quint64 nextGeneration() { return ++generation_; }
  // The profile asked for has been opened.
  void forgetProfileToOpen() { profileToOpen_.reset(); }

 private:
  std::optional<int> profileToOpen_;
  quint64 generation_ = 0;
};

}  // namespace brivel
