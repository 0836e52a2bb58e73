/*
 * Leads through three steps (service details, packages, weekly schedule) that save to the server
 * one after the other. The view model holds the edited data and signals changes; the page holds
 * the current step and rebuilds the step's widgets in render() on each signal. Input callbacks
 * write to the view model and do not keep state in widgets, which is what makes the rebuilding
 * possible. next() checks a step, waits for its save and advances only on success, while back()
 * moves without saving. Pickers, dialogs, toasts and navigation go through replaceable seams.
 */
#include "app/features/companion/presentation/pages/companion_service_wizard_page.h"

#include <QEasingCurve>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_effect.h"
#include "app/core/motion/pressable.h"
#include "app/core/platform/clock.h"
#include "app/core/presentation/widgets/app_time_picker.h"
#include "app/core/router/app_router.h"
#include "app/core/router/leave_guard.h"
#include "app/core/theme/app_colors.h"
#include "app/core/utils/digits.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_hint.h"
#include "app/core/widgets/app_icon.h"
#include "app/core/widgets/app_icon_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_page_states.h"
#include "app/core/widgets/app_segmented.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "app/core/widgets/widget_support.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/view_models/companion_service_wizard_view_model.h"
#include "app/features/companion/presentation/widgets/companion_option_search_sheet.h"
#include "app/features/companion/presentation/widgets/companion_service_parts.h"

namespace brivel {
namespace {

namespace cs = companion_services;

constexpr int kWizardMaxWidth = 980;
// Compared with the page width in three places: the action bar, the arrow on the time buttons and,
// with 40 added, the one-line layout of a schedule day.
constexpr int kWizardNarrowActions = 520;
constexpr int kWizardStepFadeMs = 260;

// Wraps a control in a titled, bordered box. The content is reparented to the box, so callers may
// create it without a parent and need not delete it.
QWidget* wizardSection(const QString& title, QWidget* content, QWidget* parent) {
  auto* box = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14, parent);
  box->contentLayout()->setContentsMargins(14, 12, 14, 14);
  box->contentLayout()->addWidget(new AppText(title, AppTextStyles::size14.c(AppColors::textPrimary), 1, box));
  content->setParent(box);
  box->contentLayout()->addWidget(content);
  return box;
}

// The three nodes of the timeline, each a circle (tick when done, ringed when current) with its
// label and the connectors between them. A change of step blends every node from its old look to
// its new one over 220 ms; a rebuild at the same step keeps the timeline as it is.
class WizardTimelineView : public QWidget {
 public:
  static constexpr int kChangeMs = 220;

  // Both ends of the blend start at the same step, so the first paint shows a settled timeline
  // without an animation.
  WizardTimelineView(QStringList labels, int step, QWidget* parent)
      : QWidget(parent), labels_(std::move(labels)), from_(step), to_(step), change_(new MotionAnimation(kChangeMs, this)) {
    setObjectName(QStringLiteral("serviceWizardTimeline"));
    setMinimumHeight(64);
    connect(change_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    // Once the blend is over, the old look is dropped by making both ends equal. The extra
    // update() paints the final state even if the last tick fell just short of it.
    connect(change_, &QAbstractAnimation::finished, this, [this] {
      from_ = to_;
      update();
    });
    // Colours are read inside paintEvent() and not stored, so a repaint is all a theme change
    // needs.
    followTheme(this, [this] { update(); });
  }

  void setStep(int step) {
    // render() calls this on each rebuild, mostly with an unchanged step. Without the check every
    // edit in a form would restart the animation.
    if (step == to_) return;
    // The blend starts from the last target. If step 2 is requested while 0 to 1 is still running,
    // the timeline continues as a change from 1 to 2.
    from_ = to_;
    to_ = step;
    change_->play();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Outside a running animation t is 1, which selects the new look entirely. During one, the
    // ease-out curve moves fast at first: half of the time gives 0.875 of the change.
    const qreal t = change_->state() == QAbstractAnimation::Running ? QEasingCurve(QEasingCurve::OutCubic).valueForProgress(change_->t()) : 1.0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const int count = int(labels_.size());
    // The lower bound of 1 avoids a division by zero for an empty label list. With three labels
    // and a width of 600, each column is 200 wide.
    const qreal column = width() / qreal(std::max(count, 1));
    const QColor brand(AppColors::brand);
    const QColor border(AppColors::border);
    const auto lineColor = [&](bool on) { return on ? brand : border; };
    for (int index = 0; index < count; ++index) {
      // Mirrors the columns for right-to-left layouts. At width 600 with three nodes, the first
      // has its centre at x = 100 from left to right and at x = 500 from right to left.
      const qreal left = rtl ? width() - (index + 1) * column : index * column;
      const QPointF centre(left + column / 2.0, 18);
      // Connectors run towards the previous node (start side) and the next one (end side).
      const qreal startX = rtl ? left + column : left;
      const qreal endX = rtl ? left : left + column;
      if (index > 0) {
        // A node draws the half connectors on both of its sides. At step 1 the half leaving node 0
        // (0 < 1) and the half entering node 1 (1 <= 1) are both in the brand colour and join into
        // one line, while the halves between nodes 1 and 2 keep the border colour.
        painter.setPen(QPen(blend(lineColor(index <= from_), lineColor(index <= to_), t), 2));
        // Stops 16 from the centre, 2 outside the circle's radius of 14, so that the line does not
        // run into the ring.
        painter.drawLine(QPointF(startX, centre.y()), QPointF(centre.x() + (rtl ? 16 : -16), centre.y()));
      }
      if (index < count - 1) {
        painter.setPen(QPen(blend(lineColor(index < from_), lineColor(index < to_), t), 2));
        painter.drawLine(QPointF(centre.x() + (rtl ? -16 : 16), centre.y()), QPointF(endX, centre.y()));
      }
      // Each node is evaluated for the old and the new step, and the two looks are then mixed by
      // t. A node whose state does not change gets two equal looks and stays still.
      const Look before = look(index, from_);
      const Look after = look(index, to_);
      // The width is mixed as well as the colour: a node becoming current goes from 1 to 2 and is
      // 1.5 when t is 0.5.
      painter.setPen(QPen(blend(before.ring, after.ring, t), before.ringWidth + (after.ringWidth - before.ringWidth) * t));
      painter.setBrush(blend(before.fill, after.fill, t));
      painter.drawEllipse(centre, 14, 14);
      painter.setFont(AppTextStyles::size13.font());
      const QRectF mark(centre.x() - 14, centre.y() - 14, 28, 28);
      // The tick and the number cross-fade when the mark changes.
      const auto drawMark = [&](const Look& l, qreal opacity) {
        // Skips a mark that has faded out completely, which is also the case for the old mark once
        // t has reached 1.
        if (opacity <= 0) return;
        painter.setPen(atOpacity(blend(before.text, after.text, t), opacity));
        painter.drawText(mark, Qt::AlignCenter, l.done ? QStringLiteral("✓") : toPersianDigits(QString::number(index + 1)));
      };
      // When both looks carry the same mark it is drawn once at full strength. Two
      // half-transparent copies on top of each other would make it look dimmer in the middle of
      // the change.
      if (before.done == after.done) {
        drawMark(after, 1);
      } else {
        drawMark(before, 1 - t);
        drawMark(after, t);
      }
      painter.setFont(AppTextStyles::size12.font());
      painter.setPen(blend(before.label, after.label, t));
      // Leaves 2 free on each side, so a column of 200 gives the label 196. Longer labels are
      // shortened with an ellipsis and do not reach into the next column.
      const QRectF labelBox(left + 2, 40, column - 4, height() - 40);
      painter.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
                       QFontMetrics(painter.font()).elidedText(labels_[index], Qt::ElideRight, int(labelBox.width())));
    }
  }

