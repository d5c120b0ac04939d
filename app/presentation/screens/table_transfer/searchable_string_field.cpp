#include "presentation/screens/table_transfer/searchable_string_field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

namespace {

QColor stringPickMuted(const QPalette &p) { return p.color(QPalette::PlaceholderText); }
QString stringPickTint(const QColor &c, qreal opacity) { return AppTheme::css(AppTheme::withOpacity(c, opacity)); }

} // namespace

namespace stringpick {

QStringList filter(const QStringList &items, const QString &query) {
    const QString q = query.toLower().trimmed();
    if (q.isEmpty()) return items;
    QStringList out;
    for (const QString &item : items)
        if (item.toLower().contains(q)) out << item;
    return out;
}

QString noMatchText(const QString &query) { return QStringLiteral("Tidak ada yang cocok \"") + query.trimmed() + QLatin1Char('"'); }

} // namespace stringpick

StringSearchDialog::StringSearchDialog(QStringList items, std::optional<QString> selected, QString title, QPalette colors,
                                       QWidget *window, ClosedCallback onClosed)
    : SearchListOverlay(window), m_items(std::move(items)), m_selected(std::move(selected)), m_colors(std::move(colors)),
      m_onClosed(std::move(onClosed)) {
    setObjectName(QStringLiteral("stringSearchDialog"));
    const Parts parts = buildPanel(m_colors, QStringLiteral("stringPick"), QStringLiteral("storage"), title,
                                   QString::number(m_items.size()), QStringLiteral("Cari database / schema…"));
    m_count = parts.count;
    m_count->setObjectName(QStringLiteral("stringPickCount"));
    m_search = parts.search;
    m_listLayout = parts.list;
    m_empty = parts.empty;
    m_empty->setTextFormat(Qt::PlainText); // the query is shown as typed
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    rebuild();
    startOverlay(m_search);
}

QString StringSearchDialog::emptyText() const { return m_listed.isEmpty() ? stringpick::noMatchText(m_query) : QString(); }

void StringSearchDialog::rebuild() {
    m_listed = stringpick::filter(m_items, m_query);
    m_marked = -1;
    Kit::clearLayout(m_listLayout, Kit::ClearMode::Now);
    const QColor primary = m_colors.color(QPalette::Highlight);
    const QColor text = m_colors.color(QPalette::WindowText);
    const QColor muted = stringPickMuted(m_colors);
    for (int i = 0; i < m_listed.size(); ++i) {
        if (i > 0) {
            QColor rule = muted;
            rule.setAlphaF(0.15);
            m_listLayout->addWidget(Kit::divider(m_listHost, rule));
        }
        const bool marked = m_selected && *m_selected == m_listed[i];
        if (marked) m_marked = i;
        auto *row = new SearchListRow([this, i] { choose(i); }, m_listHost);
        row->setObjectName(QStringLiteral("stringPickRow"));
        if (marked) row->setStyleSheet(QStringLiteral("#stringPickRow { background: %1; }").arg(stringPickTint(primary, 0.08)));
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(16, 10, 16, 10);
        r->setSpacing(10);
        r->addWidget(Kit::iconLabel(QStringLiteral("storage"), marked ? primary : muted, 16, row));
        auto *name = Kit::styled(new ElidedLabel(m_listed[i], row), marked ? primary : text, Kit::pt(12.5),
                                 marked ? QFont::Bold : QFont::Normal);
        r->addWidget(name, 1);
        if (marked) r->addWidget(Kit::iconLabel(QStringLiteral("check"), primary, 18, row));
        m_listLayout->addWidget(row);
    }
    m_listLayout->addStretch(1);
    const bool none = m_listed.isEmpty();
    m_scroll->setVisible(!none);
    m_empty->setVisible(none);
    m_empty->setText(emptyText());
    place();
}

void StringSearchDialog::keyPressEvent(QKeyEvent *event) {
    // Enter picks nothing: a row is chosen only by a tap.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) return;
    SearchListOverlay::keyPressEvent(event);
}

void StringSearchDialog::choose(int row) {
    if (row < 0 || row >= m_listed.size()) return;
    finishWith(m_listed[row]);
}

void StringSearchDialog::dismiss() { finishWith(std::nullopt); }

void StringSearchDialog::finishWith(const std::optional<QString> &result) {
    if (!endOverlay()) return;
    auto callback = std::move(m_onClosed);
    if (callback) callback(result);
}

SearchableStringField::SearchableStringField(QString title, ChangeCallback onChanged, QWidget *parent)
    : QFrame(parent), m_title(std::move(title)), m_onChanged(std::move(onChanged)) {
    setObjectName(QStringLiteral("stringPickField"));
    setFixedHeight(38);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    row->addWidget(Kit::iconLabel(QStringLiteral("search"), stringPickMuted(palette()), 14, this));
    row->addWidget(Kit::iconLabel(QStringLiteral("arrow_drop_down"), stringPickMuted(palette()), 18, this));
    refresh();
}

void SearchableStringField::setState(std::optional<QString> value, QStringList items, QString hint, bool enabled) {
    m_value = std::move(value);
    m_items = std::move(items);
    m_hint = std::move(hint);
    m_enabled = enabled;
    refresh();
}

void SearchableStringField::refresh() {
    const QPalette pal = window()->palette();
    const QColor primary = pal.color(QPalette::Highlight);
    const QString frameStyle = QStringLiteral("#stringPickField { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                   .arg(stringPickTint(primary, m_enabled ? 0.06 : 0.02), stringPickTint(primary, m_enabled ? 0.2 : 0.1));
    if (styleSheet() != frameStyle) setStyleSheet(frameStyle);
    QColor color = m_value ? pal.color(QPalette::WindowText) : stringPickMuted(pal);
    if (!m_enabled) color.setAlphaF(0.6);
    const QString textStyle = QStringLiteral("color: %1; background: transparent;").arg(AppTheme::css(color));
    if (m_text->styleSheet() != textStyle) m_text->setStyleSheet(textStyle);
    const QString full = shownText();
    m_text->setText(m_text->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, m_text->width())));
    m_text->setToolTip(full);
    setCursor(m_enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

StringSearchDialog *SearchableStringField::open() {
    if (!m_enabled) return nullptr;
    if (m_dialog) return m_dialog;
    QPointer<SearchableStringField> self(this);
    m_dialog = new StringSearchDialog(m_items, m_value, m_title, window()->palette(), window(),
                                      [self](const std::optional<QString> &chosen) {
                                          if (!self) return;
                                          self->m_dialog = nullptr;
                                          if (chosen && self->m_onChanged) self->m_onChanged(*chosen);
                                      });
    return m_dialog;
}

void SearchableStringField::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
    QFrame::mouseReleaseEvent(event);
}

void SearchableStringField::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    refresh();
}
