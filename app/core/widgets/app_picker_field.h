// The read-only field that opens a list picker: a caption, a box with the current choice (or
// the placeholder, or a loading line with a spinner) and a chevron, and an optional helper line.
// It only reports taps; the caller opens the picker and sets the new value.
//
//   auto* city = new AppPickerField({.label = "شهر", .placeholder = "انتخاب شهر"});
//   connect(city, &AppPickerField::tapped, this, [this] { pickCity(); });
#pragma once

#include <QString>
#include <QWidget>

#include "app/core/design/app_styles.h"

namespace brivel {

class AppIconView;
class AppSpinner;
class AppText;
class FieldFrame;
class FocusRing;

struct AppPickerFieldStyle {
  AppTextStyle label = AppTextStyles::size12.c(AppColors::textSecondary);
  AppTextStyle value = AppTextStyles::size13.c(AppColors::textPrimary);
  AppTextStyle placeholder = AppTextStyles::size13.c(AppColors::textMuted);
  AppTextStyle helper = AppTextStyles::size11.c(AppColors::textSecondary);
  int boxHeight = 40;
  int sidePadding = AppSpacing::md;
  int labelGap = AppSpacing::sm;
  int helperGap = AppSpacing::xs;
  int endSize = 16;  // spinner and chevron
  AdaptiveColor fill = AppColors::fieldFill;
  AdaptiveColor border = AppColors::outline;
  AdaptiveColor disabledBorder = AppColors::border;  // and the value in the placeholder's colour
  AdaptiveColor chevron = AppColors::textSecondary;
  AdaptiveColor spinner = AppColors::brand;
  int radius = AppRadius::sm;
};

struct AppPickerFieldArgs {
  QString label;
  QString placeholder;
  QString value;       // empty: no value
  QString helperText;  // empty: no helper line
  bool enabled = true;
  bool loading = false;  // the list behind the field is being fetched
  AppPickerFieldStyle style;
};

class AppPickerField : public QWidget {
  Q_OBJECT
 public:
  explicit AppPickerField(AppPickerFieldArgs args = {}, QWidget* parent = nullptr);

  void setValue(const QString& value);
  QString value() const { return args_.value; }
  void setLoading(bool loading);
  bool isLoading() const { return args_.loading; }
  void setHelperText(const QString& helperText);
  void setPlaceholder(const QString& placeholder);
  // Enabled and not loading: only then does a tap (or Space/Enter) emit tapped().
  bool isTappable() const { return isEnabled() && !args_.loading; }
  // The line the box shows now.
  QString shownText() const;

  static QString loadingText();

 Q_SIGNALS:
  void tapped();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void refresh();

  AppPickerFieldArgs args_;
  AppText* label_ = nullptr;
  FieldFrame* box_ = nullptr;
  AppText* text_ = nullptr;
  AppSpinner* spinner_ = nullptr;
  AppIconView* chevron_ = nullptr;
  AppText* helper_ = nullptr;
  FocusRing* ring_ = nullptr;
};

}  // namespace brivel
