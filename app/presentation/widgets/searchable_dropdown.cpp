#include "presentation/widgets/searchable_dropdown.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"
#include "presentation/widgets/panel_parts.h"

using AppTheme::css;
using AppTheme::withOpacity;

namespace {
constexpr int kFieldHeight = 36;
constexpr int kDialogWidth = 440;
constexpr int kDialogHeight = 480;
constexpr int kSideMargin = 40;
constexpr int kTopMargin = 80;
constexpr int kRowHeight = 40;

QToolButton *smallIconButton(const QString &icon, const QColor &color, int size, QWidget *parent) {
    auto *b = new QToolButton(parent);
    b->setIcon(MaterialIcons::icon(icon, color, size));
    b->setIconSize(QSize(size, size));
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    b->setFocusPolicy(Qt::NoFocus);
    b->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; padding: 2px; }"));
    return b;
}

QLabel *tag(const QString &text, QWidget *parent) {
    const auto &c = AppTheme::colors();
    Kit::BadgeLook look;
    look.background = c.primaryContainer;
    look.radius = 4;
    look.padX = 6;
    return Kit::badge(text, c.onPrimaryContainer, Kit::pt(7.5), 600, look, parent);
}
} // namespace

// --- dialog ---

_SearchableDropdownDialog::_SearchableDropdownDialog(QWidget *host, QString hint, QStringList labels, QStringList badges,
                                                     DropdownTextKeys keys)
    : ModalOverlay(host), m_hint(std::move(hint)), m_labels(std::move(labels)), m_badges(std::move(badges)), m_keys(std::move(keys)) {
    const auto &c = AppTheme::colors();
    setObjectName(QStringLiteral("searchableDropdownDialog"));
    m_card = new QWidget;
    m_card->setObjectName(QStringLiteral("dropdownCard"));
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("#dropdownCard { background: %1; border-radius: 16px; border: 1px solid %2; }")
                              .arg(css(c.surfaceContainerHigh), css(withOpacity(c.outlineVariant, 0.5))));
    auto *col = new QVBoxLayout(m_card);
    col->setContentsMargins(0, 14, 0, 10);
    col->setSpacing(8);

    m_search = new QLineEdit(m_card);
    m_search->setObjectName(QStringLiteral("dropdownSearch"));
    m_search->setPlaceholderText(m_hint);
    m_search->addAction(MaterialIcons::icon(QStringLiteral("search"), c.onSurfaceVariant, 18), QLineEdit::LeadingPosition);
    m_search->setMinimumHeight(38);
    m_search->setStyleSheet(QStringLiteral("QLineEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 10px; padding: 0 8px; }"
                                           "QLineEdit:focus { border-color: %4; }")
                                .arg(css(c.surfaceContainerHighest), css(c.onSurface), css(withOpacity(c.outline, 0.5)), css(c.primary)));
    m_clear = m_search->addAction(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 16), QLineEdit::TrailingPosition);
    m_clear->setObjectName(QStringLiteral("dropdownSearchClear"));
    m_clear->setToolTip(tr_("btn_clear"));
    connect(m_clear, &QAction::triggered, this, [this] { m_search->clear(); });
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    auto *searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(14, 0, 14, 0);
    searchRow->addWidget(m_search);
    col->addLayout(searchRow);

    m_count = Kit::label(QString(), c.onSurfaceVariant, Kit::pt(8), 400, m_card);
    m_count->setObjectName(QStringLiteral("dropdownCount"));
    m_count->setContentsMargins(18, 0, 18, 0);
    col->addWidget(m_count);
    col->addWidget(Kit::divider(m_card));

    m_scroll = PanelParts::scrollColumn(QStringLiteral("dropdownRows"), &m_rows, QMargins(6, 0, 6, 0));
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    col->addWidget(m_scroll, 1);

    m_empty = Kit::label(AppStrings::of(m_keys.notFound), QColor(0x9E, 0x9E, 0x9E), Kit::pt(9), 400, m_card);
    m_empty->setObjectName(QStringLiteral("dropdownNotFound"));
    m_empty->setAlignment(Qt::AlignCenter);
    m_empty->setContentsMargins(0, 24, 0, 24);
    col->addWidget(m_empty);

    setPanel(m_card);
    rebuild();
    open();
    m_search->setFocus();
}

