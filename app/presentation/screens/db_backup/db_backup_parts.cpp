#include "presentation/screens/db_backup/db_backup_parts.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_button.h"
#include "presentation/widgets/kit/scroll_page.h"
#include "presentation/widgets/kit/toggle_switch.h"

namespace db_backup {

using AppTheme::css;
using AppTheme::withOpacity;

namespace {
constexpr int kListMaxHeight = 220;
const QColor kBlue(0x3B82F6);
const QColor kAmber(0xF59E0B);
} // namespace

Chevron::Chevron(QColor color, QWidget *parent) : QWidget(parent), m_color(color) {
    setFixedSize(20, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    m_animation.setDuration(180);
    connect(&m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_turn = v.toReal();
        update();
    });
}

void Chevron::setOpen(bool open) {
    const qreal target = open ? 1.0 : 0.0;
    if (qFuzzyCompare(m_turn + 1, target + 1) && m_animation.state() != QAbstractAnimation::Running) return;
    m_animation.stop();
    if (!isVisible()) {
        m_turn = target;
        update();
        return;
    }
    m_animation.setStartValue(m_turn);
    m_animation.setEndValue(target);
    m_animation.start();
}

void Chevron::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    p.rotate(180.0 * m_turn);
    p.translate(-width() / 2.0, -height() / 2.0);
    MaterialIcons::paint(p, QRectF(rect()), QStringLiteral("expand_more"), m_color);
}

PickerBox::PickerBox(const QString &objectName, QLineEdit *search, const AppTheme::ColorScheme &colors, QWidget *parent)
    : QWidget(parent), m_colors(colors), m_search(search) {
    setObjectName(objectName);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_header = new Kit::LayoutButton(this);
    m_header->setObjectName(objectName + QStringLiteral("Header"));
    m_header->setCursor(Qt::PointingHandCursor);
    m_header->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; background: %1; border: 1px solid %2;"
                                           " border-radius: 10px; text-align: left; }"
                                           "QPushButton:hover { border-color: %3; }"
                                           "QPushButton:disabled { background: %1; }")
                                .arg(css(colors.surfaceContainerLow), css(colors.outlineVariant), css(colors.primary)));
    m_headerRow = new QHBoxLayout(m_header);
    m_headerRow->setContentsMargins(12, 10, 10, 10);
    m_headerRow->setSpacing(8);
    m_chevron = new Chevron(colors.onSurfaceVariant, m_header);
    m_headerRow->addWidget(m_chevron);
    column->addWidget(m_header);

    m_panel = new QFrame(this);
    m_panel->setObjectName(objectName + QStringLiteral("Panel"));
    m_panel->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                               .arg(m_panel->objectName(), css(colors.surfaceContainerLow), css(colors.outlineVariant)));
    auto *inner = new QVBoxLayout(m_panel);
    inner->setContentsMargins(8, 8, 8, 8);
    inner->setSpacing(4);
    if (m_search) {
        m_search->setParent(m_panel);
        m_search->setClearButtonEnabled(true);
        inner->addWidget(m_search);
    }
    const Kit::ScrollPage list = Kit::scrollPage(m_panel, objectName + QStringLiteral("List"));
    m_scroll = list.area;
    m_scroll->setMaximumHeight(kListMaxHeight);
    m_rowsLayout = new QVBoxLayout(list.page);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(2);
    inner->addWidget(m_scroll);
    m_footerLayout = new QVBoxLayout;
    m_footerLayout->setContentsMargins(0, 0, 0, 0);
    inner->addLayout(m_footerLayout);
    m_panel->hide();
    column->addWidget(m_panel);
}

void PickerBox::setHeaderContent(QWidget *content) {
    if (m_headerContent) m_headerContent->deleteLater();
    m_headerContent = content;
    content->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_headerRow->insertWidget(0, content, 1);
}

void PickerBox::setOpen(bool open) {
    m_open = open;
    m_panel->setVisible(open);
    m_chevron->setOpen(open);
}

