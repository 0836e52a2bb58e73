// A tinted note box that explains a field, a rule or a state: the tone's sign and the text in the
// tone's colour, on the colour at 8 % with a border at 40 %.
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/theme/adaptive_color.h"

namespace brivel {

class AppText;

enum class AppHintTone { warning, info, error, success };

class AppHint : public QWidget {
  Q_OBJECT
 public:
  explicit AppHint(QString text, AppHintTone tone = AppHintTone::info, QWidget* parent = nullptr);

  const QString& text() const { return text_; }
  void setText(const QString& text);
  AppHintTone tone() const { return tone_; }
  // The tone's colour pair.
  static AdaptiveColor colorOf(AppHintTone tone);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString text_;
  AppHintTone tone_;
  AppText* label_;
};

}  // namespace brivel
