#pragma once
// The looks the quick commands screen and its sheets share: their text fields and the
// transparent scroll areas that hold rows of cards, chips or servers.
#include <QColor>
#include <QFrame>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include "core/theme/accent_colors.h"
#include "core/theme/app_theme.h"

namespace QuickCommandLook {

// A filled field with a rounded border that turns amber with the focus; `type` is the widget's
// class name in the style sheet ("QLineEdit", "QPlainTextEdit").
inline QString fieldCss(const char *type = "QLineEdit") {
    const auto &c = AppTheme::colors();
    return QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 10px; padding: 8px 10px; }"
                          "%1:focus { border-color: %5; }")
        .arg(QLatin1String(type), AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorderEnabled),
             AppTheme::css(AccentColors::kAmber));
}

// A frameless scroll area on the page's own background, resizing its content.
inline QScrollArea *transparentScroll(const QString &name = QString()) {
    auto *scroll = new QScrollArea;
    if (!name.isEmpty()) scroll->setObjectName(name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // What lies under the area shows through: neither the viewport nor the content paints.
    scroll->viewport()->setAutoFillBackground(false);
    return scroll;
}

} // namespace QuickCommandLook
