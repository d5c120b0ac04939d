#pragma once
// The light and dark looks of the application: colour roles, text roles, the toolkit palette
// and one application style sheet built from the roles. Screens take their colours from
// AppTheme::colors() and their fonts from AppTheme::font().
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QPalette>
#include <QString>
#include <array>

class QWidget;

namespace AppTheme {

struct ColorScheme {
    bool dark = false;
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer;
    QColor secondary, onSecondary, secondaryContainer, onSecondaryContainer;
    QColor tertiary, onTertiary, tertiaryContainer, onTertiaryContainer;
    QColor error, onError, errorContainer, onErrorContainer;
    QColor surface, onSurface;
    QColor surfaceContainerLowest, surfaceContainerLow, surfaceContainer, surfaceContainerHigh, surfaceContainerHighest;
    QColor onSurfaceVariant, outline, outlineVariant;
    QColor background, onBackground, pageBackground;
    QColor mainText, secondaryText;

    // Component settings.
    QColor menuBackground;
    QColor topBarBackground, topBarIcon, topBarTitle;
    QColor divider;
    QColor inputFill, inputLabel, inputFloatingLabel, inputHint, inputIcon;
    QColor inputBorder, inputBorderEnabled, inputBorderFocused, inputBorderError, inputBorderDisabled;
};

enum class TextRole {
    displayLarge,
    displayMedium,
    displaySmall,
    headlineLarge,
    headlineMedium,
    headlineSmall,
    titleLarge,
    titleMedium,
    titleSmall,
    bodyLarge,
    bodyMedium,
    bodySmall,
    labelLarge,
    labelMedium,
    labelSmall,
};
inline constexpr int kTextRoleCount = 15;

struct TextStyle {
    QFont font;
    QColor color;
};

struct TextTheme {
    std::array<TextStyle, kTextRoleCount> styles;
    const TextStyle &operator[](TextRole role) const { return styles[size_t(role)]; }
};

struct Theme {
    bool dark = false;
    ColorScheme colors;
    TextTheme text;
    QPalette palette;
    QString styleSheet;
};

ColorScheme darkColors();
ColorScheme lightColors();
// Inter for every role but the labels, which use Space Grotesk; sizes of the material type scale.
TextTheme buildTextTheme(const QColor &mainText, const QColor &secondaryText);
QPalette paletteFor(const ColorScheme &c);
QString styleSheetFor(const ColorScheme &c);
// A complete theme, new on every call.
Theme darkTheme();
Theme lightTheme();

// Registers Inter (from the system's font folders), Space Grotesk and the two icon faces (built
// in) once; safe to call again. apply() calls it. Returns whether Inter and Space Grotesk are
// available. The faces of code and of the terminal below are registered when first asked for.
bool loadFonts();
// The family names in use ("Inter", "Space Grotesk", or the system fallback when missing).
QString bodyFamily();
QString labelFamily();
// The Font Awesome brand-logo and solid faces (built in), for glyphs drawn by code point; empty
// when a face did not load.
QString brandIconFamily();
QString solidIconFamily();
// Roboto Mono (built in), the code face of the snippet screens and the SQL editor; the system's
// fixed font when it cannot be loaded. Not counted in loadFonts()' answer.
QString robotoMonoFamily();
// JetBrains Mono (Debian's fonts-jetbrains-mono) for code, else the system's fixed font.
QString codeFamily();
QFont monospaceFont(qreal pointSize = 10);
// The local terminal's named faces: "JetBrains Mono" and "Fira Code" (Debian's font packages),
// "IBM Plex Mono" and "Source Code Pro" (built in, regular and bold). The family under which the
// face is in the font database, or empty when it did not load.
QString terminalFaceFamily(const QString &face);

// Hands the theme to the whole application and makes it the current one.
void apply(bool dark);
// The current theme (light until apply() was called).
const Theme &current();
const ColorScheme &colors();
bool isDark();
// Whether a change event asks a screen drawn in `shownDark` to restyle: a new language, or a
// palette or style change that came with a new theme (a screen's own style sheets send palette
// changes too, which do not count).
bool asksRestyle(const QEvent *event, bool shownDark);
QFont font(TextRole role);
// Gives a widget the font and text colour of a role of the current theme.
void applyTextRole(QWidget *widget, TextRole role);

// Colour as style-sheet text ("#rrggbb", or rgba() when translucent).
QString css(const QColor &c);
// The colour with its alpha scaled by `opacity`.
QColor withOpacity(QColor c, qreal opacity);
// The colour with its alpha set to `alpha` (0..1), whatever it had.
QColor withAlpha(QColor c, qreal alpha);
// Relative luminance as WCAG 2 defines it (0 black .. 1 white); alpha is ignored.
double relativeLuminance(const QColor &c);

} // namespace AppTheme
