#pragma once
// The body of a list of saved records filed into nested groups: the connections list, the SSH
// host list, and the account and profile lists that follow them. It paints the rows of
// SavedProfileListModel::layout one by one, only those in view, so thousands of records stay
// cheap: group headers (the group's colour, the count of its subtree, a button that adds a
// sub-group, an arrow that collapses it), the records' cards, section dividers and the hint
// under an empty group. And it does the pointer work every such list shares: a click opens a
// card or runs one of its actions (in select mode it toggles the card's selection); a short
// hold lifts a card to drop it on a group header; the grip before a card of the manual order
// drags it to a new place; a quick sideways drag to the left asks to delete the card.
//
// Who owns what: the list keeps a copy of the rows it is given and never writes a record or a
// group. It asks through its signals (records by id, groups by id); the screen writes its store
// and hands the list new rows. A record type derives from this class and gives what is its own:
// the record behind a row's record index (its id), the card painter (grip and swipe included),
// the card's actions (the list lines them up at the card's right) and their tool tips, the drag
// picture, whether a record may drop on a group, and any collapsible folder of its own. Look
// and Texts hold everything else the list paints and names, so each list keeps its own look on
// the one body; a new list takes the defaults. GUI thread only.
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <optional>

#include "presentation/widgets/saved_profile_list_model.h"

class SavedProfileList : public QWidget {
    Q_OBJECT
public:
    using Row = SavedProfileListModel::Row;

    enum class Hit { none, card, action, grip, header, headerAdd, folder };
    struct HitResult {
        Hit hit = Hit::none;
        int row = -1;
        int action = -1; // Hit::action: the record type's number for it
    };

    // How a group header is drawn, in the group's colour. The defaults of HeaderLook, DividerLook
    // and Look are the connections list's: a new list takes them as they are.
    struct HeaderLook {
        qreal radius = 14;
        qreal inset = 1; // the outline's distance inside the row's box
        // Opacities of the colour: the box, the box under the mouse, its outline.
        qreal fill = 0.07, mouseFill = 0.07, border = 0.25;
        // Each of the three rings round the header a card would drop on, and how much rounder
        // each is than the one inside it.
        qreal glow = 0.05;
        int glowRounding = 2;
        int tileRadius = 9;
        int textGap = 12; // between the colour tile and the name
        int nameTop = 9;  // the name's top below the box's
        int countGap = 2; // between the name and the count line
        int nameMin = 30; // the narrowest an elided name gets
        // The badge a drop target shows after its name: a filled pill, else an outlined chip.
        bool pillBadge = false;
        int badgeRoom = 80;      // kept free for the badge when eliding the name; 0: the badge's width
        int addRight = 71;       // the add-a-sub-group button's left edge, from the box's right
        int textEnd = 9;         // between the texts and that button
        int addInset = 6;        // of the button's icon
        qreal addIcon = 1;       // the icon's opacity
        bool addLights = true;   // the button lights under the mouse
        int arrowRight = 35;     // the arrow's left edge, from the box's right
        int arrowNudge = -1;     // the arrow's icon, moved this far up and to the left
        bool arrowTurns = false; // the arrow turns over 200 ms when the group opens or closes
    };
    struct DividerLook {
        int middle = 19; // the line's height in the row
        qreal letterSpacing = 1.4;
        int textHeight = 18;
        int lineGap = 8;  // between the title and the line
        qreal line = 0.6; // the line's opacity
        int lineEnd = 0;  // the line's end, from the list's right padding
    };
    struct Look {
        // Row heights, and where the boxes sit in them (below the row's top, above its bottom).
        int headerHeight = 60, headerTop = 0, headerBottom = 6;
        int cardHeight = 72, selectCardHeight = 64, cardTop = 0, cardBottom = 8;
        int dividerHeight = 38, hintHeight = 28;
        // A card's actions: squares in a row at its right, centred on its middle.
        int actionSize = 30, actionGap = 6, actionMargin = 11;
        int grip = 22;     // the strip before a card of the manual order
        int gripSlack = 0; // how far above and below the card the grip still takes a press
        int preferredWidth = 400;
        qreal swipe = 0.35; // the share of the card's width a swipe passes to ask for the delete
        // The reorder line: from the top of the card it goes before, from the bottom of the
        // card it follows.
        int insertAbove = -1, insertBelow = 4;
        bool glyphIcons = false; // icons drawn as the icon font's glyphs, else as icons
        HeaderLook header;
        DividerLook divider;
        int hintIndent = 48;
        qreal hintInk = 0.8;
    };
    struct Texts {
        // String-table keys, read when painted so that a new language shows at once.
        QString dropHere;                  // the badge on a group a card would drop on
        QString emptyGroup;                // the hint under an empty group
        std::function<QString(int)> count; // a header's count line
        QString recordMime, reorderMime;   // of the dragged record's id, of its reorder index
        // A card dragged by its grip may drop on a group too, not only between the cards.
        bool gripDropsOnGroups = true;
    };

    static constexpr int kPad = 16;    // left and right of the rows
    static constexpr int kIndent = 16; // a depth step
    static constexpr int kLiftMs = 250;
    static constexpr int kArrowMs = 200;

    SavedProfileList(Look look, Texts texts, QWidget *parent = nullptr);