QList<int> _SearchableDropdownDialog::matching(const QStringList &labels, const QString &query) {
    const QString q = query.toLower();
    QList<int> out;
    for (int i = 0; i < labels.size(); ++i)
        if (labels[i].toLower().contains(q)) out << i;
    return out;
}

QString _SearchableDropdownDialog::countText() const {
    return QString::number(m_listed.size()) + QLatin1Char(' ') + AppStrings::of(m_keys.of) + QLatin1Char(' ') +
           QString::number(m_labels.size()) + QLatin1Char(' ') + AppStrings::of(m_keys.items);
}

QString _SearchableDropdownDialog::emptyText() const { return m_listed.isEmpty() ? AppStrings::of(m_keys.notFound) : QString(); }

void _SearchableDropdownDialog::choose(int row) {
    if (row < 0 || row >= m_listed.size()) return;
    const int index = m_listed[row];
    // The field hears the choice before the layer goes.
    Q_EMIT chosen(index);
    close();
}

void _SearchableDropdownDialog::rebuild() {
    const auto &c = AppTheme::colors();
    m_listed = matching(m_labels, m_query);
    m_clear->setVisible(!m_query.isEmpty());
    m_count->setText(countText());
    m_empty->setText(AppStrings::of(m_keys.notFound));
    Kit::clearLayout(m_rows);
    for (int row = 0; row < m_listed.size(); ++row) {
        const int index = m_listed[row];
        auto *b = new QPushButton;
        b->setObjectName(QStringLiteral("dropdownRow"));
        b->setCursor(Qt::PointingHandCursor);
        b->setFixedHeight(kRowHeight);
        b->setFlat(true);
        b->setStyleSheet(QStringLiteral("QPushButton#dropdownRow { border: none; border-radius: 8px; text-align: left; background: transparent; }"
                                        "QPushButton#dropdownRow:hover { background: %1; }")
                             .arg(css(withOpacity(c.primary, 0.08))));
        auto *line = new QHBoxLayout(b);
        line->setContentsMargins(12, 0, 12, 0);
        line->setSpacing(8);
        auto *text = Kit::styled(new ElidedLabel(m_labels[index], b), c.onSurface, Kit::pt(9.5), 400);
        text->setObjectName(QStringLiteral("dropdownRowLabel"));
        text->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(text, 1);
        if (index < m_badges.size() && !m_badges[index].isEmpty()) {
            QLabel *t = tag(m_badges[index], b);
            t->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(t, 0, Qt::AlignVCenter);
        }
        connect(b, &QPushButton::clicked, this, [this, row] { choose(row); });
        m_rows->addWidget(b);
    }
    m_rows->addStretch();
    m_scroll->setVisible(!m_listed.isEmpty());
    m_empty->setVisible(m_listed.isEmpty());
    relayout();
}

QRect _SearchableDropdownDialog::panelGeometry(const QRect &area) const {
    const int width = qMax(0, qMin(kDialogWidth, area.width() - 2 * kSideMargin));
    const int room = qMax(0, qMin(kDialogHeight, area.height() - 2 * kTopMargin));
    // Sized to the list, up to the room there is; the rest scrolls.
    const int chrome = 14 + 38 + 8 + m_count->sizeHint().height() + 8 + 1 + 8 + 10;
    const int body = m_listed.isEmpty() ? m_empty->sizeHint().height() : int(m_listed.size()) * kRowHeight;
    const int height = qMin(room, chrome + body);
    return QRect(area.left() + (area.width() - width) / 2, area.top() + (area.height() - height) / 2, width, height);
}

void _SearchableDropdownDialog::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 128));
}

// --- field ---

