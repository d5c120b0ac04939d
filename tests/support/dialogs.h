#pragma once
// Finding and answering the window-modal dialogs screens open, in widget tests.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTest>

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

} // namespace testdialogs