    // One card row per record, in record order, none movable: a list without groups.
    static QList<Row> cardRows(int count);
    // selected and the drop group are ids; select mode makes a click toggle a card.
    void setRows(QList<Row> rows, bool selectMode, QSet<QString> selected, std::optional<QString> dropGroupId);
    const QList<Row> &rows() const { return m_rows; }
    const Look &look() const { return m_look; }

    // Geometry, in this widget's coordinates.
    int rowTop(int row) const;
    int rowHeight(int row) const;
    int rowAt(int y) const;
    QRect cardRect(int row) const; // the card, header or folder box of a row
    QRect headerAddRect(int row) const;
    // Where a card row shows one of its actions; empty when it does not show it. The default
    // lines them up at the card's right; a card with its own row of actions places them itself.
    virtual QRect actionRect(int row, int action) const;
    HitResult hitTest(const QPoint &pos) const;
    int rowOfRecord(const QString &id) const;
    int rowOfGroup(const QString &groupId) const;
    QString toolTipAt(const QPoint &pos) const;
    // The id of the card being dragged, empty when none (its card is drawn faded).
    const QString &draggingId() const { return m_draggingId; }

    QSize sizeHint() const override;

Q_SIGNALS:
    void opened(const QString &id);
    void actionTriggered(const QString &id, int action);
    void selectToggled(const QString &id);
    void swipeDeleteRequested(const QString &id);
    // A card lifted by a hold and let go where it was.
    void heldInPlace(const QString &id);
    // A header (its key is the group id) or a folder of the list's own.
    void folderToggled(const QString &key);
    void addSubgroupRequested(const QString &groupId);
    void dragHoverChanged(const std::optional<QString> &groupId);
    void droppedOnGroup(const QString &id, const QString &groupId);
    // A card of the manual order moved: to counts the moved card itself; never a move that
    // leaves the order as it is.
    void reorderRequested(int from, int to);

protected:
    // The record type's part. Records are the rows' record indexes.
    virtual QString recordId(int record) const = 0;
    // The card of a card row in its box, with its grip (left of the box, for a card of the
    // manual order) and what a swipe uncovers (swipeOffset).
    virtual void paintCard(QPainter &p, int row, const QRect &box) const = 0;
    virtual void paintFolder(QPainter &, int, const QRect &) const {}
    // The actions a card row shows, left to right, in the record type's numbers.
    virtual QList<int> actionsOf(int) const { return {}; }
    template <typename Action> static QList<int> numbers(const QList<Action> &actions) {
        QList<int> out;
        for (Action a : actions) out << int(a);
        return out;
    }
    virtual QString toolTipFor(const HitResult &) const { return {}; }
    virtual bool canSwipe(int) const { return false; }
    virtual bool dropAllowed(int record, const QString &groupId) const = 0;
    // The picture that follows the pointer, and the point of it under the pointer.
    virtual QPixmap dragPicture(int row, QPoint *hotSpot) const = 0;
    // New rows have been laid out.
    virtual void rowsChanged() {}

    // What the painters read.
    bool selectMode() const { return m_selectMode; }
    bool isSelected(const QString &id) const { return m_selected.contains(id); }
    QPoint hoverPos() const { return m_hoverPos; }
    int swipeOffset(int row) const { return row == m_swipeRow ? m_swipeDx : 0; }
    QPoint pressPos() const { return m_pressPos; }
    // An icon in the look's way of drawing them.
    void drawIcon(QPainter &p, const QString &name, const QColor &color, const QRect &r) const;
    // A rounded chip with a label (and an icon before it), vertically centred on centreY; the
    // fill and the border are opacities of the colour (no border for 0). Returns its width.
    int drawChip(QPainter &p, int x, int centreY, const QString &text, const QColor &color, qreal fill, qreal border,
                 const QString &icon = {}) const;
    // A header's or folder's arrow at the right of its box: down when open, right when closed.
    void drawArrow(QPainter &p, const QRect &box, qreal turn) const;

    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void relayout();
    void paintHeader(QPainter &p, int row, const QRect &r) const;
    void paintDivider(QPainter &p, int row, const QRect &r) const;
    void paintHint(QPainter &p, int row) const;
    void paintInsertLine(QPainter &p) const;
    void startDrag(int row, bool byGrip);
    void setDropGroup(const std::optional<QString> &groupId);
    int reorderInsertAt(int y) const;

    Look m_look;
    Texts m_texts;
    QList<Row> m_rows;
    QList<int> m_tops;
    int m_total = 0;
    bool m_selectMode = false;
    QSet<QString> m_selected;
    std::optional<QString> m_dropGroup;

    // Arrows turn over kArrowMs: the collapsed state each header showed last, and since when a
    // header's arrow has been turning.
    QHash<QString, bool> m_shownCollapsed;
    QHash<QString, qint64> m_turnStarted;
    QElapsedTimer m_clock;
    QTimer m_turnTick;

    // Pointer state.
    HitResult m_press;
    QPoint m_pressPos;
    QTimer m_lift;
    QElapsedTimer m_pressClock;
    bool m_lifted = false;
    QString m_draggingId;
    int m_swipeRow = -1;
    int m_swipeDx = 0;
    int m_reorderInsert = -1;
    QPoint m_hoverPos{-1, -1};
};
