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
  if (!value.isValid()) return QStringLiteral("none");
  if (value.metaType() == QMetaType::fromType<bool>()) return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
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
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  return label;
}

ShellChromeFactory& chromeFactory() {
  static ShellChromeFactory factory;
  return factory;
}

}  // namespace

QVariant argument(const std::optional<qint64>& value) { return value ? QVariant(*value) : QVariant(); }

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
    layout->addWidget(backButton, 0, Qt::AlignLeading | Qt::AlignTop);
  }
  layout->addStretch(1);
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

void PlaceholderPage::back() {
  RouterView* view = nullptr;
  for (QWidget* w = parentWidget(); w && !view; w = w->parentWidget()) view = qobject_cast<RouterView*>(w);
  AppRouter& router = view ? view->router() : AppRouter::router();
  if (router.canPop()) router.pop();
  else router.go(QStringLiteral("/profiles"));
}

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

  wideBar_ = new QWidget(this);
  auto* bar = new QHBoxLayout(wideBar_);
  auto* backButton = new QPushButton(QStringLiteral("بازگشت"), wideBar_);
  backButton->setObjectName(QStringLiteral("shellBack"));
  connect(backButton, &QPushButton::clicked, this, &PlaceholderShell::back);
  bar->addWidget(backButton);
  titleLabel_ = plainLabel(QString(), QStringLiteral("shellTitle"), wideBar_);
  bar->addWidget(titleLabel_, 1);
  QString about = viewName_;
  if (!context.spec->tourId.isEmpty()) about += QStringLiteral(" · tour ") + context.spec->tourId;
  if (!settings_.isEmpty()) about += QLatin1Char('\n') + argumentLines(settings_);
  auto* name = plainLabel(about, QStringLiteral("shellViewName"), wideBar_);
  name->setLayoutDirection(Qt::LeftToRight);
  bar->addWidget(name);
  layout->addWidget(wideBar_);
  if (chromeFactory()) {
    chrome_ = chromeFactory()(*this);
    layout->addWidget(chrome_, 1);
  }

  locationLabel_ = plainLabel(QString(), QStringLiteral("shellLocation"), this);
  locationLabel_->setLayoutDirection(Qt::LeftToRight);
  locationLabel_->setContentsMargins(AppSpacing::lg, AppSpacing::xs, AppSpacing::lg, AppSpacing::xs);
  layout->addWidget(locationLabel_);
  navigator_ = context.navigator;
  layout->addWidget(navigator_, 1);
  applyWidth();
}

void PlaceholderShell::showLocation(const QString& location, const QString& title) {
  location_ = location;
  title_ = title;
  titleLabel_->setText(title);
  locationLabel_->setText(location);
  if (chrome_) chrome_->showLocation(location, title, sameLocation(location, home_));
}

void PlaceholderShell::setChromeFactory(ShellChromeFactory factory) { chromeFactory() = std::move(factory); }

bool PlaceholderShell::isWide() const { return width() >= kWideWidth; }

void PlaceholderShell::resizeEvent(QResizeEvent* event) {
  RouteShell::resizeEvent(event);
  applyWidth();
}

void PlaceholderShell::applyWidth() {
  if (!chrome_) return;
  const bool wide = isWide();
  wideBar_->setVisible(wide);
  locationLabel_->setVisible(wide);
  chrome_->setVisible(!wide);
  // The page moves into the chrome's frame on narrow windows and back beside the wide bar.
  const bool framed = navigator_->parentWidget() != this;
  if (wide && framed) {
    chrome_->setPage(nullptr);
    layout()->addWidget(navigator_);
    static_cast<QVBoxLayout*>(layout())->setStretchFactor(navigator_, 1);
    navigator_->show();
  } else if (!wide && !framed) {
    layout()->removeWidget(navigator_);
    chrome_->setPage(navigator_);
  }
}

void PlaceholderShell::back() {
  if (router().canPop()) {
    router().pop();
    return;
  }
  const QString target = resolve_ ? resolve_(location_)
                         : sameLocation(location_, home_) ? QStringLiteral("/profiles")
                                                          : home_;
  if (!sameLocation(target, location_)) router().go(target);
}

ShellFactory placeholderShell(const QString& viewName, const QString& home, BackResolver resolve, PageArguments settings) {
  return [=](const ShellContext& context) -> RouteShell* { return new PlaceholderShell(context, viewName, home, resolve, settings); };
}

}  // namespace brivel
