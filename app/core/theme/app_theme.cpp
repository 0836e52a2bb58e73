/*
 * Builds the look of Qt's stock controls for one appearance: a QPalette and a matching style
 * sheet. The colours are first picked from the dark and light pairs, then set as palette roles,
 * then written into the sheet as text. Both results hold plain values that do not follow a theme
 * flip, so each appearance needs its own build() call.
 */
#include "app/core/theme/app_theme.h"

#include <QColor>
#include <QStringList>

#include "app/core/design/app_radius.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

namespace {

// Takes the side as an argument instead of resolving the pair, so build() gives the asked-for
// appearance whatever the current theme flag says.
QColor pick(const AdaptiveColor& color, bool light) { return light ? color.light() : color.dark(); }

// Works on its own copy and replaces the alpha, so the colour passed in stays as it was.
QColor withOpacity(QColor color, qreal opacity) {
  color.setAlphaF(opacity);
  return color;
}

// Style sheets read rgba() with alpha 0-255; name() would drop the alpha.
QString css(const QColor& c) { return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()); }

// Lengths in a style sheet need their unit; a number alone would not do for the font sizes and
// radii used below.
QString px(int value) { return QString::number(value) + QStringLiteral("px"); }

QString weight(const AppTextStyle& style) { return QString::number(int(style.weight)); }

}  // namespace

