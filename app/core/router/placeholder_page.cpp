/*
 * Provides a page that displays its name and the arguments computed from the navigation state, and
 * a shell that frames a navigator with a back button, title and location. Both are handed out
 * through factories, which copy their settings and build a new widget at each call. The shell
 * remembers the location last given to showLocation, and back() works from it when there is no
 * page to pop. A replaceable maker can take over the building of shells.
 */
#include "app/core/router/placeholder_page.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/router/app_router.h"
#include "app/core/router/route_table.h"
#include "app/core/router/router_view.h"

namespace brivel {

namespace {

QString shown(const QVariant& value) {
  // An invalid value stands for an absent argument and so stays distinct from an empty text.
  if (!value.isValid()) return QStringLiteral("none");
  if (value.metaType() == QMetaType::fromType<bool>()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
  // Lists are joined here because QVariant::toString gives no text for a list of several items.
  if (value.metaType() == QMetaType::fromType<QStringList>())
    return QLatin1Char('[') + value.toStringList().join(QStringLiteral(", ")) + QLatin1Char(']');
  return value.toString();
}

QString argumentLines(const PageArguments& arguments) {
  QStringList lines;
  for (const PageArgument& a : arguments) lines.append(a.name + QStringLiteral(": ") + shown(a.value));
  return lines.join(QLatin1Char('\n'));
}

QLabel* plainLabel(const QString& text, const QString& name, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  // Argument values may contain "<" or "&", which automatic detection could take for rich text.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

// Holds the one maker shared by all shell factories. It is created empty on first use, so it can
// be set at any time, even during static initialisation.
PlaceholderShellMaker& placeholderShellMaker() {
  static PlaceholderShellMaker maker;
  return maker;
}

}  // namespace

QVariant argument(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }

// Absent becomes an invalid QVariant, while a present but empty text stays valid.
QVariant argument(const std::optional<QString>& value) { return value ? QVariant(*value) : QVariant(); }

PlaceholderPage::PlaceholderPage(QString pageName, PageArguments arguments, bool standalone, QWidget* parent)
    : QWidget(parent), pageName_(std::move(pageName)), arguments_(std::move(arguments)) {
  setObjectName(QStringLiteral("placeholderPage"));
  auto* layout = new QVBoxLayout(this);
  // Outside a shell nothing else leads away from the page.
  if (standalone) {
    auto* backButton = new QPushButton(QStringLiteral("بازگشت"), this);
    backButton->setObjectName(QStringLiteral("placeholderBack"));
    connect(backButton, &QPushButton::clicked, this, &PlaceholderPage::back);
    // Leading follows the layout direction, so the button sits on the right in a right-to-left
    // layout.
    layout->addWidget(backButton, 0, Qt::AlignLeading | Qt::AlignTop);
  }
  layout->addStretch(1);
  // Reads the member, because the parameter was moved from in the initialiser list.
  auto* name = plainLabel(pageName_, QStringLiteral("placeholderPageName"), this);
  name->setAlignment(Qt::AlignCenter);
  layout->addWidget(name);
  // Names and values are Latin: they read left to right.
  auto* values = plainLabel(argumentLines(arguments_), QStringLiteral("placeholderPageArguments"), this);
  values->setAlignment(Qt::AlignCenter);
  values->setLayoutDirection(Qt::LeftToRight);
  layout->addWidget(values);
  layout->addStretch(1);
}

// The first argument of that name wins. An unknown name and an absent value both give an invalid
// QVariant; hasArgument tells them apart.
QVariant PlaceholderPage::argument(const QString& name) const {
  for (const PageArgument& a : arguments_)
    if (a.name == name) return a.value;
  return {};
}

bool PlaceholderPage::hasArgument(const QString& name) const {
  for (const PageArgument& a : arguments_)
    if (a.name == name) return true;
  return false;
}

void PlaceholderPage::back() { leaveStandalonePage(this); }

// The arguments function runs for each page built, so the values follow that navigation's state.
// An empty function gives a page without arguments.
PageFactory placeholderPage(const QString& pageName, std::function<PageArguments(const NavigationState&)> arguments,
                            bool standalone) {
  return [pageName, arguments, standalone](const NavigationState& state, QWidget* parent) -> QWidget* {
    return new PlaceholderPage(pageName, arguments ? arguments(state) : PageArguments{}, standalone, parent);
  };
}

PlaceholderShell::PlaceholderShell(const ShellContext& context, QString viewName, QString home, BackResolver resolve,
                                   PageArguments settings)
    : RouteShell(context),
      viewName_(std::move(viewName)),
      home_(std::move(home)),
      resolve_(std::move(resolve)),
      settings_(std::move(settings)) {
  setObjectName(QStringLiteral("placeholderShell"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  auto* wideBar = new QWidget(this);
  auto* bar = new QHBoxLayout(wideBar);
  auto* backButton = new QPushButton(QStringLiteral("بازگشت"), wideBar);
  backButton->setObjectName(QStringLiteral("shellBack"));
  connect(backButton, &QPushButton::clicked, this, &PlaceholderShell::back);
  bar->addWidget(backButton);
  titleLabel_ = plainLabel(QString(), QStringLiteral("shellTitle"), wideBar);
  bar->addWidget(titleLabel_, 1);
  QString about = viewName_;
  // context.spec is read here, so it has to be set when the shell is constructed.
  if (!context.spec->tourId.isEmpty()) about += QStringLiteral(" · tour ") + context.spec->tourId;
  if (!settings_.isEmpty()) about += QLatin1Char('\n') + argumentLines(settings_);
  auto* name = plainLabel(about, QStringLiteral("shellViewName"), wideBar);
  name->setLayoutDirection(Qt::LeftToRight);
  bar->addWidget(name);
  layout->addWidget(wideBar);

  locationLabel_ = plainLabel(QString(), QStringLiteral("shellLocation"), this);
  locationLabel_->setLayoutDirection(Qt::LeftToRight);
  locationLabel_->setContentsMargins(AppSpacing::lg, AppSpacing::xs, AppSpacing::lg, AppSpacing::xs);
  layout->addWidget(locationLabel_);
  // The stretch gives the navigator all the height that the bar and the location line leave.
  layout->addWidget(context.navigator, 1);
}

void PlaceholderShell::showLocation(const QString& location, const QString& title) {
  location_ = location;
  title_ = title;
  titleLabel_->setText(title);
  locationLabel_->setText(location);
}

void PlaceholderShell::back() {
  // Real history comes first; a computed target is used only when nothing can be popped.
  if (router().canPop()) {
    router().pop();
    return;
  }
  // A resolver decides alone when there is one. Otherwise, with home "/clinic", "/clinic/team"
  // leads to "/clinic", and "/clinic" itself leads to "/profiles".
  const QString target = resolve_ ? resolve_(location_)
                         : sameLocation(location_, home_) ? QStringLiteral("/profiles")
                                                          : home_;
  // A target equal to the current location means there is nowhere to go back to, so no navigation
  // starts.
  if (!sameLocation(target, location_)) router().go(target);
}

// Also affects factories created earlier, since they look the maker up when they are called.
void setPlaceholderShellMaker(PlaceholderShellMaker maker) { placeholderShellMaker() = std::move(maker); }

ShellFactory placeholderShell(const QString& viewName, const QString& home, BackResolver resolve, PageArguments settings) {
  // Captures by value, because the factory outlives the arguments of this call.
  return [=](const ShellContext& context) -> RouteShell* {
    if (const PlaceholderShellMaker& maker = placeholderShellMaker()) return maker(context, PlaceholderShellArgs{viewName, home, resolve, settings});
    return new PlaceholderShell(context, viewName, home, resolve, settings);
  };
}

}  // namespace brivel
