#include <QApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QPixmap>
#include <gtest/gtest.h>

#include "presentation/widgets/saved_profile_list.h"
#include "support/qt_printers.h"

namespace saved_profile_list_test {

namespace {
using Model = SavedProfileListModel::Input;

// A record type of its own: bookmarks in folders, with a pin and a delete action. An archived
// bookmark shows only the delete action, is not swiped and is not filed anywhere.
struct Bookmark {
    QString id;
    std::optional<QString> folder;
    bool archived = false;
};

constexpr const char *kMime = "application/x-test-bookmark";
constexpr const char *kOrderMime = "application/x-test-bookmark-order";

class BookmarkList : public SavedProfileList {
public:
    enum Action { pin, remove };

    explicit BookmarkList(bool gripDropsOnGroups = true)
        : SavedProfileList(Look(), {.dropHere = QStringLiteral("drop"),
                                    .emptyGroup = QStringLiteral("empty"),
                                    .recordMime = QString::fromLatin1(kMime),
                                    .reorderMime = QString::fromLatin1(kOrderMime),
                                    .gripDropsOnGroups = gripDropsOnGroups}) {
        resize(600, 100);
    }
    void show(QList<Bookmark> bookmarks, const QList<SshGroup> &folders, bool selectMode = false) {
        marks = std::move(bookmarks);
        Model in;
        for (const auto &b : marks) {
            SavedProfileListModel::Item item;
            item.id = b.id;
            item.groupId = b.folder;
            in.items << item;
        }
        in.groups = folders;
        SavedProfileListModel::Section loose;
        loose.manualOrder = true;
        in.sections = {loose};
        setRows(SavedProfileListModel::layout(in).rows, selectMode, {}, std::nullopt);
    }
    QPoint centreOf(const QString &id) const { return cardRect(rowOfRecord(id)).center(); }
    QPoint actionOf(const QString &id, Action a) const { return actionRect(rowOfRecord(id), a).center(); }