_SearchableDropdown::_SearchableDropdown(QString hint, QString icon, DropdownTextKeys keys, QWidget *parent)
    : QWidget(parent), m_hint(std::move(hint)), m_iconName(std::move(icon)), m_keys(std::move(keys)) {
    setObjectName(QStringLiteral("searchableDropdown"));
    setFixedHeight(kFieldHeight);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 6, 0);
    row->setSpacing(8);
    m_icon = Kit::iconLabel(m_iconName, AppTheme::colors().onSurfaceVariant, 16, this);
    row->addWidget(m_icon);
    auto *text = new ElidedLabel(QString(), this);
    text->setObjectName(QStringLiteral("dropdownText"));
    m_text = text;
    row->addWidget(m_text, 1);
    m_badge = tag(QString(), this);
    m_badge->setObjectName(QStringLiteral("dropdownBadge"));
    row->addWidget(m_badge, 0, Qt::AlignVCenter);
    m_clear = smallIconButton(QStringLiteral("close"), AppTheme::colors().onSurfaceVariant, 14, this);
    m_clear->setObjectName(QStringLiteral("dropdownClear"));
    connect(m_clear, &QToolButton::clicked, this, [this] {
        if (m_onClear) m_onClear();
    });
    row->addWidget(m_clear);
    m_chevron = Kit::iconLabel(QStringLiteral("keyboard_arrow_down"), AppTheme::colors().onSurfaceVariant, 18, this);
    row->addWidget(m_chevron);
    refresh();
}

QString _SearchableDropdown::placeholderOf(const QString &hint) {
    QString out = hint;
    out.remove(QStringLiteral("Cari "));
    out.remove(QStringLiteral("..."));
    return out;
}

void _SearchableDropdown::setSelected(const std::optional<QString> &label, const std::optional<QString> &badge) {
    m_selected = label;
    m_badgeText = badge;
    refresh();
}

void _SearchableDropdown::setChoices(QStringList labels, QStringList badges, std::function<void(int)> onSelected) {
    m_labels = std::move(labels);
    m_badges = std::move(badges);
    m_onSelected = std::move(onSelected);
}

void _SearchableDropdown::setOnClear(std::function<void()> onClear) {
    m_onClear = std::move(onClear);
    refresh();
}

QString _SearchableDropdown::shownText() const { return m_selected ? *m_selected : placeholderOf(m_hint); }

_SearchableDropdownDialog *_SearchableDropdown::openDialog() {
    if (m_dialog) return m_dialog;
    m_dialog = new _SearchableDropdownDialog(this, m_hint, m_labels, m_badges, m_keys);
    // The choices as they were at the opening: a redraw of the screen meanwhile changes nothing.
    connect(m_dialog, &_SearchableDropdownDialog::chosen, this, [onSelected = m_onSelected](int index) {
        if (onSelected) onSelected(index);
    });
    return m_dialog;
}

void _SearchableDropdown::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openDialog();
    QWidget::mouseReleaseEvent(event);
}

void _SearchableDropdown::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Down) {
        openDialog();
        return;
    }
    QWidget::keyPressEvent(event);
}

void _SearchableDropdown::paintEvent(QPaintEvent *) {
    const auto &c = AppTheme::colors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(m_selected ? withOpacity(c.primary, 0.4) : withOpacity(c.outline, 0.6), 1));
    p.setBrush(c.surfaceContainerLow);
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
}

void _SearchableDropdown::changeEvent(QEvent *event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::LanguageChange) refresh();
}

void _SearchableDropdown::refresh() {
    const auto &c = AppTheme::colors();
    const bool chosen = m_selected.has_value();
    Kit::setIcon(m_icon, m_iconName, chosen ? c.primary : c.onSurfaceVariant, 16);
    auto *text = static_cast<ElidedLabel *>(m_text);
    text->setFullText(shownText());
    Kit::applyStyle(text, chosen ? c.onSurface : c.onSurfaceVariant, Kit::pt(9.5), chosen ? 500 : 400);
    m_badge->setText(m_badgeText.value_or(QString()));
    m_badge->setVisible(m_badgeText.has_value() && !m_badgeText->isEmpty());
    const bool clearable = chosen && m_onClear;
    m_clear->setVisible(clearable);
    m_chevron->setVisible(!clearable);
    update();
}
