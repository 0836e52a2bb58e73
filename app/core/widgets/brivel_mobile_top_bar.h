// The bars of narrow panel shells: the home page's top bar (avatar, name and panel) and the
// sub-pages' header (back and title), in one card frame with the same three actions: support
// call, notification bell and panel switch.
#pragma once

#include <QString>
#include <QWidget>

#include <functional>

class QHBoxLayout;

namespace brivel {

class AppRouter;
class AppText;

// The card frame both bars share; the three action tiles close its row.
class AppHeaderCard : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 60;
  // `router` null: the application's router (the panel switch replaces its location).
  explicit AppHeaderCard(AppRouter* router = nullptr, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
  QHBoxLayout* row() const { return row_; }
  void addActions();

 private:
  AppRouter* router_;
  QHBoxLayout* row_;
};

class BrivelMobileTopBar : public AppHeaderCard {
  Q_OBJECT
 public:
  BrivelMobileTopBar(QString name, QString role, QString avatarUrl = {}, AppRouter* router = nullptr,
                     QWidget* parent = nullptr);
};

class AppMobileHeader : public AppHeaderCard {
  Q_OBJECT
 public:
  AppMobileHeader(QString title, std::function<void()> onBack, AppRouter* router = nullptr, QWidget* parent = nullptr);
  void setTitle(const QString& title);

 private:
  AppText* title_;
};

}  // namespace brivel