    QList<Bookmark> marks;

protected:
    QString recordId(int record) const override { return marks[record].id; }
    void paintCard(QPainter &, int, const QRect &) const override {}
    QList<int> actionsOf(int row) const override {
        if (marks[rows()[row].record].archived) return {remove};
        return {pin, remove};
    }
    QString toolTipFor(const HitResult &h) const override {
        return h.hit == Hit::action ? QStringLiteral("action %1").arg(h.action) : QString();
    }
    bool canSwipe(int row) const override { return !marks[rows()[row].record].archived; }
    bool dropAllowed(int record, const QString &groupId) const override {
        return !marks[record].archived && marks[record].folder != groupId;
    }
    QPixmap dragPicture(int, QPoint *hotSpot) const override {
        *hotSpot = {};
        return QPixmap(8, 8);
    }
};

class SavedProfileListTest : public ::testing::Test {
protected:
    void SetUp() override { watch(list); }
    // Everything the list asks for, as "what:arguments".
    void watch(BookmarkList &l) {
        QObject::connect(&l, &SavedProfileList::opened, [this](const QString &id) { log << "open:" + id; });
        QObject::connect(&l, &SavedProfileList::actionTriggered,
                         [this](const QString &id, int a) { log << QString("action:%1:%2").arg(id).arg(a); });
        QObject::connect(&l, &SavedProfileList::selectToggled, [this](const QString &id) { log << "select:" + id; });
        QObject::connect(&l, &SavedProfileList::swipeDeleteRequested, [this](const QString &id) { log << "swipe:" + id; });
        QObject::connect(&l, &SavedProfileList::folderToggled, [this](const QString &key) { log << "fold:" + key; });
        QObject::connect(&l, &SavedProfileList::addSubgroupRequested, [this](const QString &id) { log << "add:" + id; });
        QObject::connect(&l, &SavedProfileList::dragHoverChanged,
                         [this](const std::optional<QString> &id) { log << "hover:" + id.value_or("-"); });
        QObject::connect(&l, &SavedProfileList::droppedOnGroup,
                         [this](const QString &id, const QString &g) { log << "drop:" + id + ":" + g; });
        QObject::connect(&l, &SavedProfileList::reorderRequested,
                         [this](int from, int to) { log << QString("reorder:%1:%2").arg(from).arg(to); });
    }
    static void mouse(QWidget *w, QEvent::Type type, const QPoint &pos, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(pos), w->mapToGlobal(QPointF(pos)), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // A press at from, moves through the points, a release at the last.
    void gesture(QWidget *w, const QPoint &from, const QList<QPoint> &moves) {
        mouse(w, QEvent::MouseButtonPress, from, Qt::LeftButton);
        for (const auto &p : moves) mouse(w, QEvent::MouseMove, p, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, moves.isEmpty() ? from : moves.last(), Qt::NoButton);
    }
    // A drag of id (by its grip when order is set) over pos, dropped there when drop is set.
    static bool dragOver(QWidget *w, const QString &id, const QPoint &pos, std::optional<int> order, bool drop) {
        QMimeData mime;
        mime.setData(kMime, id.toUtf8());
        if (order) mime.setData(kOrderMime, QByteArray::number(*order));
        QDragEnterEvent enter(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &enter);
        QDragMoveEvent move(pos, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(w, &move);
        if (drop) {
            QDropEvent put(QPointF(pos), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(w, &put);
        } else {
            QDragLeaveEvent leave;
            QApplication::sendEvent(w, &leave);
        }
        return move.isAccepted();
    }

    const QList<SshGroup> folders = {SshGroup::create("Work"), SshGroup::create("Home")};
    const QList<Bookmark> marks = {{"wiki", folders[0].id}, {"news"}, {"mail"}, {"old", std::nullopt, true}};
    BookmarkList list;
    QStringList log;
};
} // namespace

TEST_F(SavedProfileListTest, ClicksOpenRunActionsAndFold) {
    list.show(marks, folders);
    const QRect work = list.cardRect(list.rowOfGroup(folders[0].id));
    const struct {
        const char *what;
        QPoint at;
        QString expected;
    } cases[] = {
        {"a card", list.centreOf("news") - QPoint(100, 0), "open:news"},
        {"an action", list.actionOf("news", BookmarkList::pin), "action:news:0"},
        {"the other action", list.actionOf("old", BookmarkList::remove), "action:old:1"},
        {"a header", work.center(), "fold:" + folders[0].id},
        {"the header's add button", list.headerAddRect(list.rowOfGroup(folders[0].id)).center(), "add:" + folders[0].id},
        {"beside the cards", QPoint(4, list.centreOf("news").y()), ""},
    };
    for (const auto &c : cases) {
        log.clear();
        gesture(&list, c.at, {});
        EXPECT_EQ(log.join(' '), c.expected) << c.what;
    }
    EXPECT_EQ(list.toolTipAt(list.actionOf("news", BookmarkList::remove)), "action 1");
    EXPECT_TRUE(list.actionRect(list.rowOfRecord("old"), BookmarkList::pin).isNull()) << "an action the card does not show";

    // A press let go on another card does nothing; in select mode a click toggles the card.
    log.clear();
    gesture(&list, list.centreOf("news"), {list.centreOf("mail")});
    EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();
    list.show(marks, folders, true);
    gesture(&list, list.centreOf("mail"), {});
    EXPECT_EQ(log, QStringList({"select:mail"}));
}

TEST_F(SavedProfileListTest, QuickMovesSwipeOrLetGo) {
    list.show(marks, folders);
    const QRect card = list.cardRect(list.rowOfRecord("news"));
    const QPoint start = card.center();
    const QPoint far = start - QPoint(card.width() / 2, 0);
    const struct {
        const char *what;
        QString id;
        QList<QPoint> moves;
        QString expected;
    } cases[] = {
        {"past the share of the width", "news", {start - QPoint(20, 0), far}, "swipe:news"},
        {"a short one slides back", "news", {start - QPoint(20, 0), start - QPoint(40, 0)}, ""},
        {"a move downwards lets the card go", "news", {start + QPoint(0, 20)}, ""},
        {"a card that is not swiped", "old", {start - QPoint(20, 0), far}, ""},
    };
    for (const auto &c : cases) {
        log.clear();
        const QPoint from = list.centreOf(c.id);
        QList<QPoint> moves;
        for (const auto &p : c.moves) moves << QPoint(p.x(), from.y() + p.y() - start.y());
        gesture(&list, from, moves);
        EXPECT_EQ(log.join(' '), c.expected) << c.what;
    }
    // Only a card about to lift takes a move: a header still folds.
    log.clear();
    const QPoint header = list.cardRect(list.rowOfGroup(folders[1].id)).center();
    gesture(&list, header, {header + QPoint(12, 0)});
    EXPECT_EQ(log, QStringList({"fold:" + folders[1].id}));
}

TEST_F(SavedProfileListTest, DragsFileIntoOtherGroupsAndReorderTheLooseOnes) {
    list.show(marks, folders);
    const QPoint work = list.cardRect(list.rowOfGroup(folders[0].id)).center();
    EXPECT_TRUE(dragOver(&list, "news", work, std::nullopt, true));
    EXPECT_EQ(log, QStringList({"hover:" + folders[0].id, "hover:-", "drop:news:" + folders[0].id}));

    // Its own group and a record the type refuses are not drop targets.
    log.clear();
    EXPECT_FALSE(dragOver(&list, "wiki", work, std::nullopt, false));
    EXPECT_FALSE(dragOver(&list, "old", work, std::nullopt, false));
    EXPECT_TRUE(log.isEmpty()) << log.join(' ').toStdString();

    // The loose cards carry grips: news, mail, old in the order set by hand.
    const int newsRow = list.rowOfRecord("news");
    EXPECT_EQ(list.rows()[newsRow].reorderIndex, 0);
    EXPECT_EQ(list.hitTest(list.cardRect(newsRow).topLeft() + QPoint(-4, 4)).hit, SavedProfileList::Hit::grip);
    const int oldRow = list.rowOfRecord("old");
    const QPoint belowAll(100, list.rowTop(oldRow) + list.rowHeight(oldRow) - 2);
    const QPoint onMail(100, list.rowTop(list.rowOfRecord("mail")) + 2);
    log.clear();
    EXPECT_TRUE(dragOver(&list, "news", belowAll, 0, true));
    EXPECT_TRUE(dragOver(&list, "news", onMail, 0, true)) << "right below itself";
    EXPECT_EQ(log, QStringList({"reorder:0:3"})) << "a move that changes nothing is not asked for";

    // A grip's drag may file the card too, unless the list keeps grips to the order.
    log.clear();
    EXPECT_TRUE(dragOver(&list, "news", work, 0, true));
    EXPECT_EQ(log.last(), "drop:news:" + folders[0].id);
    BookmarkList ordered(false);
    watch(ordered);
    ordered.show(marks, folders);
    log.clear();
    dragOver(&ordered, "news", ordered.cardRect(ordered.rowOfGroup(folders[0].id)).center(), 0, true);
    EXPECT_TRUE(log.filter("drop:").isEmpty()) << log.join(' ').toStdString();
}

} // namespace saved_profile_list_test
