#include "core/theme/app_theme.h"

#include <QApplication>
#include <QDir>
#include <QFontDatabase>
#include <QHash>
#include <QStyle>
#include <QStyleFactory>
#include <QWidget>
#include <cmath>
#include <utility>

#include "core/utils/log.h"

namespace AppTheme {
namespace {

QColor argb(quint32 v) { return QColor::fromRgba(v); }

QColor blend(const QColor &base, const QColor &over, qreal t) {
    return QColor::fromRgbF(base.redF() + (over.redF() - base.redF()) * t, base.greenF() + (over.greenF() - base.greenF()) * t,
                            base.blueF() + (over.blueF() - base.blueF()) * t,
                            base.alphaF() + (over.alphaF() - base.alphaF()) * t);
}

struct FontState {
    bool loaded = false;
    bool ok = false;
    bool codeLoaded = false;
    bool robotoMonoLoaded = false;
    bool terminalLoaded = false;
    QString body;
    QString label;
    QString robotoMono;
    QString code;
    QString brandIcons;
    QString solidIcons;
    QHash<QString, QString> terminalFaces; // face name -> the family it loaded under
};
FontState &fontState() {
    static FontState s;
    return s;
}

Theme &currentSlot() {
    static Theme t = lightTheme();
    return t;
}

} // namespace

QString css(const QColor &c) {
    if (c.alpha() == 255) return c.name(QColor::HexRgb);
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

QColor withOpacity(QColor c, qreal opacity) {
    c.setAlphaF(c.alphaF() * opacity);
    return c;
}

QColor withAlpha(QColor c, qreal alpha) {
    c.setAlphaF(qBound(0.0, alpha, 1.0));
    return c;
}

ColorScheme darkColors() {
    ColorScheme c;
    c.dark = true;
    c.primary = argb(0xFFA1C9FF);
    c.onPrimary = argb(0xFF004275);
    c.primaryContainer = argb(0xFF004880);
    c.onPrimaryContainer = argb(0xFFB3D3FF);
    c.secondary = argb(0xFF14F167);
    c.onSecondary = argb(0xFF003611);
    c.secondaryContainer = argb(0xFF004618);
    c.onSecondaryContainer = argb(0xFF00DC5C);
    c.tertiary = argb(0xFFB8DBFF);
    c.onTertiary = argb(0xFF003354);
    c.tertiaryContainer = argb(0xFF9DCEFE);
    c.onTertiaryContainer = argb(0xFF001E31);
    c.error = argb(0xFFEE7D77);
    c.onError = argb(0xFF690003);
    c.errorContainer = argb(0xFF7F2927);
    c.onErrorContainer = argb(0xFFFF9993);
    c.surface = argb(0xFF090E16);
    c.onSurface = argb(0xFFD9E6FF);
    c.surfaceContainerLowest = argb(0xFF000000);
    c.surfaceContainerLow = argb(0xFF0C141F);
    c.surfaceContainerHigh = argb(0xFF132032);
    c.surfaceContainerHighest = argb(0xFF16263C);
    c.onSurfaceVariant = argb(0xFF9CACC8);
    c.outline = argb(0xFF677690);
    c.outlineVariant = argb(0xFF394960);
    c.background = argb(0xFF121212);
    c.onBackground = argb(0xFFFFFFFF);
    c.pageBackground = argb(0xFF090E16);
    c.mainText = argb(0xFFD9E6FF);
    c.secondaryText = argb(0xFF9CACC8);

    c.menuBackground = argb(0xFF132032);
    c.topBarBackground = argb(0xFF0C141F);
    c.topBarIcon = argb(0xFFA1C9FF);
    c.topBarTitle = argb(0xFFA1C9FF);
    c.divider = argb(0xFF394960);
    c.inputFill = argb(0xFF132032);
    c.inputLabel = argb(0xFF9CACC8);
    c.inputFloatingLabel = argb(0xFFA1C9FF);
    c.inputHint = argb(0xFF394960);
    c.inputIcon = argb(0xFF9CACC8);
    c.inputBorder = argb(0xFF394960);
    c.inputBorderEnabled = withOpacity(argb(0xFF394960), 0.5);
    c.inputBorderFocused = argb(0xFFA1C9FF);
    c.inputBorderError = argb(0xFFEE7D77);
    c.inputBorderDisabled = withOpacity(argb(0xFF394960), 0.3);
    // No own value for the middle step: halfway between its neighbours.
    c.surfaceContainer = blend(c.surfaceContainerLow, c.surfaceContainerHigh, 0.5);
    return c;
}

ColorScheme lightColors() {
    ColorScheme c;
    c.dark = false;
    c.primary = argb(0xFF1565C0);
    c.onPrimary = argb(0xFFFFFFFF);
    c.primaryContainer = argb(0xFFD1E4FF);
    c.onPrimaryContainer = argb(0xFF001D3A);
    c.secondary = argb(0xFF00875A);
    c.onSecondary = argb(0xFFFFFFFF);
    c.secondaryContainer = argb(0xFFB6F0D8);
    c.onSecondaryContainer = argb(0xFF003920);
    c.tertiary = argb(0xFF36618E);
    c.onTertiary = argb(0xFFFFFFFF);
    c.tertiaryContainer = argb(0xFFD1E4FF);
    c.onTertiaryContainer = argb(0xFF001D3A);
    c.error = argb(0xFFBA1A1A);
    c.onError = argb(0xFFFFFFFF);
    c.errorContainer = argb(0xFFFFDAD6);
    c.onErrorContainer = argb(0xFF410002);
    c.surface = argb(0xFFFAFBFF);
    c.onSurface = argb(0xFF1A1C21);
    c.surfaceContainerLowest = argb(0xFFFFFFFF);
    c.surfaceContainerLow = argb(0xFFF3F4FB);
    c.surfaceContainerHigh = argb(0xFFE7E9F0);
    c.surfaceContainerHighest = argb(0xFFE2E3EB);
    c.onSurfaceVariant = argb(0xFF43474E);
    c.outline = argb(0xFF73777F);
    c.outlineVariant = argb(0xFFC3C7CF);
    c.background = argb(0xFFFFFFFF);
    c.onBackground = argb(0xFF000000);
    c.pageBackground = argb(0xFFFAFBFF);
    c.mainText = argb(0xFF1A1C21);
    c.secondaryText = argb(0xFF43474E);

    c.menuBackground = argb(0xFFE7E9F0);
    c.topBarBackground = argb(0xFFF3F4FB);
    c.topBarIcon = argb(0xFF1565C0);
    c.topBarTitle = argb(0xFF1A1C21);
    c.divider = argb(0xFFC3C7CF);
    c.inputFill = argb(0xFFF3F4FB);
    c.inputLabel = argb(0xFF43474E);
    c.inputFloatingLabel = argb(0xFF1565C0);
    c.inputHint = withOpacity(argb(0xFF43474E), 0.5);
    c.inputIcon = argb(0xFF43474E);
    c.inputBorder = argb(0xFFC3C7CF);
    c.inputBorderEnabled = withOpacity(argb(0xFFC3C7CF), 0.6);
    c.inputBorderFocused = argb(0xFF1565C0);
    c.inputBorderError = argb(0xFFBA1A1A);
    c.inputBorderDisabled = withOpacity(argb(0xFFC3C7CF), 0.3);
    c.surfaceContainer = blend(c.surfaceContainerLow, c.surfaceContainerHigh, 0.5);
    return c;
}

TextTheme buildTextTheme(const QColor &mainText, const QColor &secondaryText) {
    struct RoleLook {
        TextRole role;
        bool label;
        qreal px;      // size of the material type scale, logical pixels
        int weight;    // 0: regular
        qreal spacing; // letter spacing in pixels
    };
    // Letter spacing defaults to none except where the look asks for it.
    static const RoleLook looks[] = {
        {TextRole::displayLarge, false, 57, 900, -0.8}, {TextRole::displayMedium, false, 45, 900, -0.6},
        {TextRole::displaySmall, false, 36, 0, 0},      {TextRole::headlineLarge, false, 32, 800, -0.5},
        {TextRole::headlineMedium, false, 28, 700, 0},  {TextRole::headlineSmall, false, 24, 0, 0},
        {TextRole::titleLarge, false, 22, 700, 0},      {TextRole::titleMedium, false, 16, 600, 0.15},
        {TextRole::titleSmall, false, 14, 600, 0.1},    {TextRole::bodyLarge, false, 16, 0, 0.5},
        {TextRole::bodyMedium, false, 14, 0, 0.25},     {TextRole::bodySmall, false, 12, 0, 0.4},
        {TextRole::labelLarge, true, 14, 700, 2.0},     {TextRole::labelMedium, true, 12, 500, 1.5},
        {TextRole::labelSmall, true, 11, 400, 1.0},
    };
    TextTheme t;
    for (const RoleLook &s : looks) {
        QFont f(s.label ? labelFamily() : bodyFamily());
        f.setPointSizeF(s.px * 0.75); // 96 dpi: 1 px = 0.75 pt
        if (s.weight) f.setWeight(QFont::Weight(s.weight));
        if (s.spacing != 0) f.setLetterSpacing(QFont::AbsoluteSpacing, s.spacing);
        t.styles[size_t(s.role)] = {f, s.label ? secondaryText : mainText};
    }
    return t;
}

QPalette paletteFor(const ColorScheme &c) {
    QPalette p;
    const auto set = [&p](QPalette::ColorRole role, const QColor &active, const QColor &disabled) {
        p.setColor(QPalette::Active, role, active);
        p.setColor(QPalette::Inactive, role, active);
        p.setColor(QPalette::Disabled, role, disabled);
    };
    const QColor disabledText = withOpacity(c.onSurface, 0.38);
    set(QPalette::Window, c.pageBackground, c.pageBackground);
    set(QPalette::WindowText, c.mainText, disabledText);
    set(QPalette::Base, c.inputFill, withOpacity(c.inputFill, 0.5));
    set(QPalette::AlternateBase, c.dark ? c.surfaceContainerLow : c.surfaceContainerLow, c.surfaceContainerLow);
    set(QPalette::Text, c.mainText, disabledText);
    set(QPalette::PlaceholderText, c.inputHint, withOpacity(c.inputHint, 0.5));
    set(QPalette::Button, c.surfaceContainerHigh, c.surfaceContainerLow);
    set(QPalette::ButtonText, c.mainText, disabledText);
    set(QPalette::BrightText, c.error, c.error);
    set(QPalette::Highlight, c.primary, withOpacity(c.onSurface, 0.12));
    set(QPalette::HighlightedText, c.onPrimary, disabledText);
    set(QPalette::Link, c.primary, disabledText);
    set(QPalette::LinkVisited, c.tertiary, disabledText);
    set(QPalette::ToolTipBase, c.surfaceContainerHighest, c.surfaceContainerHighest);
    set(QPalette::ToolTipText, c.onSurface, c.onSurface);
    set(QPalette::Light, c.surfaceContainerHighest, c.surfaceContainerHighest);
    set(QPalette::Midlight, c.surfaceContainerHigh, c.surfaceContainerHigh);
    set(QPalette::Mid, c.outlineVariant, c.outlineVariant);
    set(QPalette::Dark, c.outline, c.outline);
    set(QPalette::Shadow, c.dark ? QColor(Qt::black) : c.outline, c.outline);
    return p;
}

QString styleSheetFor(const ColorScheme &c) {
    const QColor hoverPrimary = blend(c.primary, c.onPrimary, 0.08);
    const QColor pressedPrimary = blend(c.primary, c.onPrimary, 0.16);
    const QColor overlay = withOpacity(c.onSurface, 0.08);
    const QColor overlayStrong = withOpacity(c.onSurface, 0.12);
    const QColor disabledFill = withOpacity(c.onSurface, 0.12);
    const QColor disabledText = withOpacity(c.onSurface, 0.38);
    const QColor selection = withOpacity(c.primary, c.dark ? 0.22 : 0.14);
    const QColor handle = withOpacity(c.outline, 0.55);
    const QColor handleHover = withOpacity(c.outline, 0.85);
    const QColor card = c.dark ? c.surfaceContainerLow : c.surfaceContainerLowest;

    QString s = QStringLiteral(R"(
QMainWindow, QDialog { background: @page; }
QToolTip { background: @tipBg; color: @onSurface; border: 1px solid @outlineVariant; border-radius: 6px; padding: 4px 8px; }

QPushButton { background: @primary; color: @onPrimary; border: none; border-radius: 10px; padding: 7px 18px; font-weight: 600; min-height: 20px; }
QPushButton:hover { background: @hoverPrimary; }
QPushButton:pressed { background: @pressedPrimary; }
QPushButton:disabled { background: @disabledFill; color: @disabledText; }
QPushButton:flat { background: transparent; color: @primary; }
QPushButton:flat:hover { background: @selection; }
QPushButton:flat:disabled { background: transparent; color: @disabledText; }
QPushButton[role="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[role="outlined"] { background: transparent; color: @primary; border: 1px solid @outline; }
QPushButton[role="outlined"]:hover { background: @selection; }
QPushButton[role="danger"] { background: @error; color: @onError; }
QPushButton[role="danger"]:disabled { background: @disabledFill; color: @disabledText; }
QPushButton::menu-indicator { subcontrol-origin: padding; subcontrol-position: right center; right: 6px; }

QToolButton { background: transparent; color: @mainText; border: none; border-radius: 8px; padding: 5px; }
QToolButton:hover { background: @overlay; }
QToolButton:pressed { background: @overlayStrong; }
QToolButton:checked { background: @secondaryContainer; color: @onSecondaryContainer; }
QToolButton:disabled { color: @disabledText; }

QLineEdit, QPlainTextEdit, QTextEdit, QAbstractSpinBox, QComboBox, QDateTimeEdit {
  background: @inputFill; color: @mainText; border: 1px solid @inputBorderEnabled; border-radius: 10px;
  selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit { padding: 12px 14px; }
QPlainTextEdit, QTextEdit { padding: 8px 10px; }
QComboBox { padding: 7px 30px 7px 12px; }
QAbstractSpinBox, QDateTimeEdit { padding: 7px 28px 7px 12px; }
QLineEdit:hover, QPlainTextEdit:hover, QTextEdit:hover, QAbstractSpinBox:hover, QComboBox:hover { border-color: @inputBorder; }
QLineEdit:focus { border: 2px solid @inputBorderFocused; padding: 11px 13px; }
QPlainTextEdit:focus, QTextEdit:focus { border: 2px solid @inputBorderFocused; padding: 7px 9px; }
QAbstractSpinBox:focus, QComboBox:focus, QDateTimeEdit:focus { border: 2px solid @inputBorderFocused; }
QComboBox:focus { padding: 6px 29px 6px 11px; }
QAbstractSpinBox:focus, QDateTimeEdit:focus { padding: 6px 27px 6px 11px; }
QLineEdit[error="true"], QPlainTextEdit[error="true"], QTextEdit[error="true"], QComboBox[error="true"] { border-color: @inputBorderError; }
QLineEdit[error="true"]:focus { border: 2px solid @inputBorderError; }
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled, QAbstractSpinBox:disabled, QComboBox:disabled {
  border-color: @inputBorderDisabled; color: @disabledText; }
QLineEdit[readOnly="true"] { background: @surfaceContainerLow; }
QComboBox::drop-down { subcontrol-origin: padding; subcontrol-position: center right; width: 24px; border: none; background: transparent; }
QComboBox::down-arrow { image: url(@arrowDown); width: 12px; height: 12px; }
QAbstractSpinBox::up-button, QAbstractSpinBox::down-button { subcontrol-origin: border; width: 20px; border: none; background: transparent; border-radius: 4px; }
QAbstractSpinBox::up-button { subcontrol-position: top right; margin: 4px 5px 0 0; }
QAbstractSpinBox::down-button { subcontrol-position: bottom right; margin: 0 5px 4px 0; }
QAbstractSpinBox::up-button:hover, QAbstractSpinBox::down-button:hover { background: @overlay; }
QAbstractSpinBox::up-arrow { image: url(@arrowUp); width: 10px; height: 10px; }
QAbstractSpinBox::down-arrow { image: url(@arrowDown); width: 10px; height: 10px; }
QComboBox QAbstractItemView { background: @menuBg; color: @mainText; border: 1px solid @outlineVariant; border-radius: 8px;
  padding: 4px; outline: 0; selection-background-color: @selection; selection-color: @mainText; }

QFrame[card="true"] { background: @card; border: 1px solid @outlineVariant; border-radius: 12px; }
QFrame[card="true"][selected="true"] { background: @selection; border: 1px solid @primary; }
QFrame[topBar="true"] { background: @topBarBg; border: none; }
QLabel[topBarTitle="true"] { color: @topBarTitle; font-size: 18px; font-weight: 700; }
QLabel[secondary="true"] { color: @secondaryText; }
QLabel[error="true"] { color: @error; }
QFrame[frameShape="HLine"] { background: @divider; border: none; max-height: 1px; min-height: 1px; }
QFrame[frameShape="VLine"] { background: @divider; border: none; max-width: 1px; min-width: 1px; }

QTabWidget::pane { border: 1px solid @outlineVariant; border-radius: 10px; top: -1px; background: @surface; }
QTabBar { qproperty-drawBase: 0; }
QTabBar::tab { background: transparent; color: @secondaryText; border: none; border-bottom: 2px solid transparent; padding: 8px 16px; margin-right: 2px; }
QTabBar::tab:hover { background: @overlay; color: @mainText; border-top-left-radius: 8px; border-top-right-radius: 8px; }
QTabBar::tab:selected { color: @primary; border-bottom: 2px solid @primary; }
QTabBar::tab:disabled { color: @disabledText; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: @handle; border-radius: 3px; min-height: 28px; margin: 0 1px; }
QScrollBar::handle:horizontal { background: @handle; border-radius: 3px; min-width: 28px; margin: 1px 0; }
QScrollBar::handle:hover { background: @handleHover; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QAbstractScrollArea::corner { background: transparent; }

QMenu { background: @menuBg; color: @mainText; border: 1px solid @outlineVariant; border-radius: 10px; padding: 6px; font-size: 13px; }
QMenu::item { padding: 6px 28px 6px 12px; border-radius: 6px; background: transparent; }
QMenu::item:selected { background: @selection; }
QMenu::item:disabled { color: @disabledText; }
QMenu::separator { height: 1px; background: @divider; margin: 4px 8px; }
QMenu::icon { padding-left: 8px; }
QMenuBar { background: @topBarBg; color: @mainText; }
QMenuBar::item { padding: 4px 10px; border-radius: 6px; background: transparent; }
QMenuBar::item:selected { background: @overlay; }
QToolBar { background: @topBarBg; border: none; spacing: 4px; padding: 4px; }
QStatusBar { background: @topBarBg; color: @secondaryText; }

QListView, QTreeView, QTableView, QListWidget, QTreeWidget, QTableWidget {
  background: @surface; alternate-background-color: @surfaceContainerLow; color: @mainText;
  border: 1px solid @outlineVariant; border-radius: 10px; outline: 0;
  selection-background-color: @selection; selection-color: @mainText; }
QTableView { gridline-color: @outlineVariant; }
QListView::item, QTreeView::item { padding: 4px 6px; border-radius: 6px; }
QListView::item:hover, QTreeView::item:hover { background: @overlay; }
QListView::item:selected, QTreeView::item:selected { background: @selection; color: @mainText; }
QHeaderView { background: transparent; }
QHeaderView::section { background: @surfaceContainerHigh; color: @secondaryText; padding: 6px 8px; border: none;
  border-right: 1px solid @outlineVariant; border-bottom: 1px solid @outlineVariant; font-weight: 600; }

QGroupBox { border: 1px solid @outlineVariant; border-radius: 10px; margin-top: 16px; padding: 12px 10px 10px 10px; }
QGroupBox::title { subcontrol-origin: margin; left: 12px; padding: 0 4px; color: @secondaryText; }
QProgressBar { background: @surfaceContainerHighest; border: none; border-radius: 4px; min-height: 8px; max-height: 8px; text-align: center; color: transparent; }
QProgressBar::chunk { background: @primary; border-radius: 4px; }
QSlider::groove:horizontal { height: 4px; background: @surfaceContainerHighest; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @primary; border-radius: 2px; }
QSlider::handle:horizontal { background: @primary; width: 16px; height: 16px; margin: -6px 0; border-radius: 8px; }
QSplitter::handle { background: @divider; }
QSplitter::handle:horizontal { width: 1px; }
QSplitter::handle:vertical { height: 1px; }
QCheckBox, QRadioButton { spacing: 8px; color: @mainText; }
QCheckBox:disabled, QRadioButton:disabled { color: @disabledText; }
QCheckBox::indicator, QGroupBox::indicator { width: 14px; height: 14px; border: 2px solid @onSurfaceVariant; border-radius: 4px; background: transparent; }
QCheckBox::indicator:hover { border-color: @primary; }
QCheckBox::indicator:checked, QGroupBox::indicator:checked { background: @primary; border-color: @primary; image: url(@check); }
QCheckBox::indicator:disabled { border-color: @disabledText; }
QCheckBox::indicator:checked:disabled { background: @disabledText; border-color: transparent; }
QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid @onSurfaceVariant; border-radius: 9px; background: transparent; }
QRadioButton::indicator:hover { border-color: @primary; }
QRadioButton::indicator:checked { border-color: @primary;
  background: qradialgradient(cx: 0.5, cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 @primary, stop: 0.55 @primary, stop: 0.6 transparent); }
)");
    const std::pair<const char *, QColor> roles[] = {
        {"@hoverPrimary", hoverPrimary},
        {"@pressedPrimary", pressedPrimary},
        {"@overlayStrong", overlayStrong},
        {"@overlay", overlay},
        {"@disabledFill", disabledFill},
        {"@disabledText", disabledText},
        {"@selection", selection},
        {"@handleHover", handleHover},
        {"@handle", handle},
        {"@card", card},
        {"@page", c.pageBackground},
        {"@tipBg", c.surfaceContainerHighest},
        {"@onPrimary", c.onPrimary},
        {"@primaryContainer", c.primaryContainer},
        {"@primary", c.primary},
        {"@onSecondaryContainer", c.onSecondaryContainer},
        {"@secondaryContainer", c.secondaryContainer},
        {"@secondaryText", c.secondaryText},
        {"@onError", c.onError},
        {"@error", c.error},
        {"@onSurfaceVariant", c.onSurfaceVariant},
        {"@onSurface", c.onSurface},
        {"@surfaceContainerLow", c.surfaceContainerLow},
        {"@surfaceContainerHighest", c.surfaceContainerHighest},
        {"@surfaceContainerHigh", c.surfaceContainerHigh},
        {"@surface", c.surface},
        {"@outlineVariant", c.outlineVariant},
        {"@outline", c.outline},
        {"@mainText", c.mainText},
        {"@inputFill", c.inputFill},
        {"@inputBorderEnabled", c.inputBorderEnabled},
        {"@inputBorderFocused", c.inputBorderFocused},
        {"@inputBorderError", c.inputBorderError},
        {"@inputBorderDisabled", c.inputBorderDisabled},
        {"@inputBorder", c.inputBorder},
        {"@menuBg", c.menuBackground},
        {"@topBarBg", c.topBarBackground},
        {"@topBarTitle", c.topBarTitle},
        {"@divider", c.divider},
    };
    const QString variant = c.dark ? QStringLiteral("dark") : QStringLiteral("light");
    s.replace(QLatin1String("@arrowDown"), QStringLiteral(":/theme/icons/arrow_down_%1.svg").arg(variant));
    s.replace(QLatin1String("@arrowUp"), QStringLiteral(":/theme/icons/arrow_up_%1.svg").arg(variant));
    s.replace(QLatin1String("@check"), QStringLiteral(":/theme/icons/check_%1.svg").arg(variant));
    // Longer names first where one is the prefix of another (listed in that order above).
    for (const auto &[name, colour] : roles) s.replace(QLatin1String(name), css(colour));
    return s;
}

Theme darkTheme() {
    Theme t;
    t.dark = true;
    t.colors = darkColors();
    t.text = buildTextTheme(t.colors.mainText, t.colors.secondaryText);
    t.palette = paletteFor(t.colors);
    t.styleSheet = styleSheetFor(t.colors);
    return t;
}

Theme lightTheme() {
    Theme t;
    t.dark = false;
    t.colors = lightColors();
    t.text = buildTextTheme(t.colors.mainText, t.colors.secondaryText);
    t.palette = paletteFor(t.colors);
    t.styleSheet = styleSheetFor(t.colors);
    return t;
}

namespace {

bool hasFamily(const QString &family) { return QFontDatabase::families().contains(family, Qt::CaseInsensitive); }

bool isGuiApplication() { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr; }

// The faces of code and of the terminal are registered the first time one is asked for: the
// home screen shows none of them, so start-up reads none of their files.
void loadCodeFont() {
    FontState &st = fontState();
    if (st.codeLoaded || !isGuiApplication()) return;
    st.codeLoaded = true;
    if (!hasFamily(QStringLiteral("JetBrains Mono"))) {
        const QDir dir(QStringLiteral("/usr/share/fonts/truetype/jetbrains-mono"));
        for (const char *face : {"Regular", "Bold", "Italic", "BoldItalic"})
            QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("JetBrainsMono-%1.ttf").arg(QLatin1String(face))));
    }
    st.code = hasFamily(QStringLiteral("JetBrains Mono")) ? QStringLiteral("JetBrains Mono")
                                                          : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (st.code != QLatin1String("JetBrains Mono")) wfLog("AppTheme") << "JetBrains Mono not found; using" << st.code;
}

void loadRobotoMono() {
    FontState &st = fontState();
    if (st.robotoMonoLoaded || !isGuiApplication()) return;
    st.robotoMonoLoaded = true;
    if (!hasFamily(QStringLiteral("Roboto Mono"))) {
        for (const char *weight : {"Regular", "Medium"})
            QFontDatabase::addApplicationFont(QStringLiteral(":/theme/fonts/RobotoMono-%1.woff2").arg(QLatin1String(weight)));
    }
    const bool robotoMono = hasFamily(QStringLiteral("Roboto Mono"));
    st.robotoMono = robotoMono ? QStringLiteral("Roboto Mono") : QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    if (!robotoMono) wfLog("AppTheme") << "Roboto Mono not found; using" << st.robotoMono;
}

void loadTerminalFaces() {
    FontState &st = fontState();
    if (st.terminalLoaded || !isGuiApplication()) return;
    st.terminalLoaded = true;
    loadCodeFont();
    if (hasFamily(QStringLiteral("JetBrains Mono"))) st.terminalFaces.insert(QStringLiteral("JetBrains Mono"), QStringLiteral("JetBrains Mono"));
    if (!hasFamily(QStringLiteral("Fira Code"))) {
        const QDir dir(QStringLiteral("/usr/share/fonts/truetype/firacode"));
        for (const char *face : {"Regular", "Bold"})
            QFontDatabase::addApplicationFont(dir.filePath(QStringLiteral("FiraCode-%1.ttf").arg(QLatin1String(face))));
    }
    if (hasFamily(QStringLiteral("Fira Code"))) st.terminalFaces.insert(QStringLiteral("Fira Code"), QStringLiteral("Fira Code"));
    // Built in; a system copy wins. The built-in Source Code Pro names its family with a weight
    // ("Source Code Pro ExtraLight") although it is the regular cut, so the family it loaded
    // under is what the terminal asks for.
    const QList<QPair<QString, QString>> builtIn = {{QStringLiteral("IBM Plex Mono"), QStringLiteral("IBMPlexMono")},
                                                    {QStringLiteral("Source Code Pro"), QStringLiteral("SourceCodePro")}};
    for (const auto &[face, file] : builtIn) {
        if (hasFamily(face)) {
            st.terminalFaces.insert(face, face);
            continue;
        }
        for (const char *weight : {"Regular", "Bold"}) {
            const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/theme/fonts/%1-%2.woff2").arg(file, QLatin1String(weight)));
            const QStringList families = QFontDatabase::applicationFontFamilies(id);
            if (!families.isEmpty() && !st.terminalFaces.contains(face)) st.terminalFaces.insert(face, families.first());
        }
    }
    for (const QString &face : {QStringLiteral("JetBrains Mono"), QStringLiteral("Fira Code"), QStringLiteral("IBM Plex Mono"),
                                QStringLiteral("Source Code Pro")})
        if (!st.terminalFaces.contains(face)) wfLog("AppTheme") << face << "not found; the terminal uses monospace for it";
}

} // namespace

bool loadFonts() {
    FontState &st = fontState();
    if (st.loaded) return st.ok;
    st.loaded = true;
    if (!isGuiApplication()) return false;

    if (!hasFamily(QStringLiteral("Inter"))) {
        // The Debian package puts the static faces here; older ones used truetype/.
        const QStringList dirs = {QStringLiteral("/usr/share/fonts/opentype/inter"),
                                  QStringLiteral("/usr/share/fonts/truetype/inter"),
                                  QStringLiteral("/usr/local/share/fonts/inter")};
        for (const QString &dir : dirs) {
            const QStringList files =
                QDir(dir).entryList({QStringLiteral("Inter-*.otf"), QStringLiteral("Inter-*.ttf")}, QDir::Files);
            for (const QString &f : files) QFontDatabase::addApplicationFont(QDir(dir).filePath(f));
            if (!files.isEmpty()) break;
        }
    }
    if (!hasFamily(QStringLiteral("Space Grotesk"))) {
        for (const char *weight : {"Regular", "Medium", "Bold"})
            QFontDatabase::addApplicationFont(QStringLiteral(":/theme/fonts/SpaceGrotesk-%1.ttf").arg(QLatin1String(weight)));
    }

    // The icon faces are built in under the family names they carry; Debian's Font Awesome is
    // the 4.7 set, which lacks most brand logos.
    for (auto [file, family] : {std::pair{"fa-brands-400", &st.brandIcons}, std::pair{"fa-solid-900", &st.solidIcons}}) {
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/theme/fonts/%1.ttf").arg(QLatin1String(file)));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (families.isEmpty()) wfLog("AppTheme") << file << "did not load; technology icons draw no glyph";
        else *family = families.first();
    }

    const QString fallback = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
    const bool inter = hasFamily(QStringLiteral("Inter"));
    const bool grotesk = hasFamily(QStringLiteral("Space Grotesk"));
    st.body = inter ? QStringLiteral("Inter") : fallback;
    st.label = grotesk ? QStringLiteral("Space Grotesk") : st.body;
    if (!inter) wfLog("AppTheme") << "Inter not found; using" << fallback;
    if (!grotesk) wfLog("AppTheme") << "Space Grotesk not found; using" << st.label;
    st.ok = inter && grotesk;
    return st.ok;
}

QString terminalFaceFamily(const QString &face) {
    loadTerminalFaces();
    return fontState().terminalFaces.value(face);
}

QString bodyFamily() {
    loadFonts();
    const FontState &st = fontState();
    return st.body.isEmpty() ? QFont().family() : st.body;
}

QString labelFamily() {
    loadFonts();
    const FontState &st = fontState();
    return st.label.isEmpty() ? bodyFamily() : st.label;
}

QString brandIconFamily() {
    loadFonts();
    return fontState().brandIcons;
}

QString solidIconFamily() {
    loadFonts();
    return fontState().solidIcons;
}

double relativeLuminance(const QColor &c) {
    // WCAG 2: each sRGB channel linearised, then weighted.
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    return 0.2126 * lin(rgb.redF()) + 0.7152 * lin(rgb.greenF()) + 0.0722 * lin(rgb.blueF());
}

QString robotoMonoFamily() {
    loadRobotoMono();
    const FontState &st = fontState();
    return st.robotoMono.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : st.robotoMono;
}

QString codeFamily() {
    loadCodeFont();
    const FontState &st = fontState();
    return st.code.isEmpty() ? QFontDatabase::systemFont(QFontDatabase::FixedFont).family() : st.code;
}

QFont monospaceFont(qreal pointSize) {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setPointSizeF(pointSize);
    return f;
}

void apply(bool dark) {
    loadFonts();
    Theme &slot = currentSlot();
    slot = dark ? darkTheme() : lightTheme();
    if (QApplication::style()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) != 0) {
        if (auto *fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
    }
    QFont base(bodyFamily());
    base.setPointSizeF(10);
    QApplication::setFont(base);
    QApplication::setPalette(slot.palette);
    qApp->setStyleSheet(slot.styleSheet);
}

const Theme &current() { return currentSlot(); }
const ColorScheme &colors() { return currentSlot().colors; }
bool isDark() { return currentSlot().dark; }

bool asksRestyle(const QEvent *event, bool shownDark) {
    if (event->type() == QEvent::LanguageChange) return true;
    return (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && isDark() != shownDark;
}
QFont font(TextRole role) { return currentSlot().text[role].font; }

void applyTextRole(QWidget *widget, TextRole role) {
    if (!widget) return;
    const TextStyle &style = currentSlot().text[role];
    widget->setFont(style.font);
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, style.color);
    p.setColor(QPalette::Text, style.color);
    widget->setPalette(p);
}

} // namespace AppTheme
