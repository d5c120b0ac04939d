#include "presentation/screens/shell/command_palette_dialog.h"

#include <QEasingCurve>
#include <QCursor>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store.h"
#include "presentation/widgets/kit/divider.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/finder_frame.h"
#include "presentation/widgets/kit/label.h"

namespace CommandPalette {

const QHash<QString, PaletteMeta> &metadata() {
    static const QHash<QString, PaletteMeta> table = [] {
        struct Row {
            const char *key, *desc, *cat;
            QRgb color;
        };
        static const Row rows[] = {
            {"nav_home", "Dashboard & active sessions", "Core", 0x6366F1},
            {"nav_db_client", "MySQL · PostgreSQL · MongoDB", "Core", 0x3B82F6},
            {"nav_ssh", "SSH terminal & quick access", "Core", 0x10B981},
            {"nav_rest_client", "HTTP request tester & API collections", "Core", 0xF59E0B},
            {"nav_sftp", "Browse & transfer files over SSH", "Core", 0x10B981},
            {"nav_schema_diff", "Compare table schemas & columns", "Database", 0x8B5CF6},
            {"nav_data_diff", "Compare row data between databases", "Database", 0x0EA5E9},
            {"nav_projects", "Project & task manager", "Productivity", 0x6366F1},
            {"nav_notes", "Quick markdown reference notes", "Productivity", 0xD97706},
            {"nav_snippets", "SQL & code snippet library", "Productivity", 0x7C3AED},
            {"nav_encoder", "Base64 · URL · HTML encoder", "Tools", 0xEC4899},
            {"nav_regex", "Regex pattern tester", "Tools", 0x14B8A6},
            {"nav_hash", "MD5 · SHA hash generator", "Tools", 0xF97316},
            {"nav_json", "JSON & CSV formatter / viewer", "Tools", 0x22C55E},
            {"nav_html", "HTML preview & live editor", "Tools", 0xEF4444},
            {"nav_network", "Ping · DNS · Port scanner", "Tools", 0x3B82F6},
            {"nav_code_runner", "Run SQL & scripts locally", "Tools", 0x8B5CF6},
            {"nav_websocket", "Real-time WebSocket tester", "Tools", 0x14B8A6},
            {"nav_db_backup", "Export & restore database backups", "Database", 0x6366F1},
            {"nav_remote_desktop", "VNC remote control · SSH Tunnel", "Tools", 0x6366F1},
            {"nav_games", "Mini games & break time", "Productivity", 0xEF4444},
            {"nav_learning", "SQL tutorials & cheat sheets", "Learn", 0xF59E0B},
            {"nav_about", "App info & keyboard shortcuts", "App", 0x94A3B8},
            {"nav_settings", "Theme · language · preferences", "App", 0x64748B},
            {"nav_ai_assistant", "AI coding assistant · Gemini · Claude", "AI", 0x8B5CF6},
            {"nav_quick_commands", "SSH quick command launcher", "DevOps", 0xF59E0B},
            {"nav_code_editor", "IDE · Remote SFTP · Local · Laravel", "DevOps", 0x6366F1},
            {"nav_log_viewer", "Live server log streaming viewer", "DevOps", 0x10B981},
            {"nav_image_tools", "Resize · Remove BG · Favicon generator", "Tools", 0x8B5CF6},
            {"nav_color_picker", "Color picker & palette generator", "Tools", 0xEC4899},
            {"nav_csv_viewer", "CSV file viewer & editor", "Tools", 0x22C55E},
            {"nav_graphql", "GraphQL query client", "Tools", 0xE535AB},
            {"nav_markdown", "Markdown editor & live preview", "Tools", 0x6366F1},
            {"nav_cron_builder", "Visual cron expression builder", "Tools", 0x0D9488},
            {"nav_quick_utils", "Developer quick tools collection", "Tools", 0x7C3AED},
            {"nav_migration_gen", "Generate Laravel migration files", "Database", 0x8B5CF6},
            {"nav_erd_viewer", "Visual Entity Relationship Diagram", "Database", 0x6366F1},
            {"nav_db_monitor", "Live database performance monitor", "Database", 0x10B981},
            {"nav_docker_manager", "Dockerfile generator · Container monitor · Images", "DevOps", 0x2496ED},
            {"nav_messenger_hub", "Telegram · Slack · Discord notifier", "DevOps", 0x8B5CF6},
            {"nav_browser", "Built-in web browser", "Tools", 0x3B82F6},
            {"nav_cloud_domain", "Cloud DNS & domain manager", "DevOps", 0x0EA5E9},
            {"nav_firebase_manager", "Firebase Firestore & auth manager", "Database", 0xF59E0B},
            {"nav_pomodoro", "Pomodoro timer for focused work", "Productivity", 0xEF4444},
            {"nav_local_terminal", "Local shell terminal & saved layouts", "Core", 0x10B981},
            {"nav_vibe_session", "AI vibe coding sessions", "AI", 0x8B5CF6},
            {"nav_email", "Email accounts & inbox", "Productivity", 0xEC4899},
            {"nav_mac_cleaner", "Free disk space & clean junk", "Tools", 0x14B8A6},
            {"nav_system_monitor", "CPU · GPU · RAM · fan control", "Tools", 0x22C55E},
            {"nav_redis", "Redis key-value client", "Database", 0xEF4444},
            {"nav_load_test", "HTTP load & stress tester", "Tools", 0xF97316},
            {"nav_streaming", "Kafka · MQTT · NATS · RabbitMQ · Redis Streams", "Database", 0x7C3AED},
            {"nav_webhook", "Capture & inspect incoming webhooks", "Tools", 0x0EA5E9},
            {"nav_focus", "Block distracting sites & focus", "Productivity", 0x10B981},
            {"nav_diagram", "Diagram & flowchart editor (draw.io)", "Tools", 0x6366F1},
            {"nav_deploy_center", "1-tap deploy · preflight · AI diff · rollback", "DevOps", 0xF97316},
            {"nav_git_client", "Commit graph · staging · branches", "DevOps", 0x179287},
        };
        QHash<QString, PaletteMeta> t;
        for (const Row &r : rows)
            t.insert(QString::fromUtf8(r.key), {QString::fromUtf8(r.desc), QColor(r.color), QString::fromUtf8(r.cat)});
        return t;
    }();
    return table;
}

QString normalizedQuery(const QString &fieldText) { return fieldText.trimmed().toLower(); }

namespace {
bool isAsciiWord(QChar c) {
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}
} // namespace

QString searchWords(const QString &navKey) {
    // In both languages: a user may type an English word with the Indonesian interface on.
    const QString key = QStringLiteral("palkw_") + navKey.mid(4);
    if (!navKey.startsWith(QLatin1String("nav_")) || !AppStrings::contains(key, QStringLiteral("en"))) return {};
    return (AppStrings::of(key, QStringLiteral("id")) + u' ' + AppStrings::of(key, QStringLiteral("en"))).toLower();
}

bool matchesAtWordStart(const QString &text, const QString &query) {
    if (query.isEmpty()) return false;
    for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + 1)) {
        const bool before = at > 0 && isAsciiWord(text[at - 1]);
        if (before != isAsciiWord(text[at])) return true;
    }
    return false;
}

