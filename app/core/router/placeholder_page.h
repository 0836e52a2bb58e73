// Stand-ins for the pages and shell views of panels that are not built yet: a page shows its
// name and what the route passed it; a shell shows its view's name, its title, a back button and
// the child page.
#pragma once

#include <QLabel>
#include <QList>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/core/router/navigation_state.h"
#include "app/core/router/route_shell.h"
#include "app/core/router/route_table.h"
#include "app/core/router/shell_back.h"

class QPushButton;

namespace brivel {

struct PageArgument {
  PageArgument(QString name, QVariant value) : name(std::move(name)), value(std::move(value)) {}
  QString name;
  // Invalid for none.
  QVariant value;
};
using PageArguments = QList<PageArgument>;

// The values a route passes, as arguments: none becomes an invalid value.
QVariant argument(const std::optional<qint64>& value);
QVariant argument(const std::optional<QString>& value);
inline QVariant argument(qint64 value) { return QVariant(value); }
inline QVariant argument(bool value) { return QVariant(value); }
inline QVariant argument(const QString& value) { return QVariant(value); }
inline QVariant argument(const QStringList& value) { return QVariant(value); }

class PlaceholderPage : public QWidget {
  Q_OBJECT
 public:
  // `standalone`: a page outside any shell, which offers its own way back (see back()).
  PlaceholderPage(QString pageName, PageArguments arguments, bool standalone = false, QWidget* parent = nullptr);

  const QString& pageName() const { return pageName_; }
  const PageArguments& arguments() const { return arguments_; }
  // The argument called `name`; invalid when it is none or the page has no such argument.
  QVariant argument(const QString& name) const;
  bool hasArgument(const QString& name) const;
  // Pops the page when it was pushed, else goes to the panel selection.
  void back();

 private:
  QString pageName_;
  PageArguments arguments_;
};

// A route factory that builds a PlaceholderPage for `pageName` with what `arguments` reads from
// the navigation.
PageFactory placeholderPage(const QString& pageName, std::function<PageArguments(const NavigationState&)> arguments = {},
                            bool standalone = false);

// What a stand-in shell row says about its panel.
struct PlaceholderShellArgs {
  QString viewName;
  // The panel's home route.
  QString home;
  // The shell's back resolver, if it has one.
  BackResolver resolve;
  PageArguments settings;
};
// Builds the shell of a stand-in row. The application's route table installs one that gives
// every stand-in panel the provider chrome (the chrome sits above the router); without one a
// stand-in row gets a PlaceholderShell.
using PlaceholderShellMaker = std::function<RouteShell*(const ShellContext& context, const PlaceholderShellArgs& args)>;
void setPlaceholderShellMaker(PlaceholderShellMaker maker);

class PlaceholderShell : public RouteShell {
  Q_OBJECT
 public:
  // `home` is the panel's home route; `resolve` the shell's back resolver, if it has one.
  PlaceholderShell(const ShellContext& context, QString viewName, QString home, BackResolver resolve, PageArguments settings);

  void showLocation(const QString& location, const QString& title) override;

  const QString& viewName() const { return viewName_; }
  const QString& location() const { return location_; }
  const QString& title() const { return title_; }
  const PageArguments& settings() const { return settings_; }
  // Back: pops a page when there is one; otherwise replaces the location with the resolver's
  // route, "/profiles" on the home route, or the home route.
  void back();
  const QString& home() const { return home_; }

 private:
  QString viewName_;
  QString home_;
  BackResolver resolve_;
  PageArguments settings_;
  QString location_;
  QString title_;
  QLabel* titleLabel_ = nullptr;
  QLabel* locationLabel_ = nullptr;
};

ShellFactory placeholderShell(const QString& viewName, const QString& home, BackResolver resolve = {}, PageArguments settings = {});

}  // namespace brivel
