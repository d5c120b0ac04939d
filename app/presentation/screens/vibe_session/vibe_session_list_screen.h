#pragma once
// The vibe sessions tool: the saved sessions as cards, with search, three orders, grouping by
// SSH host and a hand-made order dragged by each card's handle, and the card actions (launch or
// resume, preview, the ssh line, edit, duplicate, delete, disconnect). The order, the sort and
// the grouping are preferences; the search and the collapsed groups last while it is shown.
#include <QFuture>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include "presentation/screens/vibe_session/vibe_list_body.h"
#include "presentation/screens/vibe_session/vibe_list_rules.h"

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QLabel;
class QScrollArea;

class VibeSessionListScreen : public QWidget {
    Q_OBJECT
public:
    explicit VibeSessionListScreen(QWidget *parent = nullptr);
    ~VibeSessionListScreen() override;

    VibeList::VibeSort sortMode() const { return m_sort; }
    bool grouped() const { return m_group; }
    const QStringList &manualOrder() const { return m_order; }
    bool reorderable() const;
    // The profiles in shown order after search and sort.
    QList<VibeProfileRef> shownProfiles() const;
    // The cards shown, top to bottom.
    QList<VibeListBody::Card> cards() const;
    VibeListBody *body() const { return m_cards; }
    QLineEdit *searchField() const { return m_search; }

    void setSortMode(VibeList::VibeSort sort);
    void toggleGroup();
    void toggleCollapsed(const QString &sshProfileId);
    bool isCollapsed(const QString &sshProfileId) const { return m_collapsed.contains(sshProfileId); }
    // A card dropped: `to` counts positions before the dragged card is taken out.
    void moveCard(int from, int to);

    // The card actions, for the cards and the tests.
    void launch(const VibeProfileRef &profile);
    void openPreview(const VibeProfileRef &profile);
    void copyCommand(const VibeProfileRef &profile);
    QFuture<void> duplicate(const VibeProfileRef &profile);
    void confirmDelete(const VibeProfileRef &profile);
    void confirmDisconnect(const VibeProfileRef &profile);
    void openAdd(const VibeProfileRef &existing = {});
    // The More menu's entries: "edit", "duplicate", "delete".
    void choose(const VibeProfileRef &profile, const QString &entry);

private:
    void loadPrefs();
    void rebuild();
    QWidget *buildAppBar();
    QWidget *buildToolbar();
    QWidget *buildEmptyState();
    QWidget *buildNoMatch();
    VibeListBody::Card card(const VibeProfileRef &profile) const;
    void runAction(const QString &id, VibeListBody::Action action);
    void openMore(const VibeProfileRef &profile, const QRect &button);
    void showSnack(const QString &text);

    QLineEdit *m_search = nullptr;
    QString m_searchText;
    VibeList::VibeSort m_sort = VibeList::VibeSort::recent;
    bool m_group = false;
    QStringList m_order;
    QSet<QString> m_collapsed;

    QLabel *m_countPill = nullptr;
    QWidget *m_toolbar = nullptr;
    QPushButton *m_sortButton = nullptr;
    QPushButton *m_groupButton = nullptr;
    QWidget *m_body = nullptr;
    QVBoxLayout *m_bodyLayout = nullptr;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_listHost = nullptr;
    QVBoxLayout *m_list = nullptr;   // the empty and no-match states
    VibeListBody *m_cards = nullptr;
    bool m_rebuildQueued = false;
};