int scoreItem(const QString &query, const QString &label, const QString &desc, const QString &cat, const QString &words) {
    if (query.isEmpty()) return 1;
    if (label == query) return 1000;
    if (label.startsWith(query)) return 800;
    if (matchesAtWordStart(label, query)) return 600;
    if (label.contains(query)) return 400;
    // A tool's own search words name it more surely than another tool's description.
    if (matchesAtWordStart(words, query)) return 170;
    if (desc.startsWith(query)) return 160;
    if (matchesAtWordStart(desc, query)) return 120;
    if (desc.contains(query)) return 90;
    if (cat.contains(query)) return 40;
    return 0;
}

QList<PaletteItem> filteredItems(const QList<NavItem> &items, int currentIndex, const QHash<int, int> &usageCounts,
                                 const QString &query) {
    QList<PaletteItem> rows;
    rows.reserve(items.size());
    const auto &meta = metadata();
    for (int i = 0; i < items.size(); ++i) {
        const NavItem &e = items[i];
        const auto m = meta.constFind(e.key);
        PaletteItem row;
        row.index = i;
        row.label = e.label;
        row.desc = m != meta.cend() ? m->desc : QString();
        row.cat = m != meta.cend() ? m->cat : kOtherCategory;
        row.color = m != meta.cend() ? m->color : kDefaultColor;
        row.icon = e.icon.isEmpty() ? QStringLiteral("circle") : e.icon;
        row.isActive = i == currentIndex;
        rows << row;
    }
    if (!query.isEmpty()) {
        std::vector<std::pair<int, PaletteItem>> scored;
        for (const PaletteItem &r : rows) {
            const int s = scoreItem(query, r.label.toLower(), r.desc.toLower(), r.cat.toLower(), searchWords(items[r.index].key));
            if (s > 0) scored.push_back({s, r});
        }
        std::sort(scored.begin(), scored.end(), [&](const auto &a, const auto &b) {
            if (a.first != b.first) return a.first > b.first;
            const int ua = usageCounts.value(a.second.index), ub = usageCounts.value(b.second.index);
            if (ua != ub) return ua > ub;
            return a.second.index < b.second.index;
        });
        QList<PaletteItem> out;
        for (auto &s : scored) out << s.second;
        return out;
    }
    QList<PaletteItem> frequent;
    for (const PaletteItem &r : rows)
        if (usageCounts.value(r.index) > 0) frequent << r;
    if (frequent.isEmpty()) return rows;
    std::stable_sort(frequent.begin(), frequent.end(), [&](const PaletteItem &a, const PaletteItem &b) {
        return usageCounts.value(a.index) > usageCounts.value(b.index);
    });
    frequent = frequent.mid(0, 6);
    QSet<int> top;
    QList<PaletteItem> out;
    for (PaletteItem r : frequent) {
        top.insert(r.index);
        r.cat = kFrequentCategory;
        out << r;
    }
    for (const PaletteItem &r : rows)
        if (!top.contains(r.index)) out << r;
    return out;
}

