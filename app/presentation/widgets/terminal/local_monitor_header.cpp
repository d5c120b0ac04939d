#include "presentation/widgets/terminal/local_monitor_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "core/l10n/app_strings.h"
#include "core/theme/accent_colors.h"
#include "domain/services/local_terminal/local_monitor.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {

struct ChipSpec {
    const char *icon;
    const char *key;
    QColor color;
};

// The scroll bar shows only when the chips do not fit; the strip grows by its height then, so
// the bar never covers them.
class ScrollBarRoom : public QObject {
public:
    ScrollBarRoom(QScrollArea *area, int base) : QObject(area), m_area(area), m_base(base) {}
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            const int bar = event->type() == QEvent::Show ? m_area->horizontalScrollBar()->sizeHint().height() : 0;
            m_area->setFixedHeight(m_base + bar);
        }
        return false;
    }

private:
    QScrollArea *m_area;
    int m_base;
};

} // namespace

LocalMonitorHeader::LocalMonitorHeader(lterm::LocalMonitor *monitor, const AppTheme::ColorScheme &colors, QWidget *parent)
    : QFrame(parent), m_monitor(monitor) {
    setObjectName(QStringLiteral("localMonitorHeader"));
    setStyleSheet(QStringLiteral("#localMonitorHeader { background: %1; border-bottom: 1px solid %2; }")
                      .arg(AppTheme::css(colors.surfaceContainerLow), AppTheme::css(colors.outlineVariant)));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 6, 4);
    row->setSpacing(8);
    row->addWidget(Kit::iconLabel(QStringLiteral("monitor_heart"), colors.onSurfaceVariant, 16));

    auto *chips = new QWidget;
    chips->setObjectName(QStringLiteral("localMonitorChips"));
    chips->setAttribute(Qt::WA_TranslucentBackground);
    auto *chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    const ChipSpec specs[] = {{"developer_board", "sshterm_monitor_cpu", AccentColors::kBlue},
                              {"memory", "sshterm_monitor_ram", AccentColors::kGreen},
                              {"storage", "sshterm_monitor_disk", AccentColors::kAmber},
                              {"speed", "sshterm_monitor_load", AccentColors::kViolet}};
    QFont valueFont = AppTheme::monospaceFont();
    valueFont.setPixelSize(12);
    valueFont.setBold(true);
    for (const ChipSpec &spec : specs) {
        auto *chip = new QFrame;
        chip->setObjectName(QStringLiteral("localMonitorChip"));
        chip->setStyleSheet(QStringLiteral("#localMonitorChip { background: %1; border: 1px solid %2; border-radius: 6px; }")
                                .arg(AppTheme::css(AppTheme::withAlpha(spec.color, colors.dark ? 0.16 : 0.10)),
                                     AppTheme::css(AppTheme::withAlpha(spec.color, 0.35))));
        auto *inner = new QHBoxLayout(chip);
        inner->setContentsMargins(6, 2, 8, 2);
        inner->setSpacing(4);
        inner->addWidget(Kit::iconLabel(QString::fromLatin1(spec.icon), spec.color, 13));
        inner->addWidget(Kit::label(AppStrings::of(QString::fromLatin1(spec.key)) + QLatin1Char(' '), colors.onSurfaceVariant, 10));
        QLabel *value = Kit::label(lterm::LocalStat::kMissing, colors.dark ? spec.color.lighter(130) : spec.color.darker(115), valueFont);
        value->setObjectName(QStringLiteral("localMonitorValue"));
        m_values << value;
        inner->addWidget(value);
        chipRow->addWidget(chip);
    }
    chipRow->addStretch(1);

    auto *scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(chips);
    scroll->setFixedHeight(chips->sizeHint().height() + 2);
    scroll->horizontalScrollBar()->installEventFilter(new ScrollBarRoom(scroll, chips->sizeHint().height() + 2));
    row->addWidget(scroll, 1);

    QPushButton *close = Kit::iconButton(QStringLiteral("close"), colors.onSurfaceVariant, AppStrings::of(QStringLiteral("sshterm_close")), 16);
    close->setObjectName(QStringLiteral("localMonitorClose"));
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_monitor) m_monitor->toggle();
    });
    row->addWidget(close);

    connect(monitor, &lterm::LocalMonitor::changed, this, &LocalMonitorHeader::refresh);
    refresh();
}

void LocalMonitorHeader::refresh() {
    const QStringList values = lterm::monitorChipValues(m_monitor ? m_monitor->stat() : std::nullopt);
    for (int i = 0; i < m_values.size(); ++i) m_values[i]->setText(values.value(i));
}

QStringList LocalMonitorHeader::shownValues() const {
    QStringList out;
    for (const QLabel *l : m_values) out << l->text();
    return out;
}
