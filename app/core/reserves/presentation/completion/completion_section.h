// The two pieces the completion form, its invoice panel and the package picker are made of: the
// titled card framing each section, and the row of one package or extra service.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/widgets/app_icon.h"

class QVBoxLayout;

namespace brivel {

class AppIconButton;
class AppText;
class VenueServiceThumb;

class CompletionSection : public QWidget {
  Q_OBJECT
 public:
  CompletionSection(QString title, QString subtitle, AppIcon icon, QWidget* trailing = nullptr, QWidget* parent = nullptr);

  // Children go here, stretched to the card's width, below a 16 px gap.
  QVBoxLayout* body() const { return body_; }
  void setTitle(const QString& title, const QString& subtitle);

 private:
  AppText* title_;
  AppText* subtitle_;
  QVBoxLayout* body_;
};

struct CompletionPackageTileArgs {
  ReserveCompletionPackage package;
  std::function<void()> onRemove;  // none: the close button, when shown, is disabled
  std::function<void()> onTap;     // none: the box does not react
  bool selected = false;
  bool added = false;
  QString note;
  QWidget* trailing = nullptr;     // the tile owns it
  bool removable = false;
};

class CompletionPackageTile : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kWideThumb = 64;
  static constexpr int kNarrowThumb = 40;
  static constexpr int kWideFrom = 360;

  explicit CompletionPackageTile(CompletionPackageTileArgs args, QWidget* parent = nullptr);

  const ReserveCompletionPackage& package() const { return args_.package; }
  bool isSelected() const { return args_.selected; }
  bool isTappable() const { return bool(args_.onTap); }
  // The close button "برداشتن پکیج از پیش‌نویس", or null when the tile has none.
  AppIconButton* removeButton() const { return remove_; }
  QString noteText() const { return args_.note; }
  VenueServiceThumb* thumb() const { return thumb_; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  CompletionPackageTileArgs args_;
  VenueServiceThumb* thumb_;
  AppIconButton* remove_ = nullptr;
};

}  // namespace brivel