std::vector<PaletteSessionRow> sessionRows(const PaletteSessions &sessions, const QString &query) {
    std::vector<PaletteSessionRow> out;
    auto has = [&](const QString &text) { return text.toLower().contains(query); };
    for (const ConnectionProfile &p : sessions.db) {
        const QString db = p.dbName.value_or(QString());
        if (!query.isEmpty() && !has(p.alias) && !has(db) && !has(p.engine)) continue;
        PaletteSessionRow row;
        row.profileId = p.id;
        row.title = p.alias;
        row.subtitle = p.engine + QStringLiteral(" · ") + p.address();
        row.status = db.isEmpty() ? QStringLiteral("default") : db;
        const QString engine = p.engine.toLower();
        if (engine == QLatin1String("postgresql")) {
            row.color = QColor(0x3B82F6);
            row.icon = QStringLiteral("storage");
        } else if (engine == QLatin1String("mongodb")) {
            row.color = QColor(0x22C55E);
            row.icon = QStringLiteral("data_object");
        } else {
            row.color = QColor(0x0EA5E9);
            row.icon = QStringLiteral("table_rows");
        }
        out.push_back(row);
    }
    for (const PaletteSshSession &s : sessions.ssh) {
        const ConnectionProfile &p = s.profile;
        if (!query.isEmpty() && !has(p.alias) && !has(p.host)) continue;
        PaletteSessionRow row;
        row.isSsh = true;
        row.profileId = p.id;
        row.title = p.alias;
        row.subtitle = p.sshUsername.value_or(p.username) + QLatin1Char('@') + p.sshHost.value_or(p.host);
        row.status = s.connected ? QStringLiteral("Connected") : QStringLiteral("Connecting...");
        row.color = QColor(0x10B981);
        row.icon = QStringLiteral("terminal");
        out.push_back(row);
    }
    return out;
}

QList<PaletteSection> sections(const QList<PaletteItem> &filtered, bool grouped) {
    if (!grouped) return {{QString(), filtered}};
    QList<PaletteSection> out;
    for (const PaletteItem &r : filtered) {
        auto it = std::find_if(out.begin(), out.end(), [&](const PaletteSection &s) { return s.heading == r.cat.toUpper(); });
        if (it == out.end())
            out.append({r.cat.toUpper(), {r}});
        else
            it->rows << r;
    }
    return out;
}

} // namespace CommandPalette

