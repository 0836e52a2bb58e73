// The search field: one 40 px line with a magnifier at the start and, while it holds text, a
// clear button at the end. It does not debounce; callers do.
#pragma once

#include <QWidget>

#include "app/core/design/app_styles.h"

class QLineEdit;

namespace brivel {

class AppIconButton;
class FieldFrame;

struct AppSearchFieldStyle {
  int height = 40;
  AdaptiveColor fill{AppColors::fieldFill.darkRgba(), AppColors::surface.lightRgba()};
  AdaptiveColor border = AppColors::border;
  AdaptiveColor focusedBorder = AppColors::brandStrong;
  AppTextStyle text = AppTextStyles::size13.c(AppColors::textPrimary);
  AdaptiveColor hint = AppColors::textMuted;
  AdaptiveColor iconColor = AppColors::textSecondary;
  int radius = AppRadius::sm;
  int sidePadding = AppSpacing::md;
  int iconSize = 18;
  int gap = AppSpacing::sm;
};

class AppSearchField : public QWidget {
  Q_OBJECT
 public:
  explicit AppSearchField(QString hint = {}, AppSearchFieldStyle style = {}, QWidget* parent = nullptr);

  QString text() const;
  void setText(const QString& text);
  QLineEdit* lineEdit() const { return edit_; }
  AppIconButton* clearButton() const { return clear_; }

  static QString clearTooltip();

 Q_SIGNALS:
  void changed(const QString& text);
  void submitted();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void applyColors();
  void syncClear();

  AppSearchFieldStyle style_;
  FieldFrame* frame_;
  QLineEdit* edit_;
  AppIconButton* clear_;
};

}  // namespace brivel
