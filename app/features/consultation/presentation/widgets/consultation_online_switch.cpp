/*
 * Keeps one child widget in step with a view model: each changed signal runs refresh, which picks
 * a form from the model's state, lets rebuild swap the body where needed and then writes the
 * texts, the switch position and the busy state into the panel. Input goes the other way, as the
 * switch and the retry button are connected straight to the model. The widget keeps no online
 * state of its own, only the current form and pointers into the current body, and those last no
 * longer than the next rebuild.
 */
#include "app/features/consultation/presentation/widgets/consultation_online_switch.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/platform/clock.h"
#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_notice.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/tinted_frame.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/consultation/data/companion_consultation_repository.h"
#include "app/features/consultation/presentation/view_models/consultation_online_switch_model.h"
#include "app/features/consultation/presentation/widgets/consultation_widgets.h"

namespace brivel {
namespace {

constexpr AppIcon kOnlineSwitchIcon = AppIcon::headset;

// Without a given repository a default-constructed one takes its place, so the model is handed a
// repository in either case.
std::shared_ptr<CompanionConsultationRepository> onlineSwitchRepository(std::shared_ptr<CompanionConsultationRepository> given) {
  return given ? std::move(given) : std::make_shared<CompanionConsultationRepository>();
}

}  // namespace

ConsultationOnlineSwitch::ConsultationOnlineSwitch(std::shared_ptr<CompanionConsultationRepository> repository, QWidget* parent)
    : ConsultationOnlineSwitch(std::move(repository), Clock::system(), TimerSource::system(), parent) {}

ConsultationOnlineSwitch::ConsultationOnlineSwitch(std::shared_ptr<CompanionConsultationRepository> repository, const Clock& clock,
                                                   TimerSource& timers, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("consultationOnlineSwitch"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, AppSpacing::lg);
  layout->setSpacing(0);
  // The model is a child of this widget and goes with it. It has to exist before the first
  // refresh, which reads it at once.
  model_ = new ConsultationOnlineSwitchModel(onlineSwitchRepository(std::move(repository)), clock, timers, this);
  connect(model_, &ConsultationOnlineSwitchModel::changed, this, &ConsultationOnlineSwitch::refresh);
  connect(model_, &ConsultationOnlineSwitchModel::toast, this, [this](const QString& text, ToastType type) { showAppToast(this, text, type); });
  // form_ starts as none, so while the model has neither a status nor a text to show, this first
  // call builds nothing and body_ stays null.
  refresh();
}

ConsultationOnlineSwitch::~ConsultationOnlineSwitch() = default;

AppSwitch* ConsultationOnlineSwitch::control() const { return switch_; }
AppButton* ConsultationOnlineSwitch::retryButton() const { return form_ == Form::error ? retry_ : nullptr; }

QStringList ConsultationOnlineSwitch::shownTexts() const {
  QStringList out;
  // In the none form there is no body, and the list comes back empty. Otherwise the search covers
  // the whole subtree of the body, not just its direct children.
  if (!body_) return out;
  for (const AppText* text : body_->findChildren<AppText*>()) out << text->text();
  return out;
}

// Deletes the old body together with the labels, switch, spinner or button inside it, then builds
// the one for the new form. Every pointer into the old body is cleared first, so a form that lacks
// a part leaves null there instead of a dangling pointer.
void ConsultationOnlineSwitch::rebuild(Form form) {
  form_ = form;
  delete body_;
  body_ = nullptr;
  tile_ = nullptr;
  title_ = line_ = nullptr;
  switch_ = nullptr;
  spinner_ = nullptr;
  retry_ = nullptr;
  if (form == Form::none) return;
  if (form == Form::denied) {
    // deniedText() can be dereferenced here because refresh picks this form only when it holds a
    // value; the same goes for errorText() in the error form.
    body_ = new AppNotice(kOnlineSwitchIcon, AppColors::warning, QStringLiteral("کلید آنلاین مشاوره غیرفعال است"), {*model_->deniedText()});
  } else if (form == Form::error) {
    retry_ = new AppButton(QStringLiteral("تلاش دوباره"), AppButtonVariant::secondary, AppButtonSize::small);
    connect(retry_, &AppButton::pressed, model_, &ConsultationOnlineSwitchModel::load);
    body_ = new AppNotice(kOnlineSwitchIcon, AppColors::danger, QStringLiteral("وضعیت آنلاین مشاوره دریافت نشد"), {*model_->errorText()}, retry_);
  } else {
    const bool online = form == Form::online;
    auto* frame = new TintedFrame(online ? TintedFrameStyle{AppColors::success, 0.07, AppColors::success, 0.5, AppRadius::md, 1.4}
                                         : TintedFrameStyle{AppColors::success, 0, AppColors::border, 1, AppRadius::md});
    frame->setObjectName(QStringLiteral("onlineSwitchPanel"));
    auto* row = new QHBoxLayout(frame);
    row->setContentsMargins(AppSpacing::md, AppSpacing::md, AppSpacing::md, AppSpacing::md);
    row->setSpacing(AppSpacing::md);
    tile_ = new ConsultationIconTile(kOnlineSwitchIcon, online ? AppColors::success : AppColors::textMuted, 44);
    row->addWidget(tile_, 0, Qt::AlignVCenter);
    auto* column = new QVBoxLayout;
    column->setSpacing(AppSpacing::xxs);
    // Both labels start empty: refresh calls rebuild first and fills them in the same pass.
    title_ = new AppText(QString(), AppTextStyles::size14.c(AppColors::textPrimary), 1);
    line_ = new AppText(QString(), AppTextStyles::size12.c(AppColors::textSecondary), 0);
    title_->setObjectName(QStringLiteral("onlineSwitchTitle"));
    line_->setObjectName(QStringLiteral("onlineSwitchLine"));
    column->addWidget(title_);
    column->addWidget(line_);
    row->addLayout(column, 1);
    // Built with the model's present state, so refresh finds no difference to correct right after
    // a rebuild.
    switch_ = new AppSwitch(model_->online(), AppSwitchStyle{.onTrack = AppColors::success});
    connect(switch_, &AppSwitch::changed, model_, &ConsultationOnlineSwitchModel::toggle);
    // The spinner sits next to the switch in the row, and refresh shows one of the two at a time.
    spinner_ = new AppSpinner(24, 2.4, AppColors::success);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
    row->addWidget(spinner_, 0, Qt::AlignVCenter);
    body_ = frame;
  }
  layout()->addWidget(body_);
}

void ConsultationOnlineSwitch::refresh() {
  // The order of the tests sets the priority. A denial beats everything, and an error counts only
  // while no status is held: with an error text and a known offline status the form is offline, so
  // a failed later read does not take the panel away.
  const ConsultationOnlineSwitchModel& m = *model_;
  const bool online = m.online();
  const Form form = m.deniedText()                    ? Form::denied
                    : (m.errorText() && !m.status()) ? Form::error
                    : !m.status()                    ? Form::none
                    : online                         ? Form::online
                                                     : Form::offline;
  // A notice carries its text from construction, so a changed text builds it again; the panel is
  // built again only when it flips between online and offline (its tile takes its tint once).
  if (form != form_ || form == Form::denied || form == Form::error) rebuild(form);
  // The other forms have no title, line, switch or spinner, so going on would dereference null.
  if (form != Form::online && form != Form::offline) return;
  if (online) {
    title_->setText(QStringLiteral("شما برای مشاوره آنلاین هستید"));
    const auto left = m.remaining();
    // When the model gives no remaining time, the countdown is formatted from zero.
    line_->setText(QStringLiteral("تا آفلاین\u200cشدن خودکار: ") + ConsultationOnlineSwitchModel::formatCountdown(left.value_or(std::chrono::milliseconds::zero())));
  } else {
    title_->setText(QStringLiteral("شما برای مشاوره آفلاین هستید"));
    line_->setText(QStringLiteral("با روشن\u200cکردن، کاربران چراغ سبز را برای مشاوره\u200cی آنلاین فوری می\u200cبینند."));
  }
  // The model decides: a switch that shows something else is put back to the model's state, and
  // one that already agrees is left alone.
  if (switch_->value() != online) switch_->setValue(online);
  switch_->setVisible(!m.busy());
  spinner_->setVisible(m.busy());
}

}  // namespace brivel