namespace {

constexpr int kRowHeight = 50;
constexpr int kRowSpacing = 4;

// An entry row: paints its own highlight so that moving the highlight needs no rebuild.
class EntryRow : public QWidget {
public:
    EntryRow(const PaletteItem &item, int position, QWidget *parent) : QWidget(parent), m_item(item), m_position(position) {
        setObjectName(QStringLiteral("paletteEntry"));
        setProperty("navIndex", item.index);
        setProperty("position", position);
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
        setMouseTracking(true);
        const auto &c = AppTheme::colors();
        auto *row = new QHBoxLayout(this);
        row->setContentsMargins(10, 6, 12, 6);
        row->setSpacing(12);
        row->addWidget(Kit::iconTile(item.icon, item.color, 18, 36, 9, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_label = Kit::styled(new ElidedLabel(item.label, this), c.onSurface, 13, 600);
        m_label->setObjectName(QStringLiteral("entryLabel"));
        texts->addWidget(m_label);
        if (!item.desc.isEmpty()) {
            auto *d = Kit::styled(new ElidedLabel(item.desc, this), c.onSurfaceVariant, 11, 400);
            d->setObjectName(QStringLiteral("entryDesc"));
            d->setMinimumWidth(10);
            d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(d);
        }
        row->addLayout(texts, 1);
        if (item.isActive) {
            auto *active = Kit::badge(QStringLiteral("aktif"), item.color, 9, 700, {.radius = 7, .padY = 2, .padX = 7}, this);
            active->setObjectName(QStringLiteral("activePill"));
            row->addWidget(active, 0, Qt::AlignVCenter);
        }
        m_enterCap = Kit::keyCap(QStringLiteral("↵"), 700, this);
        m_enterCap->setObjectName(QStringLiteral("enterCap"));
        row->addWidget(m_enterCap, 0, Qt::AlignVCenter);
        setHighlighted(false);
    }

    // Called on pointer movement over the row, with the pointer's place on the screen.
    std::function<void(int, QPointF)> onHover;
    std::function<void(int)> onClick;

    void setHighlighted(bool on) {
        m_highlighted = on;
        m_enterCap->setVisible(on);
        Kit::setTextColor(m_label, on ? m_item.color : AppTheme::colors().onSurface);
        update();
    }
    bool highlighted() const { return m_highlighted; }

protected:
    void paintEvent(QPaintEvent *) override {
        if (!m_highlighted) return;
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, AppTheme::withOpacity(m_item.color, 0.16));
        g.setColorAt(1, AppTheme::withOpacity(m_item.color, 0.04));
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, g);
        p.setPen(QPen(AppTheme::withOpacity(m_item.color, 0.5), 1));
        p.drawPath(path);
    }
    // Only movement highlights: a row that appears under a resting pointer (the list changed
    // while typing) gets an enter event, which must not take the highlight from the keys.
    void mouseMoveEvent(QMouseEvent *e) override {
        if (!m_highlighted && onHover) onHover(m_position, e->globalPosition());
    }
    // Takes the press so that the release comes here too.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick(m_item.index);
    }

private:
    PaletteItem m_item;
    int m_position;
    bool m_highlighted = false;
    QLabel *m_label = nullptr;
    QLabel *m_enterCap = nullptr;
};

