#include "presentation/screens/rest_client/rest_curl_sheet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/rest_client/rest_client_style.h"
#include "presentation/widgets/code_editor_control/syntax_code_editor.h"
#include "presentation/widgets/floating_message.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

using AppTheme::css;
using AppTheme::withOpacity;

RestCurlSheet::RestCurlSheet(QWidget *host, const QString &command) : ModalOverlay(host) {
    setObjectName(QStringLiteral("restCurlSheet"));
    const auto &c = AppTheme::colors();
    m_sheet = new QWidget;
    m_sheet->setObjectName(QStringLiteral("restCurlSheetPanel"));
    m_sheet->setAttribute(Qt::WA_StyledBackground);
    m_sheet->setStyleSheet(QStringLiteral("#restCurlSheetPanel { background: %1; border-top-left-radius: 16px; border-top-right-radius: 16px; }")
                               .arg(css(c.surfaceContainerLow)));
    auto *col = new QVBoxLayout(m_sheet);
    col->setContentsMargins(20, 16, 20, 20);
    col->setSpacing(12);
    auto *head = new QHBoxLayout;
    head->addWidget(Kit::iconLabel(QStringLiteral("terminal"), RestStyle::kAccent, 20, m_sheet));
    head->addWidget(Kit::label(QStringLiteral("cURL Command"), c.onSurface, Kit::pt(14), QFont::Bold, m_sheet));
    head->addStretch(1);
    m_copy = Kit::iconButton(QStringLiteral("content_copy"), c.primary, tr_("rest_copy_curl"), 18, m_sheet);
    m_copy->setObjectName(QStringLiteral("restCurlCopy"));
    head->addWidget(m_copy);
    col->addLayout(head);
    m_command = new QPlainTextEdit(command, m_sheet);
    m_command->setObjectName(QStringLiteral("restCurlCommand"));
    m_command->setReadOnly(true);
    m_command->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_command->setFont(SyntaxCodeEditor::codeFont(12));
    m_command->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_command->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 10px; }")
                                 .arg(css(c.surfaceContainerLowest), css(c.onSurface), css(withOpacity(c.outlineVariant, 0.7))));
    const int lines = int(command.count(QLatin1Char('\n'))) + 1;
    m_command->setFixedHeight(qMin(lines, 14) * QFontMetrics(m_command->font()).lineSpacing() + 34);
    col->addWidget(m_command);
    setPanel(m_sheet);
    connect(m_copy, &QPushButton::clicked, this, [this, command] {
        QGuiApplication::clipboard()->setText(command);
        QPointer<QWidget> anchor = parentWidget();
        close();
        if (anchor) FloatingMessage::show(anchor, QStringLiteral("✓ ") + tr_("rest_curl_copied"), 2000, RestStyle::kGreen);
    });
}

QRect RestCurlSheet::panelGeometry(const QRect &area) const {
    const int height = qMin(m_sheet->sizeHint().height(), int(area.height() * 0.9));
    return QRect(area.left(), area.bottom() - height + 1, area.width(), height);
}
