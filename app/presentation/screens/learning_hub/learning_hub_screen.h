#pragma once
// The learning hub: a read-only browser over the lesson catalogue. One screen whose four views
// (level grid, concept list, language picker, lesson) replace each other in its body; it pushes
// no page and keeps nothing, so every new screen starts at the level grid with an empty search.
#include <QColor>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/data/learning_data.h"
#include "presentation/widgets/kit/tap_row.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QToolButton;

using _LearningHit = QPair<const learning::LearningLevel *, const learning::LearningConcept *>;

// ---------------------------------------------------------------------------------------------
// Cards and tiles: one tap target, tinted with its colour while the pointer is over it.

class _LearningHoverCard : public Kit::TapRow {
    Q_OBJECT
public:
    _LearningHoverCard(QColor tint, std::function<void()> onTap, QWidget *parent = nullptr);
    bool hovered() const { return m_hovered; }
    // 0 idle .. 1 hovered, following the 150 ms transition.
    qreal hoverLevel() const { return m_level; }

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHovered(bool on);
    QColor m_tint;
    bool m_hovered = false;
    qreal m_level = 0;
    QVariantAnimation m_fade;
};

class _LevelCard : public _LearningHoverCard {
    Q_OBJECT
public:
    _LevelCard(const learning::LearningLevel &level, std::function<void()> onTap, QWidget *parent = nullptr);
    const learning::LearningLevel *level() const { return m_level; }
    // The texts it shows, left to right and top to bottom (tests).
    QStringList texts() const;

private:
    const learning::LearningLevel *m_level;
};

class _SearchResultCard : public _LearningHoverCard {
    Q_OBJECT
public:
    _SearchResultCard(const _LearningHit &hit, const QString &needle, std::function<void()> onTap, QWidget *parent = nullptr);
    const _LearningHit &hit() const { return m_hit; }
    QString levelChip() const;
    // The labels of the language chips drawn highlighted.
    QStringList highlightedChips() const { return m_highlighted; }
    QStringList chips() const;

private:
    _LearningHit m_hit;
    QStringList m_highlighted;
};

class _ConceptCard : public _LearningHoverCard {
    Q_OBJECT
public:
    _ConceptCard(const learning::LearningConcept &topic, QColor levelColor, std::function<void()> onTap,
                 QWidget *parent = nullptr);
    const learning::LearningConcept *topic() const { return m_concept; }

private:
    const learning::LearningConcept *m_concept;
};

class _LangTile : public _LearningHoverCard {
    Q_OBJECT
public:
    _LangTile(learning::SupportedLanguage language, std::function<void()> onTap, QWidget *parent = nullptr);
    learning::SupportedLanguage language() const { return m_language; }

private:
    learning::SupportedLanguage m_language;
};

// ---------------------------------------------------------------------------------------------
// The copy button of a lesson.

class _CopyBtn : public QPushButton {
    Q_OBJECT
public:
    // Starts the two-second reset: runs `fire` after `ms` unless `owner` is gone by then.
    using ResetScheduler = std::function<void(QObject *owner, int ms, std::function<void()> fire)>;
    static constexpr int kResetMs = 2000;
    // Tests put a scheduler of their own here; an empty one restores the real timer.
    static void setResetScheduler(ResetScheduler scheduler);
    // Tests shorten the two seconds here.
    static void setResetDelay(int ms);

    explicit _CopyBtn(QString code, QWidget *parent = nullptr);
    bool copied() const { return m_copied; }
    const QString &code() const { return m_code; }
    void _copy();

private:
    void setCopied(bool on);
    void restyle();
    QString m_code;
    bool m_copied = false;
    qreal m_look = 0; // 0 idle .. 1 copied, following the 200 ms transition
    QVariantAnimation m_fade;
};

// ---------------------------------------------------------------------------------------------
// The four views.

struct _LevelGridActions {
    std::function<void(const learning::LearningLevel &)> selectLevel;
    std::function<void(const QString &)> submit;
    std::function<void()> clear;
    std::function<void(const learning::LearningConcept &, const learning::LearningLevel &)> openHit;
    std::function<void(const QString &)> edited; // the field's text as typed, kept by the state
};

class _LevelGridView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSearchWidth = 400;
    static constexpr int kPadding = 20;
    _LevelGridView(const QString &searchText, const QString &query, _LevelGridActions actions, QWidget *parent = nullptr);
    // The hits for a submitted query, in catalogue order (empty query: none).
    static QList<_LearningHit> _searchResults(const QString &query);
    // Whether a language passes the search's label-or-name test for this needle.
    static bool languageMatches(learning::SupportedLanguage language, const QString &needle);

    QLineEdit *searchField() const { return m_field; }
    QToolButton *clearButton() const { return m_clear; }
    // The search block's headline and hint (null while no search is shown).
    QLabel *headline() const { return m_headline; }
    QLabel *hint() const { return m_hint; }
    QList<_SearchResultCard *> resultCards() const { return m_results; }
    QList<_LevelCard *> levelCards() const { return m_levels; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fitField();
    QScrollArea *m_scroll = nullptr;
    QLineEdit *m_field = nullptr;
    QToolButton *m_clear = nullptr;
    QLabel *m_headline = nullptr;
    QLabel *m_hint = nullptr;
    QList<_SearchResultCard *> m_results;
    QList<_LevelCard *> m_levels;
};