class SessionTile : public QWidget {
public:
    SessionTile(const PaletteSessionRow &row, QWidget *parent) : QWidget(parent), m_color(row.color) {
        setObjectName(row.isSsh ? QStringLiteral("paletteSshSession") : QStringLiteral("paletteDbSession"));
        setProperty("profileId", row.profileId);
        setFixedHeight(kRowHeight);
        setCursor(Qt::PointingHandCursor);
        const auto &c = AppTheme::colors();
        auto *line = new QHBoxLayout(this);
        line->setContentsMargins(10, 6, 12, 6);
        line->setSpacing(12);
        line->addWidget(Kit::iconTile(row.icon, row.color, 18, 36, 9, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = Kit::styled(new ElidedLabel(row.title, this), c.onSurface, 13, 600);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        auto *sub = Kit::styled(new ElidedLabel(row.subtitle, this), c.onSurfaceVariant, 11, 400);
        sub->setObjectName(QStringLiteral("sessionSubtitle"));
        sub->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(sub);
        line->addLayout(texts, 1);
        const QColor statusColor = row.isSsh && row.status != QLatin1String("Connected") ? QColor(0xF59E0B) : row.color;
        auto *status = new QWidget(this);
        auto *sl = new QHBoxLayout(status);
        sl->setContentsMargins(7, 2, 7, 2);
        sl->setSpacing(4);
        auto *dot = new QLabel(status);
        dot->setFixedSize(5, 5);
        dot->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(AppTheme::css(statusColor)));
        sl->addWidget(dot);
        auto *st = Kit::label(row.status, statusColor, 9, 700, status);
        st->setObjectName(QStringLiteral("sessionStatus"));
        sl->addWidget(st);
        status->setStyleSheet(
            QStringLiteral("background: %1; border-radius: 8px;").arg(AppTheme::css(AppTheme::withOpacity(statusColor, 0.12))));
        line->addWidget(status, 0, Qt::AlignVCenter);
    }
    std::function<void()> onClick;

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(path, AppTheme::withOpacity(m_color, 0.06));
    }
    // Takes the press so that the release comes here too.
    void mousePressEvent(QMouseEvent *e) override { e->accept(); }
    void mouseReleaseEvent(QMouseEvent *e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onClick) onClick();
    }

private:
    QColor m_color;
};

// The key hints along the bottom and the result count at the right. A panel too narrow for
// every hint drops them from the last one, whole, rather than cutting them.
class PaletteFooter : public QWidget {
public:
    using QWidget::QWidget;
    QList<QWidget *> hints;
    QLabel *results = nullptr;

    void fit() {
        auto *row = static_cast<QHBoxLayout *>(layout());
        const QMargins m = row->contentsMargins();
        int room = width() - m.left() - m.right() - (results ? results->sizeHint().width() + row->spacing() : 0);
        bool fits = true;
        for (QWidget *h : hints) {
            const int need = h->sizeHint().width() + row->spacing();
            fits = fits && need <= room;
            if (fits) room -= need;
            if (h->isHidden() == fits) h->setVisible(fits);
        }
    }

protected:
    void resizeEvent(QResizeEvent *event) override {
        QWidget::resizeEvent(event);
        fit();
    }
};

} // namespace

