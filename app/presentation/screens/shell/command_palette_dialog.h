#pragma once
// The command palette: a modal finder over the navigation entries and the live database and
// SSH sessions. It only reports choices; the host closes it in each of its callbacks.
#include <QColor>
#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "domain/models/connection_profile.h"
#include "presentation/screens/shell/nav_item.h"
#include "presentation/widgets/modal_overlay.h"

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;
class QGraphicsOpacityEffect;
class FinderFrame;
class Store;

struct PaletteMeta {
    QString desc;
    QColor color;
    QString cat;
};

struct PaletteItem {
    int index = 0; // navigation index
    QString icon;
    QString label;
    QString desc;
    QColor color;
    bool isActive = false;
    QString cat;
};

struct PaletteSshSession {
    ConnectionProfile profile;
    bool connected = false;
};

// The live sessions the palette lists, in the registry's order.
struct PaletteSessions {
    std::vector<ConnectionProfile> db;
    std::vector<PaletteSshSession> ssh;
};

struct PaletteSessionRow {
    bool isSsh = false;
    QString profileId;
    QString title, subtitle, status;
    QColor color;
    QString icon;
};

// The body in display order: headed groups (an empty heading shows none).
struct PaletteSection {
    QString heading;
    QList<PaletteItem> rows;
};

namespace CommandPalette {
// Navigation key → description, colour and category; keys it lacks have none.
const QHash<QString, PaletteMeta> &metadata();
inline const QString kOtherCategory = QStringLiteral("Lainnya");
inline const QString kFrequentCategory = QStringLiteral("Sering Dipakai");
inline const QColor kDefaultColor = QColor(0x6366F1);

// The search field's text trimmed and lower-cased.
QString normalizedQuery(const QString &fieldText);
// All arguments lower-cased; the first rule that holds gives the score. `words` are the tool's
// search words (searchWords).
int scoreItem(const QString &query, const QString &label, const QString &desc, const QString &cat, const QString &words = {});
// A tool's search words in both languages, lower-cased ("sql query console …" for the DB client,
// which holds the SQL editor); empty for a key without any.
QString searchWords(const QString &navKey);
// Whether `query` occurs in `text` right after a word boundary (ASCII word characters).
bool matchesAtWordStart(const QString &text, const QString &query);
// The entry rows for a normalized query, in display order before grouping.
QList<PaletteItem> filteredItems(const QList<NavItem> &items, int currentIndex, const QHash<int, int> &usageCounts,
                                 const QString &query);
std::vector<PaletteSessionRow> sessionRows(const PaletteSessions &sessions, const QString &query);
// Grouped by category (first occurrence order) when `grouped`, else one section without heading.
QList<PaletteSection> sections(const QList<PaletteItem> &filtered, bool grouped);
} // namespace CommandPalette

class CommandPaletteDialog : public ModalOverlay {
    Q_OBJECT
public:
    using SessionSource = std::function<PaletteSessions()>;

    // `sessions` is asked on every rebuild; `sessionStore`, when given, rebuilds the palette on
    // its notifications.
    CommandPaletteDialog(QWidget *host, QList<NavItem> items, int currentIndex, std::function<void(int)> onSelect,
                         std::function<void(const QString &)> onOpenSsh, std::function<void(const QString &)> onOpenDb,
                         QHash<int, int> usageCounts, SessionSource sessions = {}, Store *sessionStore = nullptr);

    QString query() const;
    int highlight() const { return m_highlight; }
    // Entry rows in the order shown (the highlight is a position in it).
    const QList<PaletteItem> &shownRows() const { return m_shown; }
    const std::vector<PaletteSessionRow> &shownSessions() const { return m_sessions; }
    QString resultsText() const;
    bool showsEmptyState() const;

    void moveHighlight(int step);
    void selectHighlighted();
    // Escape: plays the opening animation backwards, then closes.
    void dismiss();

protected:
    QRect panelGeometry(const QRect &area) const override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void setHighlight(int position, bool scroll);
    void scrollToHighlighted();
    void applyAnimation(qreal t);
    QWidget *buildItem(const PaletteItem &item, int position);
    QWidget *buildSessionTile(const PaletteSessionRow &row);
    QWidget *buildEmpty();
    QWidget *heading(const QString &text, bool dot);

    QList<NavItem> m_items;
    int m_currentIndex;
    std::function<void(int)> m_onSelect;
    std::function<void(const QString &)> m_onOpenSsh;
    std::function<void(const QString &)> m_onOpenDb;
    QHash<int, int> m_usage;
    SessionSource m_sessionSource;

    FinderFrame *m_frame = nullptr;
    QLineEdit *m_field = nullptr;
    QWidget *m_escCap = nullptr;
    QWidget *m_clear = nullptr;
    QWidget *m_footer = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QLabel *m_results = nullptr;
    QList<QWidget *> m_rowWidgets;
    QList<PaletteItem> m_shown;
    std::vector<PaletteSessionRow> m_sessions;
    bool m_empty = false;
    int m_highlight = 0;
    // Where the pointer rested when the list was last built, until it moves.
    std::optional<QPointF> m_restingPointer;
    QVariantAnimation *m_anim = nullptr;
    QGraphicsOpacityEffect *m_opacity = nullptr;
    qreal m_scale = 1.0;
};
