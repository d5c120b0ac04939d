#include "presentation/screens/code_runner/code_runner_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "domain/models/supported_language.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/label.h"

CodeRunnerScreen::CodeRunnerScreen(const QString &initialCode, const QString &languageId, QWidget *parent)
    : QWidget(parent), m_code(initialCode), m_languageId(SupportedLanguages::select(languageId).id) {
    setObjectName(QStringLiteral("codeRunnerScreen"));
    setAttribute(Qt::WA_StyledBackground);
    const auto &c = AppTheme::colors();
    const SupportedLanguage &language = SupportedLanguages::select(languageId);
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(8, 8, 16, 8);
    auto *back = new QToolButton(this);
    back->setObjectName(QStringLiteral("codeRunnerBack"));
    back->setAutoRaise(true);
    back->setIcon(MaterialIcons::icon(QStringLiteral("arrow_back"), c.onSurface, 20));
    connect(back, &QToolButton::clicked, this, &CodeRunnerScreen::backRequested);
    bar->addWidget(back);
    bar->addWidget(Kit::label(QStringLiteral("Code Runner"), c.onSurface, 15, QFont::Bold, this));
    bar->addStretch(1);
    auto *lang = Kit::badge(language.icon + QLatin1Char(' ') + language.id, c.primary, 12, QFont::DemiBold, {}, this);
    lang->setObjectName(QStringLiteral("codeRunnerLanguage"));
    bar->addWidget(lang);
    col->addLayout(bar);
    col->addWidget(Kit::divider(this));
    auto *note = Kit::paragraph(QStringLiteral("Code runner belum tersedia di versi ini; kode di bawah belum dijalankan."),
                                c.onSurfaceVariant, 12, QFont::Normal, this);
    note->setContentsMargins(16, 10, 16, 4);
    col->addWidget(note);
    auto *editor = new QPlainTextEdit(initialCode, this);
    editor->setObjectName(QStringLiteral("codeRunnerCode"));
    editor->setReadOnly(true);
    editor->setLineWrapMode(QPlainTextEdit::NoWrap);
    editor->setFont(AppTheme::monospaceFont(10));
    col->addWidget(editor, 1);
}
