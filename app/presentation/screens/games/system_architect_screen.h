#pragma once
// The system architect game: fifteen levels, each a scenario with three requirements and a
// blueprint of slots; the player fills every slot from a picker that offers only the kinds the
// slot accepts, and the design is graded slot by slot against the level's answer key, with
// bonuses for meeting the requirements and for the time left of a 120-second countdown that
// starts when the picker is first opened. 70 % or more unlocks the next level; how far the
// player has unlocked is the integer preference "game_arch_max_level" (0 to 15), written only
// when higher. The screen always opens on level 1. The levels come from
// system_architect_levels.txt, generated into this screen's source.
//
// `_SystemArchitectScreenState` is the game without its widgets; after detach() (the screen
// closed) a tick or a late read or write does nothing.
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class SysArchSlotCard;
class OverlayPanel;
namespace Kit {
class ScaleEntrance;
}

// The code challenge has a record of the same name; this game's records live apart.
namespace sysarch {

enum class _CompType { cdn, firewall, loadBalancer, apiGateway, webServer, microservice, cache, database, queue, storage };
inline constexpr int kCompTypeCount = 10;
// "_CompType." + the value's name.
QString toString(_CompType type);
// The kind named `name` (the value's name alone), or none.
std::optional<_CompType> compTypeNamed(const QString &name);

struct _Component {
    _CompType type;
    QString name;
    QString icon;
    QString description;
    QColor color;
    int capacityRps;
    int latencyMs;
    int costPerMonth;
};

// The ten entries in `_CompType` order; the picker lists what it offers in this order.
const QList<_Component> &_components();
const _Component *_compByType(_CompType type);

struct _Slot {
    QString id;
    QString label;
    QString category;
    QList<_CompType> accepts;
    std::optional<_CompType> selected;
};

struct _Challenge {
    int level = 0;
    QString title;
    QString icon;
    QString description;
    int targetRps = 0;
    int maxLatencyMs = 0;
    int budget = 0;
    QList<_Slot> slots_;
    QList<_CompType> solution;
    QString idealFlow;
};

// The fifteen levels in level order, new records with empty slots on every call.
QList<_Challenge> _buildChallenges();

// What a design earns: the slots right, the accuracy and the three totals the bonuses compare.
struct Grade {
    int correct = 0;
    int accuracy = 0;
    int estimateRps = 0;
    int latencyMs = 0;
    int costPerMonth = 0;
    bool passed() const { return accuracy >= 70; }
};
Grade grade(const _Challenge &challenge);
int scoreOf(const _Challenge &challenge, const Grade &g, int elapsed, bool timedOut);

} // namespace sysarch

class _SystemArchitectScreenState : public QObject {
    Q_OBJECT
public:
    explicit _SystemArchitectScreenState(QObject *parent = nullptr);

    QList<sysarch::_Challenge> _challenges;
    int _levelIndex = 0;
    bool _showResult = false;
    int _score = 0;
    const int _timeLimit = 120;
    int _elapsed = 0;
    bool _timerRunning = false;
    QTimer _timer;
    int _maxLevel = 0;
    bool _showIdeal = false;
    bool _progressLoaded = false;

    const sysarch::_Challenge &_challenge() const { return _challenges.at(_levelIndex); }
    bool _allFilled() const;
    QString _timerStr() const;
    QColor timerColor() const;
    bool lastLevel() const { return _levelIndex >= int(_challenges.size()) - 1; }

    void _loadProgress();
    void _saveProgress(int level);
    void _startTimer();
    void _submitAnswer(bool timedOut = false);
    void _retryLevel();
    void _nextLevel();
    // A chip's tap: only unlocked levels, the shown one included, switch.
    void selectLevel(int index);
    // Sets (or, with none, clears) the selection of the shown level's slot.
    void choose(int slot, std::optional<sysarch::_CompType> type);
    void showIdeal();

    static QString _fmtNum(int n);

    void detach();
    bool detached() const { return m_detached; }
    void setTickIntervalForTesting(int milliseconds) { m_tickMs = milliseconds; }

    static constexpr const char *kProgressKey = "game_arch_max_level";

signals:
    void changed();
    // A submission made the result view appear (its entrance restarts).
    void resultShown();

private:
    void tick();
    void clearSlots(int levelIndex);
    void resetAttempt();
    bool m_detached = false;
    int m_tickMs = 1000;
};

class SystemArchitectScreen : public QWidget {
    Q_OBJECT
public:
    explicit SystemArchitectScreen(QWidget *parent = nullptr);
    ~SystemArchitectScreen() override;

    _SystemArchitectScreenState &state() { return *m_state; }
    // Opens the component picker for a slot of the shown level.
    OverlayPanel *_openPicker(int slot);
    OverlayPanel *picker() const { return m_picker; }
    QList<QPushButton *> chips() const { return m_chips; }
    QLabel *timerPill() const { return m_timer; }
    // The blueprint's cards in slot order (the game view).
    QList<QWidget *> cards() const;

signals:
    void backRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void rebuild();
    void refresh();
    void refreshTimer();
    void _buildGame();
    void _buildBlueprint();
    void _buildResult();
    int cardWidth() const;

    _SystemArchitectScreenState *m_state;
    QVBoxLayout *m_root = nullptr;
    QLabel *m_timer = nullptr;
    QVBoxLayout *m_body = nullptr;
    QList<QPushButton *> m_chips;
    QList<SysArchSlotCard *> m_cards;
    QWidget *m_resultPanel = nullptr;
    Kit::ScaleEntrance *m_entrance = nullptr;
    QPointer<OverlayPanel> m_picker;
    bool m_shownDark = false;
    // What the body shows, so a change that keeps its shape updates it in place.
    struct Shown {
        int level = -1;
        bool result = false, ideal = false, filled = false;
        int maxLevel = -1, cardWidth = 0;
        bool dark = false;
        bool operator==(const Shown &) const = default;
    };
    Shown m_shown;
    bool m_built = false;
};
