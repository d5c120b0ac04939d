#pragma once
// The builder screen over a fixed catalogue, shown offscreen at 1,280 × 860: the three tables of
// qbfixture plus "bare" (no columns), "broken" (its schema call fails), "slow" (its schema
// call never answers while the test runs) and "wide" (30 columns, on request). Helpers press what a user presses.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPromise>
#include <QPushButton>
#include <QTest>
#include <memory>

#include "core/utils/async.h"
#include "presentation/screens/query_builder/query_builder_canvas.h"
#include "presentation/screens/query_builder/query_builder_fixture.h"
#include "presentation/screens/query_builder/query_builder_screen.h"

namespace qbscreen {

constexpr int kWaitMs = 10000;

struct Catalogue {
    QStringList tables{"users", "orders", "items", "bare", "broken", "slow"};
    // Answers kept open for "slow"; dropped (cancelled) with the catalogue.
    std::shared_ptr<QList<std::shared_ptr<QPromise<Rows>>>> pending = std::make_shared<QList<std::shared_ptr<QPromise<Rows>>>>();
};

inline QueryBuilderSource source(const Catalogue &cat, const QString &engine = QStringLiteral("MySQL")) {
    QueryBuilderSource src;
    src.engine = engine;
    src.database = QStringLiteral("shop");
    const QStringList tables = cat.tables;
    src.getTables = [tables](const QString &) {
        Rows rows;
        for (const QString &t : tables) rows << Row{{QStringLiteral("name"), t}};
        return async::ready(rows);
    };
    auto pending = cat.pending;
    src.getTableSchema = [pending](const QString &, const QString &table) -> QFuture<Rows> {
        if (table == QLatin1String("broken")) return async::failed<Rows>(QStringLiteral("Table 'shop.broken' doesn't exist"));
        if (table == QLatin1String("slow")) {
            auto p = async::startedPromise<Rows>();
            pending->append(p);
            return p->future();
        }
        if (table == QLatin1String("wide")) {
            Rows rows;
            for (int i = 0; i < 30; ++i)
                rows << Row{{QStringLiteral("column_name"), QStringLiteral("c%1").arg(i)}, {QStringLiteral("data_type"), QStringLiteral("text")}};
            return async::ready(rows);
        }
        return async::ready(qbfixture::fixedColumns(table));
    };
    return src;
}

inline std::unique_ptr<QueryBuilderScreen> show(const Catalogue &cat, const QString &initialSql = QString()) {
    auto s = std::make_unique<QueryBuilderScreen>(source(cat), initialSql);
    s->resize(1280, 860);
    s->show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s->state()._loadingTables; }, kWaitMs));
    QCoreApplication::processEvents();
    return s;
}

inline QWidget *child(QWidget &root, const QString &name) { return root.findChild<QWidget *>(name); }
inline QWidget *canvas(QueryBuilderScreen &s) { return child(s, QStringLiteral("qbCanvas")); }
inline QWidget *nodeView(QueryBuilderScreen &s, const QString &id) { return child(s, QStringLiteral("qbNode:") + id); }

inline bool loaded(QueryBuilderScreen &s, const QString &id) {
    return QTest::qWaitFor(
        [&] {
            const _TableNode *n = s.state()._node(id);
            return n && !n->loading;
        },
        kWaitMs);
}

// The palette entry's add button; the new node's id once its columns are in.
inline QString addByButton(QueryBuilderScreen &s, const QString &table) {
    QWidget *entry = child(s, QStringLiteral("qbTable:") + table);
    if (!entry) return QString();
    const int before = int(s.state()._nodes.size());
    entry->findChild<QPushButton *>(QStringLiteral("qbAddTable"))->click();
    if (s.state()._nodes.size() != before + 1) return QString();
    const QString id = s.state()._nodes.last().id;
    if (table != QLatin1String("slow")) {
        EXPECT_TRUE(loaded(s, id));
    }
    QCoreApplication::processEvents();
    return id;
}

inline QString aliasShown(QueryBuilderScreen &s, const QString &id) {
    QWidget *v = nodeView(s, id);
    return v ? v->findChild<QLabel *>(QStringLiteral("qbAlias"))->text() : QString();
}

// A table name dropped at a point of the canvas.
inline void drop(QueryBuilderScreen &s, const QString &table, const QPoint &at) {
    QMimeData mime;
    mime.setData(QString::fromLatin1(QueryBuilderCanvas::kTableMime), table.toUtf8());
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas(s), &enter);
    QDropEvent dropped(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(canvas(s), &dropped);
}

// A left-button drag on the widget by `delta`, in steps as a pointer moves.
inline void dragBy(QWidget *w, const QPoint &delta) {
    const QPointF start(10, 10);
    // The pointer's screen position does not follow the widget it moves.
    const QPointF origin = w->mapToGlobal(QPointF(0, 0));
    const auto send = [w, origin](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent e(type, local, origin + local, type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseButtonPress, start, Qt::LeftButton);
    for (int i = 1; i <= 4; ++i) send(QEvent::MouseMove, start + QPointF(delta) * i / 4, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, start + QPointF(delta), Qt::NoButton);
}

inline void tap(QWidget *w) { dragBy(w, QPoint(0, 0)); }

// Picks the entry with the text as a user does (the choice's activated signal).
inline bool choose(QComboBox *box, const QString &text) {
    const int i = box ? box->findText(text) : -1;
    if (i < 0) return false;
    box->setCurrentIndex(i);
    Q_EMIT box->activated(i);
    QCoreApplication::processEvents();
    return true;
}

// The open column menu's entry with the text.
inline bool menuPick(QueryBuilderScreen &s, const QString &nodeId, const QString &column, const QString &entry) {
    QWidget *row = child(*nodeView(s, nodeId), QStringLiteral("qbColumn:") + column);
    row->findChild<QPushButton *>(QStringLiteral("qbColumnMenu"))->click();
    auto *menu = s.findChild<QMenu *>(QStringLiteral("qbColumnMenuPopup"));
    if (!menu) return false;
    for (QAction *a : menu->actions())
        if (a->text() == entry) {
            a->trigger();
            menu->setObjectName(QString());
            menu->close();
            QCoreApplication::processEvents();
            return true;
        }
    return false;
}

} // namespace qbscreen