class _ConceptListView : public QWidget {
    Q_OBJECT
public:
    _ConceptListView(const learning::LearningLevel &level, std::function<void(const learning::LearningConcept &)> select,
                     QWidget *parent = nullptr);
    QList<_ConceptCard *> cards() const { return m_cards; }

private:
    QList<_ConceptCard *> m_cards;
};

// The tiles in two columns, three once the grid is wider than 600.
class _LangGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 600;
    explicit _LangGrid(QList<_LangTile *> tiles, QWidget *parent = nullptr);
    int columns() const { return m_columns; }
    QList<_LangTile *> tiles() const { return m_tiles; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place(int columns);
    QGridLayout *m_grid;
    QList<_LangTile *> m_tiles;
    int m_columns = 0;
};

class _LanguagePickerView : public QWidget {
    Q_OBJECT
public:
    _LanguagePickerView(const learning::LearningConcept &topic, std::function<void(learning::SupportedLanguage)> select,
                        QWidget *parent = nullptr);
    _LangGrid *grid() const { return m_grid; }

private:
    _LangGrid *m_grid = nullptr;
};

class _TutorialView : public QWidget {
    Q_OBJECT
public:
    _TutorialView(const learning::LearningConcept &topic, learning::SupportedLanguage language,
                  std::function<void(learning::SupportedLanguage)> select, QWidget *parent = nullptr);
    _CopyBtn *copyButton() const { return m_copy; }
    // The chips under "see in", as (language, button).
    QList<QPair<learning::SupportedLanguage, QPushButton *>> otherLanguages() const { return m_others; }
    QLabel *codeLabel() const { return m_code; }

private:
    _CopyBtn *m_copy = nullptr;
    QLabel *m_code = nullptr;
    QList<QPair<learning::SupportedLanguage, QPushButton *>> m_others;
};

// ---------------------------------------------------------------------------------------------
// The state: the selection, the search and the operations, each one change and one rebuild.

class _LearningHubScreenState {
public:
    explicit _LearningHubScreenState(std::function<void()> rebuild) : m_rebuild(std::move(rebuild)) {}

    const learning::LearningLevel *_level = nullptr;
    const learning::LearningConcept *_concept = nullptr;
    std::optional<learning::SupportedLanguage> _lang;
    QString _searchController; // the search field's text
    QString _query;            // as submitted, untrimmed; empty: no search

    void _selectLevel(const learning::LearningLevel &level);
    void _selectConcept(const learning::LearningConcept &topic);
    void _selectLang(learning::SupportedLanguage lang);
    void _back();
    void submit(const QString &text);
    void clear();
    void openHit(const learning::LearningConcept &topic, const learning::LearningLevel &level);
    // The crumbs' taps: back to the grid, the topic list or the picker.
    void toGrid();
    void toConcepts();
    void toPicker();

private:
    template <typename F> void update(F change) {
        change();
        m_rebuild();
    }
    std::function<void()> m_rebuild;
};

class LearningHubScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { levelGrid, conceptList, languagePicker, tutorial };
    struct Crumb {
        QString text;
        bool tappable;
        bool operator==(const Crumb &) const = default;
    };

    explicit LearningHubScreen(std::function<void()> onBack = {}, QWidget *parent = nullptr);

    const _LearningHubScreenState &state() const { return m_state; }
    View view() const;
    QWidget *body() const { return m_body; }
    QPushButton *backButton() const { return m_backButton; }
    QList<Crumb> crumbs() const;
    // The crumb widgets (tests tap them).
    QList<QLabel *> crumbLabels() const { return m_crumbs; }
    int rebuilds() const { return m_rebuilds; }

signals:
    // Root back without onBack while a page lies beneath: the page stack closes this page.
    void backRequested();

protected:
    void changeEvent(QEvent *event) override;

private:
    void rebuild();
    void goBack();
    QWidget *_buildBody();
    void _buildBreadcrumb();
    _LearningHubScreenState m_state;
    std::function<void()> m_onBack;
    QPushButton *m_backButton = nullptr;
    QWidget *m_crumbBar = nullptr;
    QList<QLabel *> m_crumbs;
    QWidget *m_body = nullptr;
    int m_rebuilds = 0;
    bool m_shownDark = false;
};
