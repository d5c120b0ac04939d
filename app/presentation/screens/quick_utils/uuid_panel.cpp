#include "presentation/screens/quick_utils/uuid_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "presentation/screens/quick_utils/quick_panel_parts.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace QuickUtils {

UuidPanel::UuidPanel(QWidget *parent) : QWidget(parent) {
    QVBoxLayout *body = panelColumn(this, QStringLiteral("uuidPanel"), QStringLiteral("UUID Generator"), tr_("qu_uuid_subtitle"));
    const auto &c = AppTheme::colors();
    const QColor accent(kUuidAccent);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(Kit::label(tr_("qu_count"), c.mainText, 14));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setObjectName(QStringLiteral("uuidCount"));
    m_slider->setRange(1, 50);
    m_slider->setValue(m_count);
    countRow->addWidget(m_slider, 1);
    m_countLabel = new QLabel(QString::number(m_count));
    m_countLabel->setObjectName(QStringLiteral("uuidCountValue"));
    QFont countFont = panelMonoFont(15);
    countFont.setBold(true);
    m_countLabel->setFont(countFont);
    Kit::setTextColor(m_countLabel, accent);
    m_countLabel->setMinimumWidth(28);
    m_countLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    countRow->addWidget(m_countLabel);
    body->addLayout(countRow);
    connect(m_slider, &QSlider::valueChanged, this, [this](int v) {
        m_count = v;
        m_countLabel->setText(QString::number(v));
    });

    auto *switches = new QHBoxLayout;
    auto addSwitch = [&](const char *key, const char *name, bool on, bool UuidPanel::*flag) {
        auto *sw = new ToggleSwitch(on);
        sw->setObjectName(QString::fromLatin1(name));
        sw->setAccent(accent);
        switches->addWidget(sw);
        switches->addWidget(Kit::label(tr_(key), c.mainText, 14));
        switches->addSpacing(16);
        connect(sw, &ToggleSwitch::clicked, this, [this, flag](bool checked) {
            this->*flag = checked;
            generate();
        });
    };
    addSwitch("qu_uppercase", "uuidUpper", m_upper, &UuidPanel::m_upper);
    addSwitch("qu_hyphens", "uuidHyphens", m_hyphens, &UuidPanel::m_hyphens);
    switches->addStretch();
    body->addLayout(switches);

    auto *buttons = new QHBoxLayout;
    auto *gen = Kit::filledButton(accent, QStringLiteral("refresh"), QStringLiteral("Generate"));
    gen->setObjectName(QStringLiteral("uuidGenerate"));
    connect(gen, &QPushButton::clicked, this, &UuidPanel::generate);
    buttons->addWidget(gen, 1);
    auto *all = Kit::outlinedButton(accent, QStringLiteral("content_copy"), tr_("qu_copy_all"));
    all->setObjectName(QStringLiteral("uuidCopyAll"));
    connect(all, &QPushButton::clicked, this, [this] {
        copyToClipboard(this, m_uuids.join(QLatin1Char('\n')),
                        QString::number(m_uuids.size()) + QLatin1Char(' ') + tr_("qu_uuid_copied_suffix"));
    });
    buttons->addWidget(all);
    body->addLayout(buttons);

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(4);
    body->addLayout(m_rows);
    body->addStretch();
    generate();
}

void UuidPanel::generate() {
    m_uuids.clear();
    for (int i = 0; i < m_count; ++i) m_uuids << QuickIds::uuidV4(m_upper, m_hyphens, m_random);
    rebuildRows();
}

void UuidPanel::rebuildRows() {
    Kit::clearLayout(m_rows, Kit::ClearMode::Detach);
    for (int i = 0; i < m_uuids.size(); ++i) {
        auto *row = new QHBoxLayout;
        auto *value = panelValueLabel(m_uuids[i]);
        value->setObjectName(QStringLiteral("uuidValue"));
        row->addWidget(value, 1);
        auto *copy = panelCopyButton(QStringLiteral("uuidCopy"));
        const QString text = m_uuids[i];
        connect(copy, &QPushButton::clicked, this, [this, text] { copyToClipboard(this, text); });
        row->addWidget(copy);
        m_rows->addLayout(row);
    }
}

} // namespace QuickUtils