 private:
  struct Look {
    QColor ring;
    qreal ringWidth;
    QColor fill;
    QColor text;
    QColor label;
    bool done;
  };
  // Depends on its arguments alone, which lets paintEvent() ask for the look at two different
  // steps. At step 1, node 0 is done, node 1 is current and node 2 is still to come.
  static Look look(int index, int step) {
    const bool done = index < step;
    const bool current = index == step;
    return {current ? QColor(AppColors::brand) : QColor(AppColors::border),
            current ? 2.0 : 1.0,
            done ? QColor(AppColors::brand) : current ? atOpacity(AppColors::brand, 0.15) : QColor(AppColors::surface),
            done ? QColor(AppColors::onBrand) : current ? QColor(AppColors::brand) : QColor(AppColors::textMuted),
            done || current ? QColor(AppColors::textPrimary) : QColor(AppColors::textMuted),
            done};
  }

  QStringList labels_;
  // Differs from to_ only while a change is being animated.
  int from_;
  int to_;
  MotionAnimation* change_;
};

}  // namespace

// Connects the seams to the real router, pickers, editor, toast and dialog. A caller can start
// from this and replace single entries.
CompanionServiceWizardSeams CompanionServiceWizardSeams::defaults() {
  CompanionServiceWizardSeams seams;
  seams.navigate = [](const QString& location) { AppRouter::router().go(location); };
  seams.pickTime = [](QWidget* context, QString title, QTime initial) { return showAppTimePicker(context, std::move(title), initial); };
  seams.pickImages = [](QWidget* context) { return pickAndCropImages(context, AppImageCropPreset::square, QStringLiteral("برش تصویر پکیج")); };
  seams.editPackage = [](QWidget* context, CompanionServicePackageDraft package, CompanionPictureUpload upload, QList<int> codeIds) {
    return CompanionPackageEditor::open(context, std::move(package), std::move(upload), std::move(codeIds));
  };
  seams.toast = [](QWidget* context, const QString& text) { showAppToast(context, text); };
  seams.confirm = [](QWidget* context, const ConfirmArgs& args) { return confirmAppAction(context, args); };
  return seams;
}

