#include "presentation/widgets/searchable_connection_picker.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/label.h"
#include "presentation/widgets/kit/layout_clear.h"

#include "core/theme/material_icons.h"

#include <QEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
QString rgba(QColor c, double alpha) {
    c.setAlphaF(alpha);
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

QColor primaryOf(const QPalette &p) { return p.color(QPalette::Highlight); }
QColor textOf(const QPalette &p) { return p.color(QPalette::WindowText); }
QColor mutedOf(const QPalette &p) { return p.color(QPalette::PlaceholderText); }

} // namespace

namespace connpicker {

QString label(const ConnectionProfile &p, bool showEngine) {
    QString s = p.alias.isEmpty() ? p.host : p.alias;
    if (showEngine) s += QStringLiteral(" (") + p.engine + QLatin1Char(')');
    return s;
}

QString engineIcon(const QString &engine) {
    const QString e = engine.toLower();
    if (e == QLatin1String("postgres") || e == QLatin1String("postgresql")) return QStringLiteral("dns");
    if (e == QLatin1String("mongodb") || e == QLatin1String("mongo")) return QStringLiteral("eco");
    if (e == QLatin1String("sqlite")) return QStringLiteral("inbox");
    return QStringLiteral("storage"); // MySQL, MariaDB and every other engine
}

QColor engineColor(const QString &engine, const QColor &primary) {
    const QString e = engine.toLower();
    if (e == QLatin1String("mysql") || e == QLatin1String("mariadb")) return QColor(0x00, 0x75, 0x8F);
    if (e == QLatin1String("postgres") || e == QLatin1String("postgresql")) return QColor(0x33, 0x67, 0x91);
    if (e == QLatin1String("mongodb") || e == QLatin1String("mongo")) return QColor(0x13, 0xAA, 0x52);
    if (e == QLatin1String("sqlite")) return QColor(0x00, 0x3B, 0x57);
    return primary;
}

QList<ConnectionProfile> filter(const QList<ConnectionProfile> &profiles, const QString &query) {
    const QString q = query.toLower().trimmed();
    if (q.isEmpty()) return profiles;
    QList<ConnectionProfile> out;
    for (const auto &p : profiles) {
        const QString hay =
            (p.alias + QLatin1Char(' ') + p.host + QLatin1Char(' ') + p.engine + QLatin1Char(' ') + p.username).toLower();
        if (hay.contains(q)) out << p;
    }
    return out;
}

} // namespace connpicker

// ---- dialog ----

ConnSearchDialog::ConnSearchDialog(QList<ConnectionProfile> profiles, std::optional<ConnectionProfile> selected, bool showEngine,
                                   QPalette colors, QWidget *window, ClosedCallback onClosed)
    : SearchListOverlay(window), m_profiles(std::move(profiles)), m_selected(std::move(selected)), m_showEngine(showEngine),
      m_colors(std::move(colors)), m_onClosed(std::move(onClosed)) {
    const Parts parts = buildPanel(m_colors, QStringLiteral("connPicker"), QStringLiteral("link"), QStringLiteral("Pilih Koneksi"),
                                   QString::number(m_profiles.size()) + QStringLiteral(" koneksi"),
                                   QStringLiteral("Cari nama, host, engine..."));
    m_count = parts.count;
    m_search = parts.search;
    m_listLayout = parts.list;
    m_empty = parts.empty;
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_query = text;
        rebuild();
    });
    rebuild();
    startOverlay(m_search);
}

QString ConnSearchDialog::emptyText() const {
    if (!m_listed.isEmpty()) return QString();
    return QStringLiteral("Tidak ada koneksi cocok \"") + m_query.trimmed() + QLatin1Char('"');
}