CommandPaletteDialog::CommandPaletteDialog(QWidget *host, QList<NavItem> items, int currentIndex,
                                           std::function<void(int)> onSelect, std::function<void(const QString &)> onOpenSsh,
                                           std::function<void(const QString &)> onOpenDb, QHash<int, int> usageCounts,
                                           SessionSource sessions, Store *sessionStore)
    : ModalOverlay(host), m_items(std::move(items)), m_currentIndex(currentIndex), m_onSelect(std::move(onSelect)),
      m_onOpenSsh(std::move(onOpenSsh)), m_onOpenDb(std::move(onOpenDb)), m_usage(std::move(usageCounts)),
      m_sessionSource(std::move(sessions)) {
    setObjectName(QStringLiteral("commandPalette"));
    const auto &c = AppTheme::colors();
    m_frame = new FinderFrame({.radius = 18,
                               .accentLine = true,
                               .icon = QStringLiteral("search"),
                               .iconColor = QColor(0x8B5CF6),
                               .iconSize = 22,
                               .fieldPixelSize = 16,
                               .searchMargins = {18, 14, 14, 12}},
                              this);
    m_frame->setObjectName(QStringLiteral("paletteFrame"));
    m_field = m_frame->field();
    m_field->setObjectName(QStringLiteral("paletteSearch"));
    m_field->setPlaceholderText(QStringLiteral("Cari menu atau fitur..."));
    m_field->installEventFilter(this);
    installEventFilter(this);
    QHBoxLayout *sr = m_frame->searchRow();
    QWidget *search = sr->parentWidget();
    m_escCap = Kit::keyCap(QStringLiteral("ESC"), 700, search);
    sr->addWidget(m_escCap, 0, Qt::AlignVCenter);
    auto *clear = new QToolButton(search);
    clear->setObjectName(QStringLiteral("paletteClear"));
    clear->setAutoRaise(true);
    clear->setIcon(MaterialIcons::icon(QStringLiteral("close"), c.onSurfaceVariant, 14));
    clear->setFixedSize(22, 22);
    clear->setStyleSheet(QStringLiteral("QToolButton { background: %1; border-radius: 11px; border: none; }")
                             .arg(AppTheme::css(c.surfaceContainerHigh)));
    connect(clear, &QToolButton::clicked, this, [this] {
        m_field->clear();
        m_highlight = 0;
        m_field->setFocus();
    });
    m_clear = clear;
    sr->addWidget(clear, 0, Qt::AlignVCenter);
    m_scroll = m_frame->scroll();
    m_scroll->setObjectName(QStringLiteral("paletteScroll"));

    auto *footer = new PaletteFooter(m_frame);
    footer->setObjectName(QStringLiteral("paletteFooter"));
    auto *fr = new QHBoxLayout(footer);
    fr->setContentsMargins(16, 8, 16, 10);
    fr->setSpacing(6);
    auto hint = [&](const QString &key, const QString &caption) {
        auto *h = new QWidget(footer);
        h->setObjectName(QStringLiteral("paletteHint"));
        auto *hr = new QHBoxLayout(h);
        hr->setContentsMargins(0, 0, 14, 0); // with the row's spacing: 20 between hints
        hr->setSpacing(6);
        hr->addWidget(Kit::keyCap(key, 700, h));
        hr->addWidget(Kit::label(caption, c.onSurfaceVariant, 11, 400, h));
        fr->addWidget(h);
        footer->hints << h;
    };
    hint(QStringLiteral("↑↓"), QStringLiteral("Navigate"));
    hint(QStringLiteral("↵"), QStringLiteral("Open"));
    hint(QStringLiteral("ESC"), QStringLiteral("Close"));
    fr->addStretch();
    m_results = Kit::label(QString(), c.onSurfaceVariant, 11, 400, footer);
    m_results->setObjectName(QStringLiteral("paletteResults"));
    fr->addWidget(m_results);
    footer->results = m_results;
    m_footer = footer;
    m_frame->setFooter(footer);

    setPanel(m_frame);
    connect(m_field, &QLineEdit::textChanged, this, [this] {
        m_highlight = 0;
        rebuild();
    });
    if (sessionStore) connect(sessionStore, &Store::changed, this, [this] { rebuild(); });

    m_opacity = new QGraphicsOpacityEffect(m_frame);
    m_opacity->setOpacity(0);
    m_frame->setGraphicsEffect(m_opacity);
    m_anim = new QVariantAnimation(this);
    m_anim->setDuration(200);
    m_anim->setStartValue(0.0);
    m_anim->setEndValue(1.0);
    connect(m_anim, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) { applyAnimation(v.toReal()); });
    connect(m_anim, &QVariantAnimation::finished, this, [this] {
        if (m_anim->direction() == QAbstractAnimation::Backward) {
            if (isVisible()) close();
            return;
        }
        m_frame->setGraphicsEffect(nullptr); // drawn plainly once open
        m_opacity = nullptr;
    });
    rebuild();
}

QString CommandPaletteDialog::query() const { return CommandPalette::normalizedQuery(m_field->text()); }

QString CommandPaletteDialog::resultsText() const { return m_results->text(); }
bool CommandPaletteDialog::showsEmptyState() const { return m_empty; }

QRect CommandPaletteDialog::panelGeometry(const QRect &area) const {
    const int w = qMax(0, qMin(660, area.width() - 120));
    const int h = qMax(0, qMin(520, area.height() - 120));
    QRect r(0, 0, w, h);
    r.moveCenter(area.center());
    if (m_scale < 1.0 || m_scale > 1.0) {
        QRect s(0, 0, int(w * m_scale), int(h * m_scale));
        s.moveCenter(r.center());
        return s;
    }
    return r;
}