AppTheme AppTheme::build(bool light) {
  const QColor text = pick(AppColors::textPrimary, light);
  const QColor muted = pick(AppColors::textMuted, light);
  const QColor brand = pick(AppColors::brand, light);
  const QColor brandStrong = pick(AppColors::brandStrong, light);
  const QColor surface = pick(AppColors::surface, light);
  const QColor raised = pick(AppColors::surfaceRaised, light);
  const QColor alt = pick(AppColors::surfaceAlt, light);
  const QColor background = pick(AppColors::background, light);
  // Light fields take the surface white, because the light fieldFill equals the light background
  // (F1F3F8) and a field would blend into the window. Dark fields use their own fill.
  const QColor fieldFill = light ? AppColors::surface.light() : AppColors::fieldFill.dark();
  const QColor outline = pick(AppColors::outline, light);
  const QColor border = pick(AppColors::border, light);
  const QColor danger = pick(AppColors::danger, light);
  const QColor white(255, 255, 255);
  const QColor selection = withOpacity(brand, AppStateOpacity::selection);

  QPalette p;
  // Each group is set explicitly. Disabled differs from the other two only in its three text
  // roles, which turn muted.
  for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
    const bool disabled = group == QPalette::Disabled;
    p.setColor(group, QPalette::Window, background);
    p.setColor(group, QPalette::WindowText, disabled ? muted : text);
    p.setColor(group, QPalette::Base, fieldFill);
    p.setColor(group, QPalette::AlternateBase, alt);
    p.setColor(group, QPalette::ToolTipBase, raised);
    p.setColor(group, QPalette::ToolTipText, text);
    p.setColor(group, QPalette::PlaceholderText, muted);
    p.setColor(group, QPalette::Text, disabled ? muted : text);
    p.setColor(group, QPalette::Button, surface);
    p.setColor(group, QPalette::ButtonText, disabled ? muted : text);
    p.setColor(group, QPalette::BrightText, white);
    p.setColor(group, QPalette::Light, raised);
    p.setColor(group, QPalette::Midlight, border);
    p.setColor(group, QPalette::Mid, outline);
    p.setColor(group, QPalette::Dark, outline);
    // Black at alpha 40 of 255 in light and 120 in dark.
    p.setColor(group, QPalette::Shadow, QColor(0, 0, 0, light ? 40 : 120));
    p.setColor(group, QPalette::Highlight, selection);
    p.setColor(group, QPalette::HighlightedText, text);
    p.setColor(group, QPalette::Link, brand);
    p.setColor(group, QPalette::LinkVisited, brand);
  }

  const QString r = px(AppRadius::sm);
  const auto& body = AppTextStyles::size13;
  const auto& small = AppTextStyles::size11;
  // Only Qt's stock controls are styled here: our own components paint from the palette pairs,
  // and a font in a broad selector would override the fonts they set.
  QStringList s;
  // %2 serves both the normal and the selected text, so selecting text changes only what lies
  // behind it. The numbers follow the order of the arguments, so a new colour must be added in
  // both places.
  s << QStringLiteral(
           "QLineEdit, QTextEdit, QPlainTextEdit, QAbstractSpinBox, QComboBox {"
           " background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: 12px 16px;"
           " selection-background-color: %5; selection-color: %2; }")
           .arg(css(fieldFill), css(text), css(outline), r, css(selection));
  // The border grows by 1px and the padding shrinks by 1px, so the text does not move on focus: 2
  // + 11 equals 1 + 12, and 2 + 15 equals 1 + 16.
  s << QStringLiteral(
           "QLineEdit:focus, QTextEdit:focus, QPlainTextEdit:focus, QAbstractSpinBox:focus, QComboBox:focus {"
           " border: 2px solid %1; padding: 11px 15px; }")
           .arg(css(brand));
  s << QStringLiteral(
           "QLineEdit:disabled, QTextEdit:disabled, QPlainTextEdit:disabled, QAbstractSpinBox:disabled,"
           " QComboBox:disabled { border-color: %1; color: %2; }")
           .arg(css(border), css(muted));
  // Has the same specificity as the focus rule and must stay after it: a focused field in error
  // then keeps the 2px border but shows the danger colour. Qt does not restyle a widget when a
  // dynamic property changes, so code that sets appError on a shown field has to have it polished
  // again.
  s << QStringLiteral("QLineEdit[appError=\"true\"], QTextEdit[appError=\"true\"], QPlainTextEdit[appError=\"true\"] {"
                      " border-color: %1; }")
           .arg(css(danger));
  // The drop-down list is a view of its own inside the combo box, so it needs its own colours;
  // "outline: 0" removes the focus frame around the current item.
  s << QStringLiteral("QComboBox QAbstractItemView { background: %1; color: %2; border: 1px solid %3;"
                      " selection-background-color: %4; selection-color: %2; outline: 0; }")
           .arg(css(surface), css(text), css(border), css(selection));
  // The outlined variant's 38px plus a 1px border above and below comes to 40px, the height of the
  // filled button. The variant rules follow the plain one and override it through the appVariant
  // property.
  s << QStringLiteral(
           "QPushButton { background: %1; color: %2; border: none; border-radius: %3; min-height: 40px;"
           " padding: 0 16px; }"
           " QPushButton:disabled { background: %4; color: %5; }"
           " QPushButton[appVariant=\"outlined\"] { background: transparent; color: %6; border: 1px solid %7;"
           " min-height: 38px; }"
           " QPushButton[appVariant=\"text\"] { background: transparent; color: %6; min-height: 32px; padding: 0 12px; }")
           .arg(css(brandStrong), css(white), r, css(withOpacity(brandStrong, 0.5)), css(withOpacity(white, 0.5)),
                css(text), css(outline));
  // The item radius is fixed at 8px, while the menu's own corner comes from AppRadius::sm. The
  // selected item is tinted with the text colour, so the tint is light in the dark theme and dark
  // in the light one.
  s << QStringLiteral(
           "QMenu { background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: 4px; font-size: %5; }"
           " QMenu::item { padding: 8px 16px; border-radius: 8px; }"
           " QMenu::item:selected { background: %6; }"
           " QMenu::separator { height: 1px; background: %7; margin: 4px 0; }")
           .arg(css(raised), css(text), css(outline), r, px(body.pixelSize), css(withOpacity(text, AppStateOpacity::highlight)),
                css(border));
  s << QStringLiteral("QToolTip { background: %1; color: %2; border: 1px solid %3; border-radius: %4; padding: 6px 8px;"
                      " font-size: %5; font-weight: %6; }")
           .arg(css(raised), css(text), css(outline), r, px(small.pixelSize), weight(small));
  // Zero-sized add-line and sub-line remove the arrow buttons. The 3px radius is half of the 6px
  // bar, which rounds the handle's ends, and the 24px minimum keeps it large enough to grab in
  // long content.
  s << QStringLiteral(
           "QScrollBar:vertical { background: transparent; width: 6px; margin: 0; }"
           " QScrollBar:horizontal { background: transparent; height: 6px; margin: 0; }"
           " QScrollBar::handle { background: %1; border-radius: 3px; min-height: 24px; min-width: 24px; }"
           " QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }"
           " QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
           .arg(css(withOpacity(text, 0.18)));
  // Transparent text hides the percentage, which would not fit into a bar 4px high.
  s << QStringLiteral("QProgressBar { background: %1; border: none; border-radius: 2px; max-height: 4px; color: transparent; }"
                      " QProgressBar::chunk { background: %2; border-radius: 2px; }")
           .arg(css(raised), css(brandStrong));
  // Dividers: QFrame::HLine (4) and QFrame::VLine (5).
  s << QStringLiteral("QFrame[frameShape=\"4\"] { background: %1; border: none; max-height: 1px; }"
                      " QFrame[frameShape=\"5\"] { background: %1; border: none; max-width: 1px; }")
           .arg(css(border));
  // A transparent background lets whatever lies behind the view show through, so a list takes on
  // the colour of the panel that holds it.
  s << QStringLiteral(
           "QListView, QTreeView, QTableView { background: transparent; color: %1; border: none;"
           " selection-background-color: %2; selection-color: %1; }")
           .arg(css(text), css(withOpacity(text, AppStateOpacity::highlight)));
  s << QStringLiteral("QScrollArea { background: transparent; border: none; }");
  // The palette and the sheet share the same colours and belong together; using one without the
  // other would mix two looks.
  return {p, s.join(QLatin1Char('\n'))};
}

}  // namespace brivel