void ConnSearchDialog::rebuild() {
    m_listed = connpicker::filter(m_profiles, m_query);
    Kit::clearLayout(m_listLayout, Kit::ClearMode::Now);
    const QColor primary = primaryOf(m_colors);
    const QColor text = textOf(m_colors);
    for (int i = 0; i < m_listed.size(); ++i) {
        const ConnectionProfile &p = m_listed[i];
        if (i > 0) {
            QColor rule = mutedOf(m_colors);
            rule.setAlphaF(0.15);
            m_listLayout->addWidget(Kit::divider(m_listHost, rule));
        }
        const bool isSelected = m_selected && m_selected->id == p.id;
        auto *row = new SearchListRow([this, i] { choose(i); }, m_listHost);
        row->setObjectName(QStringLiteral("connPickerRow"));
        row->setStyleSheet(isSelected ? QStringLiteral("#connPickerRow { background: %1; }").arg(rgba(primary, 0.08))
                                      : QString());
        auto *r = new QHBoxLayout(row);
        r->setContentsMargins(16, 8, 16, 8);
        r->setSpacing(10);

        const QColor engineCol = connpicker::engineColor(p.engine, primary);
        auto *icon = Kit::iconLabel(connpicker::engineIcon(p.engine), engineCol, 16, row);
        icon->setFixedSize(30, 30);
        icon->setStyleSheet(
            QStringLiteral("color: %1; background: %2; border-radius: 8px;").arg(engineCol.name(), rgba(engineCol, 0.12)));
        r->addWidget(icon);

        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *name = new ElidedLabel(connpicker::label(p, m_showEngine), row);
        name->setFont(Kit::font(QFont(), Kit::pt(13), isSelected ? QFont::Bold : QFont::DemiBold));
        name->setStyleSheet(QStringLiteral("color: %1;").arg((isSelected ? primary : text).name()));
        texts->addWidget(name);
        if (!p.host.isEmpty()) {
            auto *sub = new ElidedLabel(p.username.isEmpty() ? p.host : p.username + QLatin1Char('@') + p.host, row);
            sub->setFont(Kit::font(QFontDatabase::systemFont(QFontDatabase::FixedFont), Kit::pt(10), QFont::Normal));
            sub->setStyleSheet(QStringLiteral("color: %1;").arg(mutedOf(m_colors).name()));
            texts->addWidget(sub);
        }
        r->addLayout(texts, 1);
        if (isSelected) r->addWidget(Kit::iconLabel(QStringLiteral("check"), primary, 18, row), 0, Qt::AlignVCenter);
        if (!m_showEngine) {
            auto *tag = new QLabel(p.engine.toUpper(), row);
            tag->setFont(Kit::font(QFontDatabase::systemFont(QFontDatabase::FixedFont), Kit::pt(9), QFont::Bold));
            tag->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 4px; padding: 2px 6px;")
                                   .arg(engineCol.name(), rgba(engineCol, 0.12)));
            r->addWidget(tag, 0, Qt::AlignVCenter);
        }
        m_listLayout->addWidget(row);
    }
    m_listLayout->addStretch(1);

    const bool none = m_listed.isEmpty();
    m_scroll->setVisible(!none);
    m_empty->setVisible(none);
    if (none) {
        m_empty->setText(QStringLiteral("<div style='font-family:\"%1\"; font-size:32px'>%2</div><div>%3</div>")
                             .arg(MaterialIcons::font(32).family(), MaterialIcons::glyph(QStringLiteral("search_off")),
                                  emptyText().toHtmlEscaped()));
    }
    place();
}

void ConnSearchDialog::choose(int row) {
    if (row < 0 || row >= m_listed.size()) return;
    finishWith(m_listed[row]);
}

void ConnSearchDialog::dismiss() { finishWith(std::nullopt); }

void ConnSearchDialog::finishWith(const std::optional<ConnectionProfile> &result) {
    if (!endOverlay()) return;
    auto callback = std::move(m_onClosed);
    if (callback) callback(result);
}

// ---- field ----

