#include "presentation/screens/quick_utils/quick_panel_parts.h"

#include <QClipboard>
#include <QFontMetrics>
#include <algorithm>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/scroll_page.h"

namespace QuickUtils {

void copyToClipboard(QWidget *anchor, const QString &text, const QString &message) {
    QGuiApplication::clipboard()->setText(text);
    FloatingMessage::show(anchor, message.isEmpty() ? tr_("qu_copied_clipboard") : message, kCopiedMessageMs);
}

QVBoxLayout *panelColumn(QWidget *owner, const QString &objectName, const QString &title, const QString &subtitle) {
    owner->setObjectName(objectName);
    auto *outer = new QVBoxLayout(owner);
    outer->setContentsMargins(0, 0, 0, 0);
    const Kit::ScrollPage scroll = Kit::scrollPage(owner, objectName + QStringLiteral("Scroll"));
    scroll.area->setWidgetResizable(true);
    outer->addWidget(scroll.area);
    auto *body = new QVBoxLayout(scroll.page);
    body->setContentsMargins(20, 18, 20, 18);
    body->setSpacing(12);
    const auto &c = AppTheme::colors();
    auto *t = Kit::label(title, c.mainText, 20, QFont::Bold);
    t->setObjectName(QStringLiteral("panelTitle"));
    body->addWidget(t);
    auto *s = Kit::label(subtitle, c.secondaryText, 13);
    s->setObjectName(QStringLiteral("panelSubtitle"));
    body->addWidget(s);
    body->addSpacing(4);
    return body;
}

QFont panelMonoFont(int pixelSize) {
    QFont f = AppTheme::monospaceFont();
    f.setPixelSize(pixelSize);
    return f;
}

QPlainTextEdit *panelInput(const QString &objectName, const QString &hint, int lines) {
    auto *edit = new QPlainTextEdit;
    edit->setObjectName(objectName);
    edit->setPlaceholderText(hint);
    edit->setFont(panelMonoFont());
    edit->setTabChangesFocus(true);
    const auto &c = AppTheme::colors();
    edit->setStyleSheet(QStringLiteral("QPlainTextEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:6px;}"
                                       "QPlainTextEdit:focus{border-color:%4;}")
                            .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorder),
                                 AppTheme::css(c.inputBorderFocused)));
    const int lineHeight = QFontMetrics(edit->font()).lineSpacing();
    edit->setMinimumHeight(lineHeight * std::min(lines, 3) + 20);
    edit->setMaximumHeight(lineHeight * lines + 20);
    return edit;
}

QFrame *panelBox(const QString &objectName, QVBoxLayout **inner) {
    auto *box = new QFrame;
    box->setObjectName(objectName);
    const auto &c = AppTheme::colors();
    box->setStyleSheet(QStringLiteral("#%1{background:%2;border:1px solid %3;border-radius:10px;}")
                           .arg(objectName, AppTheme::css(c.surfaceContainerLow), AppTheme::css(c.outlineVariant)));
    *inner = new QVBoxLayout(box);
    (*inner)->setContentsMargins(12, 10, 12, 10);
    (*inner)->setSpacing(6);
    return box;
}

QLabel *panelErrorBox(const QString &objectName) {
    const auto &c = AppTheme::colors();
    auto *l = Kit::paragraph(QString(), c.error, 13);
    l->setObjectName(objectName);
    l->setStyleSheet(QStringLiteral("QLabel{color:%1;background:%2;border:1px solid %3;border-radius:10px;padding:10px;}")
                         .arg(AppTheme::css(c.error), AppTheme::css(AppTheme::withAlpha(c.error, 0.08)),
                              AppTheme::css(AppTheme::withAlpha(c.error, 0.3))));
    l->hide();
    return l;
}

void setPanelError(QLabel *box, const QString &error) {
    box->setText(error);
    box->setVisible(!error.isEmpty());
}

QPushButton *panelCopyButton(const QString &objectName) {
    auto *b = Kit::iconButton(QStringLiteral("content_copy"), AppTheme::colors().secondaryText, QStringLiteral("Copy"), 16);
    b->setObjectName(objectName);
    return b;
}

QLabel *panelValueLabel(const QString &text) {
    auto *l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(panelMonoFont());
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Kit::setTextColor(l, AppTheme::colors().mainText);
    return l;
}

} // namespace QuickUtils