CompanionServiceWizardPage::CompanionServiceWizardPage(int id, std::shared_ptr<CompanionRepository> repository, CompanionServiceWizardSeams seams,
                                                       const Clock* clock, QWidget* parent)
    : QWidget(parent),
      repository_(repository ? std::move(repository) : CompanionRepository::create()),
      seams_(std::move(seams)),
      viewModel_(new CompanionServiceWizardViewModel(repository_, id, clock, this)) {
  setObjectName(QStringLiteral("companionServiceWizardPage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  states_ = new AppPageStates(AppPageStates::Loading::spinner, this);
  layout->addWidget(states_);
  // Connected before load() is called, so that a signal sent during its first synchronous part is
  // not missed.
  connect(viewModel_, &CompanionServiceWizardViewModel::changed, this, &CompanionServiceWizardPage::render);
  // The guard's callback may outlive the view model. The weak pointer makes it answer "nothing
  // unsaved" in that case instead of reading a destroyed object.
  QPointer<CompanionServiceWizardViewModel> model(viewModel_);
  guardUnsavedInput(this, [model] { return model && model->hasUnsavedInput(); });
  viewModel_->load();
}

CompanionServiceWizardPage::~CompanionServiceWizardPage() = default;

QTime CompanionServiceWizardPage::pickerTime(const QString& stored) { return cs::pickerStart(stored); }

void CompanionServiceWizardPage::ensureBody() {
  // The scrolling page and its column are made once. Later renders exchange the column's contents,
  // so the surrounding page widget itself is not recreated.
  if (body_) return;
  auto* body = new QWidget;
  column_ = new QVBoxLayout(body);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(14);
  AppPageArgs args;
  args.maxWidth = kWizardMaxWidth;
  // The margins depend on the width passed in: 1023 still gets the narrow set with 96 at the
  // bottom, and 1024 gets the wide one with 32.
  args.padding = [](int width) { return width < 1024 ? QMargins(12, 16, 12, 96) : QMargins(24, 16, 24, 32); };
  auto* page = new AppPage({body}, args);
  page->setObjectName(QStringLiteral("companionServiceWizardBody"));
  body_ = page;
  states_->showContent(page);
}

void CompanionServiceWizardPage::render() {
  // While data is loading there are no valid drafts to build forms from, so the rebuild stops
  // here. changed() is still sent, so listeners hear of this state too.
  if (viewModel_->isLoading()) {
    if (states_->state() != PageState::loading) states_->showLoading();
    Q_EMIT changed();
    return;
  }
  ensureBody();
  // The last picture of the step on screen, for fading it out over the next one. A view built by a
  // rebuild just before the step change was never shown, so the picture taken earlier stands.
  if (stepView_ && stepView_->isVisible()) {
    // Taken before the widgets are removed below, since a deleted view can no longer be drawn.
    // leavingStep_ records which step the picture belongs to.
    leaving_ = stepView_->grab();
    leavingAt_ = stepView_->geometry();
    leavingStep_ = shownStep_;
  }
  QPixmap leaving;
  QRect leavingAt;
  // The picture is used only if it shows the step being left. A negative shownStep_ means nothing
  // has been displayed yet, so the first render has nothing to fade out.
  if (shownStep_ >= 0 && shownStep_ != step_ && leavingStep_ == shownStep_) {
    leaving = leaving_;
    leavingAt = leavingAt_;
  }
  // Taken out of the layout before the loop, which deletes the widgets it finds there. The
  // timeline has to survive because its animation runs across rebuilds.
  if (timeline_) column_->removeWidget(timeline_);
  // takeAt() passes ownership of the layout item to the caller, hence the delete. The widgets are
  // hidden at once but destroyed later, because a render can be triggered by a signal from one of
  // them that is still being delivered.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  column_->addWidget(timeline());
  if (viewModel_->message()) column_->addWidget(companionServiceErrorBanner(*viewModel_->message()));
  // Steps are numbered 0, 1 and 2, and a value other than 0 or 1 shows the schedule. next() and
  // back() keep step_ inside that range.
  QWidget* stepView = step_ == 0 ? detailsStep() : step_ == 1 ? packagesStep() : scheduleStep();
  column_->addWidget(stepView);
  // A step change cross-fades the two steps (260 ms, ease-out cubic); a rebuild of the same step
  // does not.
  stepView_ = stepView;
  // Compares with the step shown before, so it must come before shownStep_ is updated. A rebuild
  // caused by an edit has equal values and appears without a fade.
  if (shownStep_ >= 0 && shownStep_ != step_) {
    auto* effect = new MotionEffect(stepView);
    // Starts invisible, before the first tick of the animation. Otherwise the new step would flash
    // at full strength for a moment.
    effect->setOpacity(0);
    stepView->setGraphicsEffect(effect);
    auto* fade = new MotionAnimation(kWizardStepFadeMs, stepView);
    QLabel* old = nullptr;
    MotionEffect* oldEffect = nullptr;
    // Without a usable picture the new step simply fades in alone.
    if (!leaving.isNull() && column_->parentWidget()) {
      old = new QLabel(column_->parentWidget());
      old->setObjectName(QStringLiteral("serviceWizardLeavingStep"));
      old->setPixmap(leaving);
      // Positioned by hand at the place the old step occupied and kept out of the layout, so that
      // it covers the new step without pushing it down.
      old->setGeometry(leavingAt);
      // Lets clicks pass through to the new step lying underneath during the fade.
      old->setAttribute(Qt::WA_TransparentForMouseEvents);
      oldEffect = new MotionEffect(old);
      old->setGraphicsEffect(oldEffect);
      // A child added to a parent that is already visible stays hidden until it is shown
      // explicitly.
      old->show();
      old->raise();
    }
    connect(fade, &QVariantAnimation::valueChanged, effect, [effect, fade, oldEffect] {
      const qreal t = QEasingCurve(QEasingCurve::OutCubic).valueForProgress(fade->t());
      // The two opacities add up to 1. Halfway through the time the new step is at 0.875 and the
      // old picture at 0.125.
      effect->setOpacity(t);
      if (oldEffect) oldEffect->setOpacity(1 - t);
    });
    QPointer<QLabel> oldView(old);
    connect(fade, &QAbstractAnimation::finished, effect, [effect, oldView] {
      effect->setOpacity(1);
      if (oldView) oldView->deleteLater();
    });
    fade->play();
  }
  shownStep_ = step_;
  // Rebuilt on each render, because the labels depend on the step and the enabled state on running
  // saves and uploads.
  column_->addWidget(actions());
  Q_EMIT changed();
}

QWidget* CompanionServiceWizardPage::timeline() {
  // Created on first use and afterwards only told the current step, so a step change can be
  // animated from the previous look. The layout gives it a parent when it is added.
  if (!timeline_) {
    timeline_ = new WizardTimelineView({QStringLiteral("جزئیات خدمت"), QStringLiteral("پکیج\u200cهای خدمت"), QStringLiteral("زمانبندی")}, step_, nullptr);
  } else {
    static_cast<WizardTimelineView*>(timeline_.data())->setStep(step_);
  }
  return timeline_;
}

QWidget* CompanionServiceWizardPage::detailsStep() {
  QPointer<CompanionServiceWizardPage> self(this);
  auto* step = new QWidget;
  step->setObjectName(QStringLiteral("serviceWizardDetails"));
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(12);
  // A snapshot for filling the controls. The callbacks below do not write this copy back, since it
  // can be out of date by the time they run.
  const CompanionServiceDraft draft = viewModel_->draft();
  const CompanionEditorLookups& lookups = viewModel_->lookups();
  auto* assistance = new CompanionLookupField(QStringLiteral("عنوان خدمت"), QStringLiteral("یک خدمت انتخاب کنید"), AppIcon::heart, draft.assistanceId,
                                              lookups.assistances, [self](int id) {
                                                if (!self) return;
                                                // Reads the current draft, changes one field and
                                                // writes the whole back. This keeps edits to the
                                                // other fields made after the form was built; the
                                                // remaining controls of this step follow the same
                                                // pattern.
                                                CompanionServiceDraft d = self->viewModel_->draft();
                                                d.assistanceId = id;
                                                self->viewModel_->updateService(d);
                                              });
  assistance->setObjectName(QStringLiteral("serviceWizardAssistance"));
  column->addWidget(wizardSection(QStringLiteral("عنوان خدمت"), assistance, step));
  auto* type = new CompanionLookupField(QStringLiteral("نوع ارائه\u200cدهنده"), QStringLiteral("نوع مرکز را انتخاب کنید"), AppIcon::store, draft.companionTypeId,
                                        lookups.companionTypes, [self](int id) {
                                          if (!self) return;
                                          CompanionServiceDraft d = self->viewModel_->draft();
                                          d.companionTypeId = id;
                                          self->viewModel_->updateService(d);
                                        });
  type->setObjectName(QStringLiteral("serviceWizardType"));
  column->addWidget(wizardSection(QStringLiteral("نوع ارائه\u200cدهنده"), type, step));

  auto* settings = new QWidget;
  auto* settingsColumn = new QVBoxLayout(settings);
  settingsColumn->setContentsMargins(0, 0, 0, 0);
  settingsColumn->setSpacing(10);
  auto* segmentRow = new QHBoxLayout;
  segmentRow->addWidget(new AppText(QStringLiteral("انتخاب پکیج توسط کاربر"), AppTextStyles::size13.c(AppColors::textSecondary), 1, settings), 1);
  // The segments carry booleans as values, true for one package and false for several, so the
  // handler can store the value directly in isSinglePackage.
  auto* single = new AppSegmented({{QVariant(true), QStringLiteral("یک پکیج")}, {QVariant(false), QStringLiteral("چند پکیج")}}, QVariant(draft.isSinglePackage));
  single->setObjectName(QStringLiteral("serviceWizardSingle"));
  single->setMinimumWidth(200);
  connect(single, &AppSegmented::changed, this, [self](const QVariant& value) {
    if (!self) return;
    CompanionServiceDraft d = self->viewModel_->draft();
    d.isSinglePackage = value.toBool();
    self->viewModel_->updateService(d);
  });
  segmentRow->addWidget(single);
  settingsColumn->addLayout(segmentRow);
  auto* active = new AppSwitchTile(QStringLiteral("نمایش برای رزرو"), draft.active, QStringLiteral("فعال"), QStringLiteral("غیرفعال"), {}, settings);
  active->setObjectName(QStringLiteral("serviceWizardActive"));
  connect(active, &AppSwitchTile::changed, this, [self](bool on) {
    if (!self) return;
    CompanionServiceDraft d = self->viewModel_->draft();
    d.active = on;
    self->viewModel_->updateService(d);
  });
  settingsColumn->addWidget(active);
  column->addWidget(wizardSection(QStringLiteral("تنظیمات رزرو"), settings, step));
  column->addWidget(new AppHint(QStringLiteral("نحوهٔ ارائه (آنلاین، در مرکز، در محل) را هنگام تعریف هر پکیج تعیین می\u200cکنید."), AppHintTone::warning, step));
  return step;
}

QWidget* CompanionServiceWizardPage::packagesStep() {
  QPointer<CompanionServiceWizardPage> self(this);
  auto* step = new QWidget;
  step->setObjectName(QStringLiteral("serviceWizardPackages"));
  auto* column = new QVBoxLayout(step);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(14);
  const QList<CompanionServicePackageDraft>& packages = viewModel_->packages();
  // Feeds the heading: with three packages of which two are active it reads "۲ از ۳". For an empty
  // list the plain title is used instead.
  const int activeCount = int(std::count_if(packages.cbegin(), packages.cend(), [](const auto& p) { return p.active; }));
  auto* head = new QHBoxLayout;
  const QString title = packages.isEmpty() ? QStringLiteral("پکیج\u200cها")
                                           : QStringLiteral("پکیج\u200cها · ") + toPersianDigits(QString::number(activeCount)) + QStringLiteral(" از ") +
                                                 toPersianDigits(QString::number(packages.size())) + QStringLiteral(" فعال");
  auto* heading = new AppText(title, AppTextStyles::size16.c(AppColors::textPrimary), 1, step);
  heading->setObjectName(QStringLiteral("serviceWizardPackagesTitle"));
  head->addWidget(heading, 1);
  auto* add = new AppButton(QStringLiteral("پکیج جدید"), AppButtonVariant::primary, AppButtonSize::small, step);
  add->setObjectName(QStringLiteral("serviceWizardAddPackage"));
  add->setIcon(AppIcon::plus);
  add->setEnabled(!viewModel_->isSaving());
  connect(add, &AppButton::pressed, this, [self] {
    // No index means a new package. The cards call the same method with their position to edit an
    // existing one.
    if (self) self->editPackage(std::nullopt);
  });
  head->addWidget(add);
  column->addLayout(head);
  column->addWidget(new AppHint(packages.isEmpty() ? QStringLiteral("هر پکیج را می\u200cتوان در سه حالت آنلاین، در مرکز و در محل با قیمت و بیعانهٔ جدا ثبت کرد.")
                                                   : QStringLiteral("پکیجِ ثبت یا ویرایش\u200cشده پس از تأیید ادمین نمایش داده می\u200cشود."),
                                AppHintTone::warning, step));
  if (packages.isEmpty()) {
    column->addWidget(companionStepEmpty(AppIcon::box, QStringLiteral("هنوز پکیجی اضافه نشده است"), step));
    return step;
  }
  // Cards know their package by position, not by an id. After packages are added or removed they
  // must be rebuilt, or their buttons would act on a different package.
  for (int i = 0; i < packages.size(); ++i) column->addWidget(packageCard(i));
  return step;
}

QWidget* CompanionServiceWizardPage::packageCard(int index) {
  QPointer<CompanionServiceWizardPage> self(this);
  // A copy, so that building the card does not depend on a reference into the view model's list.
  const CompanionServicePackageDraft package = viewModel_->packages().at(index);
  // The index is optional. With no upload running it is empty and compares unequal to any
  // position, so no card shows a spinner.
  const bool uploading = viewModel_->uploadingPackageIndex() == index;
  // One upload at a time, whichever card it is for.
  const bool anyUpload = viewModel_->uploadingPackageIndex().has_value();
  // A running save locks the buttons that change the package, so that the data being sent is not
  // edited underneath it.
  const bool locked = viewModel_->isSaving();
  auto* card = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14);
  card->setObjectName(QStringLiteral("serviceWizardPackage_%1").arg(index));
  auto* top = new QHBoxLayout;
  top->setSpacing(10);
  QWidget* image = uploading ? static_cast<QWidget*>(new AppSpinner(24, 2.5, AppColors::brand, card))
                             : companionPackagePicture(package.primaryImageBytes, package.coverUrl(), 72, card);
  // The spinner and the picture get the same size, so the card's text does not shift when an
  // upload starts or ends.
  image->setFixedSize(72, 72);
  top->addWidget(image, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(4);
  auto* titleLine = new QHBoxLayout;
  titleLine->addWidget(new AppText(package.name.isEmpty() ? QStringLiteral("پکیج بدون عنوان") : package.name, AppTextStyles::size14.c(AppColors::textPrimary), 2, card), 1);
  titleLine->addWidget(companionServiceTag(package.active ? QStringLiteral("فعال") : QStringLiteral("غیرفعال"), package.active ? AppColors::success : AppColors::textMuted, card),
                       0, Qt::AlignTop);
  texts->addLayout(titleLine);
  texts->addWidget(new AppText(QStringLiteral("اندازه: ") + petSizesLabel(package.petSize), AppTextStyles::size12.c(AppColors::textSecondary), 1, card));
  if (!package.description.isEmpty()) texts->addWidget(new AppText(package.description, AppTextStyles::size12.c(AppColors::textSecondary), 2, card));
  top->addLayout(texts, 1);
  card->contentLayout()->addLayout(top);

  auto* strip = new QScrollArea(card);
  strip->setFrameShape(QFrame::NoFrame);
  strip->setFixedHeight(72);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Lets the inner row grow to the width of the strip when there are few pictures. With many, the
  // row keeps its minimum width and can be scrolled sideways.
  strip->setWidgetResizable(true);
  auto* pictures = new QWidget;
  pictures->setObjectName(QStringLiteral("serviceWizardPictures_%1").arg(index));
  auto* pictureLine = new QHBoxLayout(pictures);
  pictureLine->setContentsMargins(0, 0, 0, 0);
  pictureLine->setSpacing(8);
  auto* addTile = new AppButton(QStringLiteral("افزودن"), AppButtonVariant::secondary, AppButtonSize::small, pictures);
  addTile->setObjectName(QStringLiteral("serviceWizardAddPictures_%1").arg(index));
  addTile->setIcon(AppIcon::imagePlus);
  // Disabled on all cards while one of them uploads, and during a save.
  addTile->setEnabled(!anyUpload && !locked);
  connect(addTile, &AppButton::pressed, this, [self, index] {
    if (self) self->pickImages(index);
  });
  pictureLine->addWidget(addTile);
  for (int k = 0; k < package.images.size(); ++k) {
    const CompanionPackageImageDraft& picture = package.images[k];
    // The first picture in the list is the cover. Its position alone gives it the brand-coloured
    // frame here and the tag further down.
    auto* thumb = new CompanionTintBox(k == 0 ? AppColors::brand : AppColors::border, 0.0, 1.0, 10, pictures);
    thumb->setObjectName(QStringLiteral("serviceWizardPicture_%1_%2").arg(index).arg(k));
    thumb->contentLayout()->setContentsMargins(2, 2, 2, 2);
    // The picture, the remove button and the cover tag all go into cell (0, 0), which stacks them.
    // Their alignments place the last two in corners of the picture.
    auto* holder = new QGridLayout;
    holder->setContentsMargins(0, 0, 0, 0);
    // A tap makes the picture the cover (the cover itself stays as it is).
    auto* press = new Pressable(companionPackagePicture(picture.bytes, picture.url, 60, nullptr), locked ? std::function<void()>() : [self, index, k] {
      // Passes both positions, the package's and the picture's. While a save runs, an empty
      // function is given instead of this one, so a tap changes nothing.
      if (self) self->viewModel_->makePackageImageCover(index, k);
    }, {}, thumb);
    press->setObjectName(QStringLiteral("serviceWizardPictureTap_%1_%2").arg(index).arg(k));
    holder->addWidget(press, 0, 0);
    auto* remove = new AppIconButton(AppIcon::close, QStringLiteral("حذف تصویر"), AppIconButtonStyle{20, 12, AppColors::danger, 0.5}, thumb);
    remove->setObjectName(QStringLiteral("serviceWizardRemovePicture_%1_%2").arg(index).arg(k));
    remove->setEnabled(!locked);
    connect(remove, &AppIconButton::pressed, this, [self, index, k] {
      if (self) self->viewModel_->removePackageImage(index, k);
    });
    holder->addWidget(remove, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    if (k == 0) holder->addWidget(companionServiceTag(QStringLiteral("کاور"), AppColors::brand, thumb), 0, 0, Qt::AlignBottom | Qt::AlignRight);
    thumb->contentLayout()->addLayout(holder);
    pictureLine->addWidget(thumb);
  }
  pictureLine->addStretch(1);
  strip->setWidget(pictures);
  strip->viewport()->setAutoFillBackground(false);
  // Has to come after setWidget(), because QScrollArea turns automatic background filling on for
  // the widget it receives. Switched off, the card's own surface shows through.
  pictures->setAutoFillBackground(false);
  card->contentLayout()->addWidget(strip);
  card->contentLayout()->addWidget(new PackagePriceList(package, card));

  auto* buttons = new QHBoxLayout;
  buttons->setSpacing(10);
  auto* edit = new AppButton(QStringLiteral("ویرایش"), AppButtonVariant::secondary, AppButtonSize::medium, card);
  edit->setObjectName(QStringLiteral("serviceWizardEditPackage_%1").arg(index));
  edit->setIcon(AppIcon::edit);
  edit->setExpand(true);
  edit->setEnabled(!locked);
  connect(edit, &AppButton::pressed, this, [self, index] {
    if (self) self->editPackage(index);
  });
  auto* remove = new AppButton(QStringLiteral("حذف"), AppButtonVariant::destructiveSecondary, AppButtonSize::medium, card);
  remove->setObjectName(QStringLiteral("serviceWizardRemovePackage_%1").arg(index));
  remove->setIcon(AppIcon::trash);
  remove->setExpand(true);
  remove->setEnabled(!locked);
  connect(remove, &AppButton::pressed, this, [self, index] {
    if (self) self->viewModel_->removePackage(index);
  });
  buttons->addWidget(edit, 1);
  buttons->addWidget(remove, 1);
  card->contentLayout()->addLayout(buttons);
  return card;
}

QWidget* CompanionServiceWizardPage::scheduleStep() {
  QPointer<CompanionServiceWizardPage> self(this);
  auto* surface = new CompanionTintBox(AppColors::border, 0.0, 1.0, 14);
  surface->setObjectName(QStringLiteral("serviceWizardSchedule"));
  surface->contentLayout()->setSpacing(8);
  surface->contentLayout()->addWidget(new AppHint(QStringLiteral("این برنامه برای همهٔ خدمات مرکز مشترک است و تغییرش روی رزروپذیری سایر خدمات هم اثر می\u200cگذارد."),
                                                  AppHintTone::warning, surface));
  const QList<CompanionScheduleDay>& days = viewModel_->schedule();
  // Replaces the rows by a message when there are no weekdays to edit. The warning that the
  // schedule is shared by the services stays above it.
  if (days.isEmpty()) {
    surface->contentLayout()->addWidget(companionStepEmpty(AppIcon::calendar, QStringLiteral("اطلاعات روزهای هفته دریافت نشد"), surface));
    return surface;
  }
  // Read once before the loop, so that all rows calculate their nearest date from the same moment.
  // It comes from the view model's clock, which can be supplied through the constructor.
  const QDateTime now = viewModel_->clock().now();
  for (int i = 0; i < days.size(); ++i) {
    const CompanionScheduleDay day = days[i];
    auto* row = new CompanionTintBox(day.active ? AppColors::brand : AppColors::border, day.active ? 0.05 : 0.0, day.active ? 0.5 : 1.0, 12, surface);
    row->setObjectName(QStringLiteral("serviceWizardDay_%1").arg(i));
    auto* line = new QHBoxLayout;
    auto* toggle = new AppSwitch(day.active, {}, row);
    toggle->setObjectName(QStringLiteral("serviceWizardDaySwitch_%1").arg(i));
    connect(toggle, &AppSwitch::changed, this, [self, i, day](bool on) {
      // copyWith() takes start time, end time and active flag in that order, and an empty argument
      // keeps the existing value. Here only the flag changes, so a day switched off and on again
      // keeps its hours.
      if (self) self->viewModel_->updateSchedule(i, day.copyWith(std::nullopt, std::nullopt, on));
    });
    line->addWidget(toggle);
    auto* names = new QVBoxLayout;
    names->setSpacing(0);
    names->addWidget(new AppText(day.label, AppTextStyles::size14.c(AppColors::textPrimary), 1, row));
    auto* nearest = new AppText(QStringLiteral("نزدیکترین تاریخ: ") + toPersianDigits(cs::nextPersianDate(day.number, now)),
                                AppTextStyles::size11.c(day.active ? AppColors::brand : AppColors::textMuted), 1, row);
    nearest->setObjectName(QStringLiteral("serviceWizardDayDate_%1").arg(i));
    names->addWidget(nearest);
    line->addLayout(names, 1);
    line->addWidget(companionServiceTag(day.active ? QStringLiteral("فعال") : QStringLiteral("تعطیل"), day.active ? AppColors::success : AppColors::textMuted, row));
    // Builds either end of the day's hours. The start flag decides the object name and which of
    // the two times pickTime() will change.
    const auto timeButton = [&](const QString& label, const QString& time, bool start) {
      // The time reads left to right inside the Persian label.
      auto* button = new AppButton(QStringLiteral("ساعت ") + label + QStringLiteral(" \u2066") + toPersianDigits(time) + QStringLiteral("\u2069"),
                                   AppButtonVariant::secondary,
                                   AppButtonSize::small, row);
      button->setObjectName(QStringLiteral("serviceWizardDay%1_%2").arg(start ? QStringLiteral("Start") : QStringLiteral("End")).arg(i));
      button->setIcon(AppIcon::clock);
      if (width() >= kWizardNarrowActions) button->setTrailing(AppIcon::chevronDown);
      // The hours of a closed day are displayed but cannot be changed until the day is switched
      // on.
      button->setEnabled(day.active);
      connect(button, &AppButton::pressed, this, [self, i, start] {
        if (self) self->pickTime(i, start);
      });
      return button;
    };
    auto* times = new QHBoxLayout;
    times->setSpacing(8);
    times->addWidget(timeButton(QStringLiteral("شروع"), day.startTime, true), 1);
    times->addWidget(timeButton(QStringLiteral("پایان"), day.endTime, false), 1);
    // The limit is 560. At 540 the time buttons already have their arrow but still sit on a second
    // line below the day's name; from 560 on they share its line.
    if (width() >= kWizardNarrowActions + 40) {
      line->addLayout(times);
      row->contentLayout()->addLayout(line);
    } else {
      row->contentLayout()->addLayout(line);
      row->contentLayout()->addLayout(times);
    }
    surface->contentLayout()->addWidget(row);
  }
  return surface;
}

QWidget* CompanionServiceWizardPage::actions() {
  QPointer<CompanionServiceWizardPage> self(this);
  auto* bar = new QWidget;
  bar->setObjectName(QStringLiteral("serviceWizardActions"));
  auto* line = new QHBoxLayout(bar);
  line->setContentsMargins(0, 6, 0, 0);
  line->setSpacing(10);
  const bool saving = viewModel_->isSaving();
  // A picture upload or link delete still running would end after the step was saved.
  const bool waiting = step_ == 1 && viewModel_->isPackageWorkRunning();
  auto* backButton = new AppButton(step_ == 0 ? QStringLiteral("انصراف") : QStringLiteral("مرحله قبل"), AppButtonVariant::secondary, AppButtonSize::large, bar);
  backButton->setObjectName(QStringLiteral("serviceWizardBack"));
  backButton->setEnabled(!saving && !waiting);
  connect(backButton, &AppButton::pressed, this, [self] {
    if (self) self->back();
  });
  auto* nextButton = new AppButton(step_ == 2 ? QStringLiteral("ثبت نهایی خدمت") : QStringLiteral("ذخیره و ادامه"), AppButtonVariant::primary, AppButtonSize::large, bar);
  nextButton->setObjectName(QStringLiteral("serviceWizardNext"));
  // A running save shows on the button itself, whereas running picture work disables it.
  nextButton->setLoading(saving);
  nextButton->setEnabled(!waiting);
  connect(nextButton, &AppButton::pressed, this, [self] {
    if (self) self->next();
  });
  line->addWidget(backButton);
  // On narrow pages the main button fills the remaining width. On wider ones a stretch between the
  // two pushes them to opposite ends of the bar.
  if (width() < kWizardNarrowActions) {
    nextButton->setExpand(true);
    line->addWidget(nextButton, 1);
  } else {
    line->addStretch(1);
    line->addWidget(nextButton);
  }
  return bar;
}

QCoro::Task<void> CompanionServiceWizardPage::next() {
  QPointer<CompanionServiceWizardPage> self(this);
  // The view model is created as a child of the page, so testing self after each wait also tells
  // whether this pointer may still be used.
  CompanionServiceWizardViewModel* viewModel = viewModel_;
  // Taking the focus away first gives a field that commits its text on focus loss the chance to do
  // so before the draft is checked and saved.
  if (QWidget* focused = focusWidget()) focused->clearFocus();
  if (step_ == 0) {
    // Names only what is still missing.
    const bool noService = viewModel->draft().assistanceId < 1;
    const bool noProvider = viewModel->draft().companionTypeId < 1;
    if (noService || noProvider) {
      const QString missing = noService && noProvider ? QStringLiteral("نوع خدمت و نوع ارائه\u200cدهنده")
                              : noService             ? QStringLiteral("نوع خدمت")
                                                      : QStringLiteral("نوع ارائه\u200cدهنده");
      seams_.toast(this, missing + QStringLiteral(" را انتخاب کنید"));
      co_return;
    }
    // A second service of a type the centre already offers is saved only when asked for.
    const std::optional<QString> same = co_await viewModel->sameServiceName();
    if (!self) co_return;
    // Without a confirm seam the question is skipped and the service is saved directly. If the
    // user declines, the wizard stays on this step and nothing has been saved.
    if (same && seams_.confirm) {
      ConfirmArgs ask;
      ask.title = QStringLiteral("این خدمت را دارید");
      ask.message = QStringLiteral("خدمت «") + *same + QStringLiteral("» از همین نوع در فهرست خدمات شما هست. خدمت تازه\u200cای از همین نوع ثبت شود؟");
      ask.confirmLabel = QStringLiteral("ثبت خدمت تازه");
      ask.destructive = false;
      const bool go = co_await seams_.confirm(this, ask);
      if (!self || !go) co_return;
    }
    const bool saved = co_await viewModel->saveDetails();
    // A failed save leaves step_ as it is. The user stays on the form with the input intact in the
    // view model, and a message held there appears above the step at the next render.
    if (!self || !saved) co_return;
    step_ = 1;
  } else if (step_ == 1) {
    // Checked before saving, so the wizard cannot be advanced to the schedule with an empty
    // package list.
    if (viewModel->packages().isEmpty()) {
      seams_.toast(this, QStringLiteral("حداقل یک پکیج برای این خدمت اضافه کنید"));
      co_return;
    }
    const bool saved = co_await viewModel->savePackages();
    if (!self || !saved) co_return;
    step_ = 2;
  } else {
    // The hours are checked locally first, and the text of the problem is shown as it comes. Only
    // a schedule without a problem is sent.
    if (const std::optional<QString> problem = cs::scheduleProblem(viewModel->schedule())) {
      seams_.toast(this, *problem);
      co_return;
    }
    const bool saved = co_await viewModel->saveSchedule();
    if (!self || !saved) co_return;
    seams_.navigate(QStringLiteral("/companion/services"));
    // Leaves the wizard, so the render below is skipped for the last step.
    co_return;
  }
  // step_ belongs to the page and the view model knows nothing of it. Its change signal cannot be
  // relied on to show the next step, so the page renders itself.
  render();
}

void CompanionServiceWizardPage::back() {
  if (viewModel_->isSaving() || (step_ == 1 && viewModel_->isPackageWorkRunning())) return;
  if (step_ == 0) {
    seams_.navigate(QStringLiteral("/companion/services"));
    return;
  }
  // Nothing is saved or discarded on the way back. The drafts stay in the view model and refill
  // the earlier form.
  --step_;
  render();
}

QCoro::Task<void> CompanionServiceWizardPage::editPackage(std::optional<int> index) {
  QPointer<CompanionServiceWizardPage> self(this);
  QPointer<CompanionServiceWizardViewModel> viewModel(viewModel_);
  if (viewModel_->isSaving()) co_return;
  // Rejects a position that no longer exists, because at() below requires a valid index.
  if (index && (*index < 0 || *index >= viewModel_->packages().size())) co_return;
  CompanionServicePackageDraft package = index ? viewModel_->packages().at(*index) : CompanionServicePackageDraft{};
  // Gives the editor a way to upload pictures without knowing the view model. If the wizard has
  // been closed in the meantime, the upload answers with no id instead of touching a destroyed
  // object.
  CompanionPictureUpload upload = [viewModel](QByteArray bytes, QString name) -> QCoro::Task<std::optional<int>> {
    if (!viewModel) co_return std::nullopt;
    co_return co_await viewModel->uploadImage(std::move(bytes), std::move(name));
  };
  // The package is passed as a copy and must not be moved here, because its state at opening is
  // needed again after the editor returns. An empty result ends the edit without a change.
  const std::optional<CompanionServicePackageDraft> edited = co_await seams_.editPackage(this, package, upload, viewModel_->draft().codeIds);
  if (!self || !viewModel || !edited) co_return;
  // Built before the await: g++ 12 mishandles temporaries of an awaited expression.
  std::optional<CompanionServicePackageDraft> opened;
  // Set for an existing package alone, so the view model receives both the position and the
  // content the editor started from. For a new package both stay empty.
  if (index) opened = package;
  co_await viewModel->savePackageEdit(index, *edited, std::move(opened));
}

QCoro::Task<void> CompanionServiceWizardPage::pickImages(int index) {
  QPointer<CompanionServiceWizardPage> self(this);
  const QList<AppCroppedImage> picked = co_await seams_.pickImages(this);
  // An empty selection ends here, so no upload is started for it.
  if (!self || picked.isEmpty()) co_return;
  QList<QPair<QByteArray, QString>> images;
  // Reduces each picked image to the pair of bytes and name that the upload takes, keeping the
  // order in which they were picked.
  for (const AppCroppedImage& image : picked) images.append({image.bytes, image.name});
  CompanionServiceWizardViewModel* viewModel = viewModel_;
  co_await viewModel->uploadPackageImages(index, images);
}

QCoro::Task<void> CompanionServiceWizardPage::pickTime(int dayIndex, bool start) {
  QPointer<CompanionServiceWizardPage> self(this);
  // Guards the at() below against a position outside the current schedule.
  if (dayIndex < 0 || dayIndex >= viewModel_->schedule().size()) co_return;
  const CompanionScheduleDay day = viewModel_->schedule().at(dayIndex);
  const std::optional<QTime> picked =
      co_await seams_.pickTime(this, start ? QStringLiteral("ساعت شروع") : QStringLiteral("ساعت پایان"), pickerTime(start ? day.startTime : day.endTime));
  if (!self || !picked) co_return;
  const QString text = cs::timeText(*picked);
  // The day is read again after the picker closes, so a change made to it meanwhile, such as its
  // switch, is not overwritten by the older copy. value() returns a default day if the position
  // has disappeared, where at() would fail.
  const CompanionScheduleDay current = viewModel_->schedule().value(dayIndex);
  // Replaces one end of the hours and keeps the other together with the active flag. Whether the
  // two times fit together is not judged here but in next(), before the schedule is saved.
  viewModel_->updateSchedule(dayIndex, start ? current.copyWith(text, std::nullopt, std::nullopt) : current.copyWith(std::nullopt, text, std::nullopt));
}

}  // namespace brivel
