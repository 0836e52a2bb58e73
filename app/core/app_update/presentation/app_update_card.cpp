/*
 * Shows an available release as a right-to-left column of widgets inside a scroll area. The
 * constructor builds the widgets once; after that setState writes a whole state into them and
 * shows or hides the optional rows. Colours are kept apart from the state: applyColors sets them
 * at construction and again when the palette changes. Button presses leave as signals and change
 * nothing here, so the card looks the same until its owner calls setState again.
 */
#include "app/core/app_update/presentation/app_update_card.h"

#include <QScrollBar>

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/theme/app_colors.h"

namespace brivel {
namespace {

constexpr int kVisibleNotes = 5;

// Plain text format keeps markup in a release's title, message or notes from being interpreted; it
// appears as typed. Wrapping makes the label's height depend on its width, which heightForWidth
// relies on.
QLabel* textLabel(const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(QLatin1String(name));
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  return label;
}

// Latin version texts keep their own order inside the right-to-left sentence.
QString isolated(const QString& text) { return QChar(0x2068) + text + QChar(0x2069); }

}  // namespace

AppUpdateCard::AppUpdateCard(QWidget* parent) : QScrollArea(parent), body_(new QWidget) {
  setObjectName(QStringLiteral("appUpdateCard"));
  setLayoutDirection(Qt::RightToLeft);
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Announces that the height follows from the width, since wrapped texts need more lines in a
  // narrower card.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  // The overlay's card paints the surface; nothing here paints over it.
  body_->setObjectName(QStringLiteral("appUpdateCardBody"));
  viewport()->setObjectName(QStringLiteral("appUpdateCardViewport"));
  // The selectors name the three surfaces because a style sheet without selectors would also pass
  // its background and border on to the labels and buttons inside.
  setStyleSheet(QStringLiteral("#appUpdateCard, #appUpdateCardViewport, #appUpdateCardBody { background: transparent; border: none; }"));

  layout_ = new QVBoxLayout(body_);
  layout_->setContentsMargins(20, 20, 20, 20);
  layout_->setSpacing(12);

  icon_ = new QLabel(QStringLiteral("⬆"), body_);
  icon_->setObjectName(QStringLiteral("updateIcon"));
  icon_->setAlignment(Qt::AlignCenter);
  icon_->setFixedSize(56, 56);
  layout_->addWidget(icon_, 0, Qt::AlignHCenter);

  title_ = textLabel("updateTitle", body_);
  QFont titleFont = title_->font();
  titleFont.setBold(true);
  // A font sized in points reports a pixel size of -1, so it gets 17; a 13-pixel font also becomes
  // 17.
  titleFont.setPixelSize(titleFont.pixelSize() > 0 ? titleFont.pixelSize() + 4 : 17);
  title_->setFont(titleFont);
  layout_->addWidget(title_);
  message_ = textLabel("updateMessage", body_);
  layout_->addWidget(message_);
  versions_ = textLabel("updateVersions", body_);
  layout_->addWidget(versions_);

  notesBox_ = new QWidget(body_);
  notesBox_->setObjectName(QStringLiteral("updateNotesBox"));
  auto* notesLayout = new QVBoxLayout(notesBox_);
  notesLayout->setContentsMargins(12, 10, 12, 10);
  notesLayout->setSpacing(6);
  notesTitle_ = textLabel("updateNotesTitle", notesBox_);
  // Replaces the centring from textLabel. Leading follows the layout direction, so the text starts
  // at the right edge.
  notesTitle_->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
  notesTitle_->setText(QStringLiteral("چه چیزهایی بهتر شده؟"));
  notesLayout->addWidget(notesTitle_);
  notes_ = textLabel("updateNotes", notesBox_);
  notes_->setAlignment(Qt::AlignLeading | Qt::AlignTop);
  notesLayout->addWidget(notes_);
  layout_->addWidget(notesBox_);

  forcedWarning_ = textLabel("updateForcedWarning", body_);
  forcedWarning_->setText(QStringLiteral("برای ادامه استفاده، نصب این نسخه ضروری است."));
  layout_->addWidget(forcedWarning_);
  error_ = textLabel("updateError", body_);
  layout_->addWidget(error_);

  button_ = new QPushButton(body_);
  button_->setObjectName(QStringLiteral("updateButton"));
  button_->setMinimumHeight(44);
  button_->setCursor(Qt::PointingHandCursor);
  layout_->addWidget(button_);
  progress_ = new QProgressBar(body_);
  progress_->setObjectName(QStringLiteral("updateProgress"));
  // Thousandths, so that the thin bar moves in finer steps than whole percents.
  progress_->setRange(0, 1000);
  progress_->setTextVisible(false);
  progress_->setFixedHeight(6);
  layout_->addWidget(progress_);
  later_ = new QPushButton(QStringLiteral("بعداً بهروزرسانی می\u200cکنم"), body_);
  later_->setObjectName(QStringLiteral("updateLater"));
  later_->setFlat(true);
  later_->setCursor(Qt::PointingHandCursor);
  layout_->addWidget(later_);

  // Comes after the body has its layout, as QScrollArea requires, and hands ownership of the
  // parentless body to the scroll area.
  setWidget(body_);
  connect(button_, &QPushButton::clicked, this, &AppUpdateCard::updatePressed);
  connect(later_, &QPushButton::clicked, this, &AppUpdateCard::laterPressed);
  applyColors();
  // Fills the widgets from an empty state so that the optional rows start hidden. That call raises
  // the counter, hence the reset: redraws() counts only calls made after construction.
  setState({});
  redraws_ = 0;
}

int AppUpdateCard::heightForWidth(int width) const {
  // Measured as if the scroll bar were shown: a card that grew (an error line) while its bar was
  // up was otherwise sized for the wider text and kept the bar, a line short of fitting.
  return layout_->totalHeightForWidth(std::max(0, width - verticalScrollBar()->sizeHint().width()));
}

QSize AppUpdateCard::sizeHint() const {
  // The height is measured at the body's preferred width through heightForWidth, so the hint and
  // the height-for-width answer agree.
  const QSize body = body_->sizeHint();
  return {body.width(), heightForWidth(body.width())};
}

// Every widget that depends on the state is set on each call, so nothing is left over from the
// previous one. An identical state still counts as a redraw.
void AppUpdateCard::setState(const AppUpdateCardState& state) {
  state_ = state;
  ++redraws_;
  title_->setText(state.title);
  message_->setText(state.message);
  versions_->setText(QStringLiteral("نسخه ") + isolated(state.installedVersion) + QStringLiteral("  ←  ") +
                     QStringLiteral("نسخه ") + isolated(state.latestVersion));
  // At most five notes are shown; a sixth and later ones are dropped without a sign. The box
  // disappears when there are none.
  QStringList lines;
  // Each line starts right to left even though it starts with the bullet.
  for (const QString& note : state.releaseNotes.mid(0, kVisibleNotes)) lines << QChar(0x200F) + QStringLiteral("• ") + note;
  notes_->setText(lines.join(QLatin1Char('\n')));
  notesBox_->setVisible(!state.releaseNotes.isEmpty());
  forcedWarning_->setVisible(state.forced);
  error_->setText(state.errorText.value_or(QString()));
  // Visibility follows the presence of an error, not its length: an empty error text would still
  // take up a row.
  error_->setVisible(state.errorText.has_value());
  button_->setText(state.buttonLabel);
  // While busy the button sends no further updatePressed, but the later button stays usable unless
  // the update is forced.
  button_->setEnabled(!state.busy);
  // Both conditions are needed: busy work without a known fraction shows no bar. The value is cut
  // to a whole number, so 0.9999 gives 999 and the bar fills only at 1.
  progress_->setVisible(state.busy && state.progress.has_value());
  progress_->setValue(int(state.progress.value_or(0) * 1000));
  later_->setVisible(!state.forced);
  // Rows may have appeared or grown, so the surrounding layout must ask for the size again;
  // otherwise the card could keep its old height.
  updateGeometry();
}

void AppUpdateCard::changeEvent(QEvent* event) {
  QScrollArea::changeEvent(event);
  // The application sets a new palette when the theme flips.
  if (event->type() == QEvent::PaletteChange) applyColors();
}

// The style sheets hold finished colour values, so they do not follow a theme change by themselves
// and must be rebuilt from the adaptive colours.
void AppUpdateCard::applyColors() {
  // The form with alpha is needed because some colours are translucent, such as the icon's
  // background at 0.14 opacity.
  auto color = [](const AdaptiveColor& c) { return c.resolved().name(QColor::HexArgb); };
  icon_->setStyleSheet(QStringLiteral("QLabel { background: %1; color: %2; border-radius: 14px; font-size: 24px; }")
                           .arg(color(AppColors::brand.withOpacity(0.14)), color(AppColors::brand)));
  title_->setStyleSheet(QStringLiteral("color: %1;").arg(color(AppColors::textPrimary)));
  message_->setStyleSheet(QStringLiteral("color: %1;").arg(color(AppColors::textSecondary)));
  versions_->setStyleSheet(QStringLiteral("color: %1;").arg(color(AppColors::textSecondary)));
  // The selector keeps the border on the box itself and off the two labels inside it.
  notesBox_->setStyleSheet(QStringLiteral("#updateNotesBox { background: %1; border: 1px solid %2; border-radius: 10px; }")
                               .arg(color(AppColors::surfaceAlt), color(AppColors::border)));
  notesTitle_->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color(AppColors::textPrimary)));
  notes_->setStyleSheet(QStringLiteral("color: %1;").arg(color(AppColors::textSecondary)));
  forcedWarning_->setStyleSheet(QStringLiteral("color: %1;").arg(color(AppColors::warning)));
  error_->setStyleSheet(QStringLiteral("color: %1;").arg(color(AppColors::danger)));
  // The disabled rule changes the background only, so the label stays white on the paler button
  // while busy.
  button_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 10px; padding: 0 16px; }"
                                        "QPushButton:disabled { background: %3; }")
                             .arg(color(AppColors::brandStrong), color(AdaptiveColor::fixed(0xFFFFFFFF)),
                                  color(AppColors::brandStrong.withOpacity(0.5))));
  progress_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 3px; }"
                                          "QProgressBar::chunk { background: %2; border-radius: 3px; }")
                               .arg(color(AppColors::border), color(AppColors::brand)));
  later_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; background: transparent; padding: 8px; }")
                            .arg(color(AppColors::brand)));
}

}  // namespace brivel