void CommandPaletteDialog::applyAnimation(qreal t) {
    m_scale = 0.95 + 0.05 * QEasingCurve(QEasingCurve::OutBack).valueForProgress(t);
    if (m_opacity) m_opacity->setOpacity(QEasingCurve(QEasingCurve::OutCubic).valueForProgress(t));
    relayout();
}

void CommandPaletteDialog::showEvent(QShowEvent *event) {
    ModalOverlay::showEvent(event);
    if (m_anim->state() != QAbstractAnimation::Running && m_anim->direction() == QAbstractAnimation::Forward &&
        m_anim->currentTime() == 0)
        m_anim->start();
    m_field->setFocus();
    QTimer::singleShot(0, this, [this] { m_field->setFocus(); });
}

void CommandPaletteDialog::dismiss() {
    if (m_anim->direction() == QAbstractAnimation::Backward && m_anim->state() == QAbstractAnimation::Running) return;
    if (!m_opacity) {
        m_opacity = new QGraphicsOpacityEffect(m_frame);
        m_frame->setGraphicsEffect(m_opacity);
    }
    m_anim->setDirection(QAbstractAnimation::Backward);
    if (m_anim->state() != QAbstractAnimation::Running) {
        m_anim->setCurrentTime(m_anim->duration());
        m_anim->start();
    }
}

bool CommandPaletteDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && (watched == m_field || watched == this)) {
        auto *k = static_cast<QKeyEvent *>(event);
        switch (k->key()) {
        case Qt::Key_Down: moveHighlight(+1); return true;
        case Qt::Key_Up: moveHighlight(-1); return true;
        case Qt::Key_Return:
        case Qt::Key_Enter: selectHighlighted(); return true;
        case Qt::Key_Escape: dismiss(); return true;
        default: break;
        }
    }
    return ModalOverlay::eventFilter(watched, event);
}

void CommandPaletteDialog::moveHighlight(int step) {
    const int n = int(m_shown.size());
    if (n == 0) return;
    const int next = m_highlight + step;
    if (next < 0 || next >= n) return;
    setHighlight(next, true);
}

void CommandPaletteDialog::selectHighlighted() {
    if (m_shown.isEmpty()) return;
    const int pos = std::clamp(m_highlight, 0, int(m_shown.size()) - 1);
    if (m_onSelect) m_onSelect(m_shown[pos].index);
}

void CommandPaletteDialog::setHighlight(int position, bool scroll) {
    m_highlight = position;
    for (QWidget *w : m_rowWidgets)
        if (auto *row = dynamic_cast<EntryRow *>(w)) row->setHighlighted(row->property("position").toInt() == position);
    if (scroll) QTimer::singleShot(0, this, [this] { scrollToHighlighted(); });
}

