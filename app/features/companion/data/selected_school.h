// The training school whose pages the centre panel shows; set when a school tile is entered.
#pragma once

#include <QObject>

#include <optional>

namespace brivel {

class SelectedSchool : public QObject {
  Q_OBJECT
 public:
  static SelectedSchool& instance();
  using QObject::QObject;

  std::optional<int> schoolId() const { return schoolId_; }
  // Notifies when the school changed.
  void open(int schoolId);
  // Notifies only when a school was set.
  void clear();

 Q_SIGNALS:
  void changed();

 private:
  std::optional<int> schoolId_;
};

}  // namespace brivel