void PickerBox::setSearchShown(bool shown) {
    if (m_search) m_search->setVisible(shown);
}

void PickerBox::setRows(const QList<QWidget *> &rows) {
    for (QWidget *old : std::as_const(m_rows)) {
        old->hide();
        old->deleteLater();
    }
    m_rows = rows;
    int height = 0;
    for (QWidget *r : rows) {
        m_rowsLayout->addWidget(r);
        height += r->sizeHint().height() + m_rowsLayout->spacing();
    }
    // The list is as tall as its rows, up to its limit; it scrolls beyond.
    m_scroll->setFixedHeight(qMin(kListMaxHeight, qMax(height, 1)));
}

void PickerBox::setFooter(QWidget *footer) {
    if (m_footer) m_footer->deleteLater();
    m_footer = footer;
    if (footer) m_footerLayout->addWidget(footer);
}

Kit::LayoutButton *pickerRow(QWidget *lead, const QString &title, const QString &subtitle, bool selected,
                             const AppTheme::ColorScheme &colors) {
    auto *row = new Kit::LayoutButton;
    row->setCursor(Qt::PointingHandCursor);
    row->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; border: none; border-radius: 8px; background: %1; }"
                                      "QPushButton:hover { background: %2; }")
                           .arg(selected ? css(withOpacity(colors.primary, 0.10)) : QStringLiteral("transparent"),
                                css(withOpacity(colors.primary, 0.14))));
    auto *h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(8);
    if (lead) {
        lead->setAttribute(Qt::WA_TransparentForMouseEvents);
        h->addWidget(lead);
    }
    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    auto *name = Kit::styled(new ElidedLabel(title), colors.onSurface, 13, selected ? QFont::Bold : QFont::Normal);
    name->setObjectName(QStringLiteral("rowTitle"));
    text->addWidget(name);
    if (!subtitle.isEmpty()) {
        auto *sub = new ElidedLabel(subtitle);
        Kit::applyStyle(sub, colors.onSurfaceVariant, 11);
        sub->setFont(AppTheme::monospaceFont(8.5));
        text->addWidget(sub);
    }
    h->addLayout(text, 1);
    if (selected) h->addWidget(Kit::iconLabel(QStringLiteral("check"), colors.primary, 16));
    row->setProperty("selected", selected);
    return row;
}

QWidget *emptyRow(const QString &text, const AppTheme::ColorScheme &colors) {
    auto *l = Kit::label(text, colors.onSurfaceVariant, 12);
    l->setObjectName(QStringLiteral("pickerNoMatch"));
    l->setContentsMargins(8, 8, 8, 8);
    return l;
}

QLabel *engineBadge(const QString &engine) {
    // Only the PostgreSQL session's display name is blue; every other engine is amber.
    const QColor color = engine == QLatin1String("PostgreSQL") ? kBlue : kAmber;
    auto *b = Kit::badge(engine, color, 10, QFont::Bold);
    b->setObjectName(QStringLiteral("engineBadge"));
    return b;
}

QLabel *sectionTitle(const QString &text, const AppTheme::ColorScheme &colors) {
    auto *l = Kit::caption(text.toUpper(), colors.onSurfaceVariant, 11, QFont::Bold, 0.6);
    l->setObjectName(QStringLiteral("sectionTitle"));
    return l;
}

QWidget *labelledSwitch(const QString &label, bool value, std::function<void(bool)> onChange,
                        const AppTheme::ColorScheme &colors, ToggleSwitch **made) {
    auto *w = new QWidget;
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(0, 2, 0, 2);
    h->setSpacing(8);
    auto *sw = new ToggleSwitch(value, w);
    sw->setTrackSize(QSize(34, 18));
    sw->setAccessibleName(label);
    QObject::connect(sw, &ToggleSwitch::clicked, w, [onChange = std::move(onChange)](bool on) { onChange(on); });
    h->addWidget(sw);
    h->addWidget(Kit::label(label, colors.onSurface, 12), 1);
    if (made) *made = sw;
    return w;
}

