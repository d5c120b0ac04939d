#pragma once
// Continuing the Docker manager's futures on a widget: `ok` with the result, or `fail` with
// the failure's text and whether the docker program could not be started. Both run on the
// widget's thread and only while it exists.
#include <QFuture>
#include <QColor>
#include <QObject>
#include <QPalette>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QString>
#include <exception>

#include "core/utils/async.h"
#include "domain/services/docker/docker_engine.h"

namespace docker_async {
// The Docker manager's page colour under a widget, painted (a scroll area's viewport would
// otherwise show whatever was there before).
inline void paintPage(QWidget *w, bool dark) {
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, dark ? QColor(0x0D1117) : QColor(0xF8FAFC));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

template <typename T, typename Ok, typename Fail> void whenDone(QObject *context, const QFuture<T> &future, Ok ok, Fail fail) {
    async::ended(future).then(context, [future, ok = std::move(ok), fail = std::move(fail)](QFuture<void>) mutable {
        QFuture<T> done(future);
        try {
            done.waitForFinished();
            ok(done.result());
        } catch (const DockerStartFailure &e) {
            fail(e.message(), true);
        } catch (const AppException &e) {
            fail(e.message(), false);
        } catch (const std::exception &e) {
            fail(QString::fromUtf8(e.what()), false);
        }
    });
}
// A scrolling list of cards on the page colour, with the cards from top to bottom.
inline QScrollArea *cardList(const QString &name, bool dark, const QList<QWidget *> &cards, int spacing) {
    auto *scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *list = new QWidget;
    paintPage(scroll->viewport(), dark);
    paintPage(list, dark);
    auto *v = new QVBoxLayout(list);
    v->setContentsMargins(0, 0, 8, 0);
    v->setSpacing(spacing);
    for (QWidget *card : cards) v->addWidget(card);
    v->addStretch(1);
    scroll->setWidget(list);
    return scroll;
}
} // namespace docker_async
