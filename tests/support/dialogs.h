#pragma once
// Finding and answering the window-modal dialogs screens open, in widget tests.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

#include "presentation/widgets/overlay_panel.h"

namespace testdialogs {

// The visible dialog with the object name, waiting for it up to the limit; null when none came.
inline QDialog *dialogNamed(const QString &name, int timeoutMs = 20000) {
    QDialog *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::allWidgets())
                if (auto *d = qobject_cast<QDialog *>(w); d && d->objectName() == name && d->isVisible()) found = d;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

// Answers the "Forget this host key" confirmation with Forget, once it names both keys.
inline void forgetHostKey(const QString &storedFingerprint, const QString &offeredFingerprint) {
    QDialog *dialog = dialogNamed(QStringLiteral("hostKeyForgetDialog"));
    ASSERT_TRUE(dialog);
    const QString body = dialog->findChild<QLabel *>(QStringLiteral("dialogText"))->text();
    EXPECT_TRUE(body.contains(storedFingerprint) && body.contains(offeredFingerprint)) << body.toStdString();
    dialog->findChild<QAbstractButton *>(QStringLiteral("dialogConfirm"))->click();
}

// Clicks the button with the object name in that dialog; false when either is missing.
inline bool answer(const QString &dialog, const QString &button, int timeoutMs = 20000) {
    QDialog *d = dialogNamed(dialog, timeoutMs);
    if (!d) return false;
    auto *b = d->findChild<QAbstractButton *>(button);
    if (!b) return false;
    b->click();
    return true;
}

// The same for the in-window cards (a visible widget with the object name, not a QDialog).
inline QWidget *cardNamed(const QString &name, int timeoutMs = 20000) {
    QWidget *found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (QWidget *w : QApplication::allWidgets())
                if (w->objectName() == name && w->isVisible()) found = w;
            return found != nullptr;
        },
        timeoutMs);
    return found;
}

inline bool answerCard(const QString &card, const QString &button, int timeoutMs = 20000) {
    QWidget *c = cardNamed(card, timeoutMs);
    if (!c) return false;
    auto *b = c->findChild<QAbstractButton *>(button);
    if (!b) return false;
    b->click();
    return true;
}

// Runs `step` on the visible widget with the object name once it shows, from the event loop: for
// a dialog or sheet that a call about to be awaited opens.
inline void whenShown(const QString &name, std::function<void(QWidget *)> step) {
    QTimer::singleShot(0, [=] {
        for (QWidget *w : QApplication::allWidgets())
            if (w->objectName() == name && w->isVisible()) return step(w);
        whenShown(name, step);
    });
}

// Answers the next askConfirm() question, keeping its title and text when asked.
inline void answerConfirm(bool yes, QString *title = nullptr, QString *text = nullptr) {
    QTimer::singleShot(0, [=] {
        OverlayPanel *panel = activeConfirm();
        if (!panel) return answerConfirm(yes, title, text);
        if (title) *title = panel->findChild<QLabel *>("confirmTitle")->text();
        if (text) *text = panel->findChild<QLabel *>("confirmText")->text();
        panel->findChild<QPushButton *>(yes ? "confirmOk" : "confirmCancel")->click();
    });
}

} // namespace testdialogs