SearchableConnDropdown::SearchableConnDropdown(QList<ConnectionProfile> profiles, std::optional<ConnectionProfile> selected,
                                               ChangeCallback onChanged, QString hint, bool showEngine, qreal labelFontSize,
                                               QWidget *parent)
    : QFrame(parent), m_profiles(std::move(profiles)), m_selected(std::move(selected)), m_onChanged(std::move(onChanged)),
      m_hint(std::move(hint)), m_showEngine(showEngine), m_fontSize(labelFontSize) {
    setObjectName(QStringLiteral("connPickerField"));
    setFixedHeight(38);
    setFocusPolicy(Qt::StrongFocus);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 0, 8, 0);
    row->setSpacing(4);
    m_text = new QLabel(this);
    m_text->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(m_text, 1);
    m_searchIcon = Kit::iconLabel(QStringLiteral("search"), mutedOf(palette()), 14, this);
    row->addWidget(m_searchIcon);
    m_arrow = Kit::iconLabel(QStringLiteral("arrow_drop_down"), mutedOf(palette()), 18, this);
    row->addWidget(m_arrow);
    refresh();
}

void SearchableConnDropdown::setProfiles(QList<ConnectionProfile> profiles) {
    m_profiles = std::move(profiles);
    refresh();
}

void SearchableConnDropdown::setSelected(std::optional<ConnectionProfile> selected) {
    m_selected = std::move(selected);
    refresh();
}

QString SearchableConnDropdown::shownText() const { return m_selected ? connpicker::label(*m_selected, m_showEngine) : m_hint; }

void SearchableConnDropdown::refresh() {
    const QPalette pal = window()->palette(); // not palette(): the style sheet below tints it
    // Only real changes: a new style sheet sends a palette change that lands here again.
    const QString frameStyle = QStringLiteral("#connPickerField { background: %1; border: 1px solid %2; border-radius: 8px; }")
                                   .arg(rgba(primaryOf(pal), 0.06), rgba(primaryOf(pal), 0.2));
    if (styleSheet() != frameStyle) setStyleSheet(frameStyle);
    QFont f = m_text->font();
    f.setPointSizeF(m_fontSize);
    m_text->setFont(f);
    const QString textStyle =
        QStringLiteral("color: %1; background: transparent;").arg((m_selected ? textOf(pal) : mutedOf(pal)).name());
    if (m_text->styleSheet() != textStyle) m_text->setStyleSheet(textStyle);
    const QString full = shownText();
    m_text->setText(m_text->fontMetrics().elidedText(full, Qt::ElideRight, std::max(0, m_text->width())));
    m_text->setToolTip(full);
    setCursor(m_profiles.isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

ConnSearchDialog *SearchableConnDropdown::openPicker() {
    if (m_profiles.isEmpty()) return nullptr;
    if (m_dialog) return m_dialog;
    QPointer<SearchableConnDropdown> self(this);
    // The window's colours: this field's own palette is tinted by its style sheet.
    m_dialog = new ConnSearchDialog(m_profiles, m_selected, m_showEngine, window()->palette(), window(),
                                    [self](const std::optional<ConnectionProfile> &chosen) {
                                        if (!self) return;
                                        self->m_dialog = nullptr;
                                        // Also when it is the profile already selected.
                                        if (chosen && self->m_onChanged) self->m_onChanged(*chosen);
                                    });
    return m_dialog;
}

void SearchableConnDropdown::mouseReleaseEvent(QMouseEvent *event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) openPicker();
    QFrame::mouseReleaseEvent(event);
}

void SearchableConnDropdown::keyPressEvent(QKeyEvent *event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        openPicker();
        return;
    }
    QFrame::keyPressEvent(event);
}

void SearchableConnDropdown::resizeEvent(QResizeEvent *event) {
    QFrame::resizeEvent(event);
    refresh();
}

void SearchableConnDropdown::changeEvent(QEvent *event) {
    QFrame::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}
