// The bar above the page in the provider shells' wide layout: the page title, then the theme
// toggle, the support call, the notification bell and the signed-in user's chip, whose menu leads
// to the panel selection or signs out. The user is read once per bar.
#pragma once

#include <QString>
#include <QWidget>

#include <QCoroTask>

#include <functional>

namespace brivel {

class AppText;
class HttpClient;
class ProviderPicture;

class CompanionTopBar : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kHeight = 48;
  static constexpr int kSideMargin = 10;
  static constexpr int kTopMargin = 20;
  static constexpr int kNameWidth = 145;

  static inline const QString kPanelsEntry = QStringLiteral("انتخاب پنل");
  static inline const QString kSignOutEntry = QStringLiteral("خروج از حساب");

  // `onPanels`: the menu's way to the panel selection. `client` null: the application's client.
  CompanionTopBar(QString title, std::function<void()> onPanels, HttpClient* client = nullptr, QWidget* parent = nullptr);

  void setTitle(const QString& title);
  // The name shown until the user is read, and kept when the user has none.
  void setDefaultName(const QString& name);
  QString title() const;
  QString displayName() const { return displayName_; }
  QString pictureUrl() const { return pictureUrl_; }
  // The chip's menu, opened under it (the chip opens it on a click, Enter or Space).
  void openUserMenu();
  // Asks first; pages with unsaved input are asked too, then the app signs out.
  QCoro::Task<void> signOut();

 Q_SIGNALS:
  // After the user read, whether or not it changed anything.
  void userLoaded();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> loadUser(HttpClient* client);

  std::function<void()> onPanels_;
  QWidget* chip_;
  AppText* title_;
  AppText* name_;
  ProviderPicture* avatar_;
  QString displayName_ = QStringLiteral("کاربر بریول");
  QString pictureUrl_;
  bool nameLoaded_ = false;
};

}  // namespace brivel
