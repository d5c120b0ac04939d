#include "presentation/screens/shell/command_palette_dialog.h"

#include <QEasingCurve>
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

#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/store.h"
#include "presentation/widgets/kit/elided_label.h"
#include "presentation/widgets/kit/styled_label.h"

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

bool matchesAtWordStart(const QString &text, const QString &query) {
    if (query.isEmpty()) return false;
    for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + 1)) {
        const bool before = at > 0 && isAsciiWord(text[at - 1]);
        if (before != isAsciiWord(text[at])) return true;
    }
    return false;
}

int scoreItem(const QString &query, const QString &label, const QString &desc, const QString &cat) {
    if (query.isEmpty()) return 1;
    if (label == query) return 1000;
    if (label.startsWith(query)) return 800;
    if (matchesAtWordStart(label, query)) return 600;
    if (label.contains(query)) return 400;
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
            const int s = scoreItem(query, r.label.toLower(), r.desc.toLower(), r.cat.toLower());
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

QLabel *text(const QString &t, const QColor &color, qreal px, int weight, QWidget *parent) {
    return styledLabel(t, color, int(px), weight, parent);
}

// One line that ends in an ellipsis when the panel is too narrow for it.
ElidedLabel *elidedText(const QString &t, const QColor &color, qreal px, int weight, QWidget *parent) {
    return styleLabel(new ElidedLabel(t, parent), color, int(px), weight);
}

QLabel *keyCap(const QString &t, QWidget *parent) {
    const auto &c = AppTheme::colors();
    auto *l = text(t, c.onSurfaceVariant, 10, 700, parent);
    l->setObjectName(QStringLiteral("keyCap"));
    l->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: 1px solid %3; border-radius: 4px; padding: 1px 5px;")
            .arg(AppTheme::css(c.onSurfaceVariant), AppTheme::css(c.surfaceContainerHigh), AppTheme::css(c.outlineVariant)));
    return l;
}

QLabel *iconBox(const QString &icon, const QColor &color, QWidget *parent) {
    auto *l = new QLabel(parent);
    l->setFixedSize(36, 36);
    l->setAlignment(Qt::AlignCenter);
    l->setPixmap(MaterialIcons::pixmap(icon, color, 18, parent->devicePixelRatioF()));
    l->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 9px;").arg(AppTheme::css(AppTheme::withOpacity(color, 0.14))));
    return l;
}