void setChipSelected(QPushButton *chip, bool selected, const AppTheme::ColorScheme &colors) {
    chip->setProperty("selected", selected);
    chip->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: 14px;"
                                       " padding: 5px 12px; font-weight: 600; min-height: 0; }")
                            .arg(css(selected ? colors.primary : colors.onSurfaceVariant),
                                 css(selected ? withOpacity(colors.primary, 0.14) : colors.surfaceContainerLow),
                                 css(selected ? colors.primary : colors.outlineVariant)));
}

QPushButton *optionChip(const QString &label, bool selected, const AppTheme::ColorScheme &colors, std::function<void()> onTap) {
    auto *chip = new QPushButton(Kit::buttonText(label));
    chip->setObjectName(QStringLiteral("optionChip"));
    chip->setCursor(Qt::PointingHandCursor);
    setChipSelected(chip, selected, colors);
    QObject::connect(chip, &QPushButton::clicked, chip, [onTap = std::move(onTap)] { onTap(); });
    return chip;
}

QWidget *pathRow(const QString &path, const AppTheme::ColorScheme &colors, std::function<void()> onBrowse, QLabel **pathLabel) {
    auto *w = new QFrame;
    w->setObjectName(QStringLiteral("pathRow"));
    w->setStyleSheet(QStringLiteral("QFrame#pathRow { background: %1; border: 1px solid %2; border-radius: 10px; }")
                         .arg(css(colors.surfaceContainerLow), css(colors.outlineVariant)));
    auto *h = new QHBoxLayout(w);
    h->setContentsMargins(12, 4, 4, 4);
    h->setSpacing(6);
    auto *label = new ElidedLabel(path.isEmpty() ? QStringLiteral("-") : path);
    Kit::applyStyle(label, colors.onSurface, 12);
    label->setFont(AppTheme::monospaceFont(9));
    label->setObjectName(QStringLiteral("pathText"));
    h->addWidget(label, 1);
    auto *browse = Kit::iconButton(QStringLiteral("folder_open"), colors.primary, AppStrings::of("dbbackup_browse"), 18, w);
    browse->setObjectName(QStringLiteral("pathBrowse"));
    QObject::connect(browse, &QPushButton::clicked, w, [onBrowse = std::move(onBrowse)] { onBrowse(); });
    h->addWidget(browse);
    if (pathLabel) *pathLabel = label;
    return w;
}

QWidget *errorModeOption(const QColor &color, const AppTheme::ColorScheme &colors, const QString &icon, const QString &title,
                         std::function<void()> onTap, bool selected, const QString &subtitle) {
    auto *card = new Kit::LayoutButton;
    card->setObjectName(QStringLiteral("errorModeOption"));
    card->setProperty("selected", selected);
    card->setCursor(Qt::PointingHandCursor);
    card->setStyleSheet(QStringLiteral("QPushButton { padding: 0; min-height: 0; background: %1; border: 1px solid %2;"
                                       " border-radius: 10px; }")
                            .arg(css(selected ? withOpacity(color, 0.08) : colors.surfaceContainerLow),
                                 css(selected ? color : colors.outlineVariant)));
    auto *h = new QHBoxLayout(card);
    h->setContentsMargins(10, 8, 10, 8);
    h->setSpacing(8);
    h->addWidget(Kit::iconLabel(selected ? QStringLiteral("radio_button_checked") : QStringLiteral("radio_button_unchecked"),
                                selected ? color : colors.onSurfaceVariant, 18));
    h->addWidget(Kit::iconLabel(icon, color, 18));
    auto *text = new QVBoxLayout;
    text->setSpacing(1);
    text->addWidget(Kit::label(title, colors.onSurface, 12, QFont::DemiBold));
    text->addWidget(Kit::paragraph(subtitle, colors.onSurfaceVariant, 11));
    h->addLayout(text, 1);
    QObject::connect(card, &QPushButton::clicked, card, [onTap = std::move(onTap)] { onTap(); });
    return card;
}

} // namespace db_backup