void CommandPaletteDialog::scrollToHighlighted() {
    QScrollBar *bar = m_scroll->verticalScrollBar();
    const int target = std::clamp(m_highlight * (kRowHeight + kRowSpacing), 0, bar->maximum());
    auto *anim = new QPropertyAnimation(bar, "value", bar);
    anim->setDuration(80);
    anim->setEasingCurve(QEasingCurve::OutCubic);
    anim->setEndValue(target);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

QWidget *CommandPaletteDialog::heading(const QString &t, bool dot) {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(m_body);
    w->setObjectName(QStringLiteral("paletteHeading"));
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(10, 8, 10, 2);
    row->setSpacing(6);
    if (dot) {
        auto *d = new QLabel(w);
        d->setFixedSize(6, 6);
        d->setStyleSheet(QStringLiteral("background: #10B981; border-radius: 3px;"));
        row->addWidget(d);
    }
    auto *l = Kit::label(t, c.onSurfaceVariant, 10, 700, w);
    l->setObjectName(QStringLiteral("headingText"));
    row->addWidget(l, 1);
    return w;
}

QWidget *CommandPaletteDialog::buildItem(const PaletteItem &item, int position) {
    auto *row = new EntryRow(item, position, m_body);
    row->onHover = [this](int p, QPointF at) {
        // A move event at the place the pointer rested when the list was built is no movement.
        if (m_restingPointer && *m_restingPointer == at) return;
        m_restingPointer.reset();
        if (p != m_highlight) setHighlight(p, false);
    };
    row->onClick = [this](int index) {
        if (m_onSelect) m_onSelect(index);
    };
    return row;
}

QWidget *CommandPaletteDialog::buildSessionTile(const PaletteSessionRow &r) {
    auto *tile = new SessionTile(r, m_body);
    const bool ssh = r.isSsh;
    const QString id = r.profileId;
    tile->onClick = [this, ssh, id] {
        if (ssh) {
            if (m_onOpenSsh) m_onOpenSsh(id);
        } else if (m_onOpenDb) {
            m_onOpenDb(id);
        }
    };
    return tile;
}

QWidget *CommandPaletteDialog::buildEmpty() {
    const auto &c = AppTheme::colors();
    auto *w = new QWidget(m_body);
    w->setObjectName(QStringLiteral("paletteEmpty"));
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 48, 0, 48);
    col->setSpacing(8);
    col->addWidget(Kit::iconTile(QStringLiteral("search_off"), c.onSurfaceVariant, 28, 56, 14, w, c.surfaceContainerHigh), 0,
                   Qt::AlignHCenter);
    col->addWidget(Kit::label(QStringLiteral("Tidak ada hasil"), c.onSurface, 14, 600, w), 0, Qt::AlignHCenter);
    auto *sub =
        Kit::label(QLatin1Char('"') + m_field->text() + QStringLiteral("\" tidak ditemukan"), c.onSurfaceVariant, 12, 400, w);
    sub->setObjectName(QStringLiteral("emptyQuery"));
    col->addWidget(sub, 0, Qt::AlignHCenter);
    return w;
}

void CommandPaletteDialog::rebuild() {
    const QString q = query();
    m_escCap->setVisible(m_field->text().isEmpty());
    m_clear->setVisible(!m_field->text().isEmpty());
    const QList<PaletteItem> filtered = CommandPalette::filteredItems(m_items, m_currentIndex, m_usage, q);
    m_restingPointer = QPointF(QCursor::pos());
    m_sessions = CommandPalette::sessionRows(m_sessionSource ? m_sessionSource() : PaletteSessions{}, q);
    const bool grouped = q.isEmpty() && !m_sessions.empty();
    const QList<PaletteSection> secs = CommandPalette::sections(filtered, grouped);
    m_shown.clear();
    for (const auto &s : secs) m_shown << s.rows;
    if (m_highlight >= m_shown.size()) m_highlight = m_shown.isEmpty() ? 0 : int(m_shown.size()) - 1;

    auto *body = new QWidget;
    body->setObjectName(QStringLiteral("paletteBody"));
    body->setStyleSheet(QStringLiteral("#paletteBody { background: transparent; }"));
    m_body = body;
    m_bodyLayout = new QVBoxLayout(body);
    m_bodyLayout->setContentsMargins(10, 6, 10, 10);
    m_bodyLayout->setSpacing(kRowSpacing);
    m_rowWidgets.clear();
    m_empty = m_shown.isEmpty() && m_sessions.empty();
    if (m_empty) {
        m_bodyLayout->addWidget(buildEmpty());
    } else {
        if (!m_sessions.empty()) {
            m_bodyLayout->addWidget(heading(QStringLiteral("ACTIVE SESSIONS"), true));
            for (const auto &s : m_sessions) m_bodyLayout->addWidget(buildSessionTile(s));
            if (!m_shown.isEmpty()) {
                auto *div = Kit::divider(body);
                div->setObjectName(QStringLiteral("paletteDivider"));
                m_bodyLayout->addWidget(div);
            }
        }
        int position = 0;
        for (const auto &s : secs) {
            if (!s.heading.isEmpty()) m_bodyLayout->addWidget(heading(s.heading, false));
            for (const PaletteItem &r : s.rows) {
                QWidget *w = buildItem(r, position++);
                m_rowWidgets << w;
                m_bodyLayout->addWidget(w);
            }
        }
    }
    m_bodyLayout->addStretch(1);
    m_frame->setList(body);
    m_results->setText(trCount_(m_shown.size(), "count_results"));
    static_cast<PaletteFooter *>(m_footer)->fit();
    setHighlight(m_highlight, false);
}
