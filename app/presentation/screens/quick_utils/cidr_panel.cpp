#include "presentation/screens/quick_utils/cidr_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace QuickUtils {

CidrPanel::CidrPanel(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *body =
        panelColumn(this, QStringLiteral("cidrPanel"), QStringLiteral("CIDR / Subnet Calculator"), tr_("qu_cidr_subtitle"));
    const auto &c = AppTheme::colors();
    auto *row = new QHBoxLayout;
    m_input = new QLineEdit(QStringLiteral("192.168.1.0/24"));
    m_input->setObjectName(QStringLiteral("cidrInput"));
    m_input->setPlaceholderText(QStringLiteral("192.168.1.0/24"));
    m_input->setFont(panelMonoFont(14));
    m_input->setStyleSheet(QStringLiteral("QLineEdit{background:%1;color:%2;border:1px solid %3;border-radius:10px;padding:8px;}"
                                          "QLineEdit:focus{border-color:%4;}")
                               .arg(AppTheme::css(c.inputFill), AppTheme::css(c.mainText), AppTheme::css(c.inputBorder),
                                    AppTheme::css(c.inputBorderFocused)));
    row->addWidget(m_input, 1);
    auto *calc = Kit::filledButton(QColor(kCidrAccent), QString(), tr_("qu_calculate"));
    calc->setObjectName(QStringLiteral("cidrCalculate"));
    row->addWidget(calc);
    body->addLayout(row);
    connect(calc, &QPushButton::clicked, this, &CidrPanel::calculate);
    connect(m_input, &QLineEdit::returnPressed, this, &CidrPanel::calculate);

    m_error = panelErrorBox(QStringLiteral("cidrError"));
    body->addWidget(m_error);
    m_rows = new QVBoxLayout;
    m_rows->setSpacing(2);
    body->addLayout(m_rows);
    body->addStretch();
    calculate();
}

void CidrPanel::calculate() {
    m_result = QuickIds::calculateCidr(m_input->text());
    setPanelError(m_error, m_result.error);
    Kit::clearLayout(m_rows, Kit::ClearMode::Detach);
    const auto &c = AppTheme::colors();
    for (const QuickIds::CidrRow &r : m_result.rows) {
        auto *line = new QHBoxLayout;
        auto *label = Kit::label(r.label, c.secondaryText, 13);
        label->setFixedWidth(130);
        line->addWidget(label);
        auto *value = panelValueLabel(r.value);
        value->setObjectName(QStringLiteral("cidrValue"));
        line->addWidget(value, 1);
        auto *copy = panelCopyButton(QStringLiteral("cidrCopy"));
        const QString text = r.value;
        connect(copy, &QPushButton::clicked, this, [this, text] { copyToClipboard(this, text); });
        line->addWidget(copy);
        m_rows->addLayout(line);
    }
}

} // namespace QuickUtils