QLabel *pill(const QString &t, const QColor &color, QWidget *parent) {
    auto *l = text(t, color, 9, 700, parent);
    l->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 7px; padding: 2px 7px;")
                         .arg(AppTheme::css(color), AppTheme::css(AppTheme::withOpacity(color, 0.14))));
    return l;
}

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
        row->addWidget(iconBox(item.icon, item.color, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        m_label = elidedText(item.label, c.onSurface, 13, 600, this);
        m_label->setObjectName(QStringLiteral("entryLabel"));
        texts->addWidget(m_label);
        if (!item.desc.isEmpty()) {
            auto *d = elidedText(item.desc, c.onSurfaceVariant, 11, 400, this);
            d->setObjectName(QStringLiteral("entryDesc"));
            d->setMinimumWidth(10);
            d->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            texts->addWidget(d);
        }
        row->addLayout(texts, 1);
        if (item.isActive) {
            auto *active = pill(QStringLiteral("aktif"), item.color, this);
            active->setObjectName(QStringLiteral("activePill"));
            row->addWidget(active, 0, Qt::AlignVCenter);
        }
        m_enterCap = keyCap(QStringLiteral("↵"), this);
        m_enterCap->setObjectName(QStringLiteral("enterCap"));
        row->addWidget(m_enterCap, 0, Qt::AlignVCenter);
        setHighlighted(false);
    }

    std::function<void(int)> onHover;
    std::function<void(int)> onClick;

    void setHighlighted(bool on) {
        m_highlighted = on;
        m_enterCap->setVisible(on);
        m_label->setStyleSheet(QStringLiteral("color: %1; background: transparent;")
                                   .arg(AppTheme::css(on ? m_item.color : AppTheme::colors().onSurface)));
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
    void mouseMoveEvent(QMouseEvent *) override {
        if (!m_highlighted && onHover) onHover(m_position);
    }
    void enterEvent(QEnterEvent *) override {
        if (onHover) onHover(m_position);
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
        line->addWidget(iconBox(row.icon, row.color, this));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto *title = elidedText(row.title, c.onSurface, 13, 600, this);
        title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        texts->addWidget(title);
        auto *sub = elidedText(row.subtitle, c.onSurfaceVariant, 11, 400, this);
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
        auto *st = text(row.status, statusColor, 9, 700, status);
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

// The rounded frame with the gradient line along its top.
class PaletteFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override {
        const auto &c = AppTheme::colors();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 18, 18);
        p.fillPath(path, c.surface);
        p.setPen(QPen(c.outlineVariant, 1));
        p.drawPath(path);
        p.setClipPath(path);
        QLinearGradient g(rect().topLeft(), rect().topRight());
        g.setColorAt(0, QColor(0x6366F1));
        g.setColorAt(0.5, QColor(0x8B5CF6));
        g.setColorAt(1, QColor(0x0EA5E9));
        p.fillRect(QRect(0, 0, width(), 2), g);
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
    m_frame = new PaletteFrame(this);
    m_frame->setObjectName(QStringLiteral("paletteFrame"));
    auto *column = new QVBoxLayout(m_frame);
    column->setContentsMargins(0, 2, 0, 0);
    column->setSpacing(0);

    auto *search = new QWidget(m_frame);
    auto *sr = new QHBoxLayout(search);
    sr->setContentsMargins(18, 14, 14, 12);
    sr->setSpacing(10);
    auto *icon = new QLabel(search);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("search"), QColor(0x8B5CF6), 22, devicePixelRatioF()));
    sr->addWidget(icon);
    m_field = new QLineEdit(search);
    m_field->setObjectName(QStringLiteral("paletteSearch"));
    m_field->setPlaceholderText(QStringLiteral("Cari menu atau fitur..."));
    m_field->setFrame(false);
    QFont ff = m_field->font();
    ff.setPixelSize(16);
    m_field->setFont(ff);
    m_field->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; color: %1; }").arg(AppTheme::css(c.onSurface)));
    m_field->installEventFilter(this);
    installEventFilter(this);
    sr->addWidget(m_field, 1);
    m_escCap = keyCap(QStringLiteral("ESC"), search);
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
    column->addWidget(search);
    auto *div = new QFrame(m_frame);
    div->setFixedHeight(1);
    div->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(c.outlineVariant)));
    column->addWidget(div);

    m_scroll = new QScrollArea(m_frame);
    m_scroll->setObjectName(QStringLiteral("paletteScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    column->addWidget(m_scroll, 1);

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
        hr->addWidget(keyCap(key, h));
        hr->addWidget(text(caption, c.onSurfaceVariant, 11, 400, h));
        fr->addWidget(h);
        footer->hints << h;
    };
    hint(QStringLiteral("↑↓"), QStringLiteral("Navigate"));
    hint(QStringLiteral("↵"), QStringLiteral("Open"));
    hint(QStringLiteral("ESC"), QStringLiteral("Close"));
    fr->addStretch();
    m_results = text(QString(), c.onSurfaceVariant, 11, 400, footer);
    m_results->setObjectName(QStringLiteral("paletteResults"));
    fr->addWidget(m_results);
    footer->results = m_results;
    m_footer = footer;
    column->addWidget(footer);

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
    auto *l = text(t, c.onSurfaceVariant, 10, 700, w);
    l->setObjectName(QStringLiteral("headingText"));
    row->addWidget(l, 1);
    return w;
}

QWidget *CommandPaletteDialog::buildItem(const PaletteItem &item, int position) {
    auto *row = new EntryRow(item, position, m_body);
    row->onHover = [this](int p) {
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
    auto *icon = new QLabel(w);
    icon->setFixedSize(56, 56);
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(MaterialIcons::pixmap(QStringLiteral("search_off"), c.onSurfaceVariant, 28, devicePixelRatioF()));
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 14px;").arg(AppTheme::css(c.surfaceContainerHigh)));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    auto *title = text(QStringLiteral("Tidak ada hasil"), c.onSurface, 14, 600, w);
    col->addWidget(title, 0, Qt::AlignHCenter);
    auto *sub = text(QLatin1Char('"') + m_field->text() + QStringLiteral("\" tidak ditemukan"), c.onSurfaceVariant, 12, 400, w);
    sub->setObjectName(QStringLiteral("emptyQuery"));
    col->addWidget(sub, 0, Qt::AlignHCenter);
    return w;
}

void CommandPaletteDialog::rebuild() {
    const QString q = query();
    m_escCap->setVisible(m_field->text().isEmpty());
    m_clear->setVisible(!m_field->text().isEmpty());
    const QList<PaletteItem> filtered = CommandPalette::filteredItems(m_items, m_currentIndex, m_usage, q);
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
                auto *div = new QFrame(body);
                div->setObjectName(QStringLiteral("paletteDivider"));
                div->setFixedHeight(1);
                div->setStyleSheet(QStringLiteral("background: %1;").arg(AppTheme::css(AppTheme::colors().outlineVariant)));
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
    QWidget *old = m_scroll->takeWidget();
    m_scroll->setWidget(body);
    if (old) old->deleteLater();
    m_results->setText(QString::number(m_shown.size()) + QStringLiteral(" results"));
    static_cast<PaletteFooter *>(m_footer)->fit();
    setHighlight(m_highlight, false);
}
