#include "presentation/screens/quick_utils/sql_formatter_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "domain/services/quick_utils/sql_formatter.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace QuickUtils {

SqlFormatterPanel::SqlFormatterPanel(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *body = panelColumn(this, QStringLiteral("sqlFormatterPanel"), QStringLiteral("SQL Formatter"), tr_("qu_sub_sql"));
    const auto &c = AppTheme::colors();
    m_input = panelInput(QStringLiteral("sqlInput"), tr_("qu_sql_hint"), 7);
    body->addWidget(m_input);

    auto *row = new QHBoxLayout;
    auto *fmt = Kit::filledButton(QColor(kSqlAccent), QStringLiteral("auto_fix_high"), QStringLiteral("Format"));
    fmt->setObjectName(QStringLiteral("sqlFormat"));
    connect(fmt, &QPushButton::clicked, this, &SqlFormatterPanel::format);
    row->addWidget(fmt, 1);
    row->addSpacing(12);
    row->addWidget(Kit::label(QStringLiteral("UPPER"), c.mainText, 13, QFont::Bold));
    m_upper = new ToggleSwitch(true);
    m_upper->setObjectName(QStringLiteral("sqlUpper"));
    m_upper->setAccent(QColor(kSqlAccent));
    row->addWidget(m_upper);
    body->addLayout(row);

    QVBoxLayout *inner = nullptr;
    m_box = panelBox(QStringLiteral("sqlResultBox"), &inner);
    auto *copyRow = new QHBoxLayout;
    copyRow->addStretch();
    auto *copy = Kit::textButton(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("sqlCopy"));
    Kit::setButtonIcon(copy, QStringLiteral("content_copy"), c.primary);
    connect(copy, &QPushButton::clicked, this, [this] { copyToClipboard(this, m_result); });
    copyRow->addWidget(copy);
    inner->addLayout(copyRow);
    m_output = panelValueLabel(QString());
    m_output->setObjectName(QStringLiteral("sqlResult"));
    inner->addWidget(m_output);
    m_box->hide();
    body->addWidget(m_box);
    body->addStretch();
}

void SqlFormatterPanel::format() {
    m_result = SqlFormat::format(m_input->toPlainText(), m_upper->isChecked());
    m_output->setText(m_result);
    m_box->setVisible(!m_result.isEmpty());
}

} // namespace QuickUtils
