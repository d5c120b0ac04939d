// The card dialog over the window: Enter presses its default action, wherever the focus is.
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "presentation/widgets/card_dialog.h"

namespace card_dialog_test {

namespace {

TEST(CardDialog, EnterPressesTheDefaultAction) {
    const struct {
        const char *what;
        const char *focus; // the field, or one of the buttons
        bool cancelMarkedDefault;
        bool confirmEnabled;
        QString pressed;
    } cases[] = {
        {"in a field: the right-most action", "field", false, true, "confirm"},
        {"on another button: still the default, not the focused one", "cancel", false, true, "confirm"},
        {"a button marked default wins", "field", true, true, "cancel"},
        {"a disabled action is passed over", "field", false, false, "cancel"},
    };
    for (const auto &c : cases) {
        QWidget host;
        host.resize(800, 600);
        host.show();
        QPointer<CardDialog> dialog = new CardDialog(&host, 400, "probeDialog");
        auto *field = new QLineEdit;
        dialog->content()->addWidget(field);
        QString pressed;
        auto *cancel = new QPushButton("Cancel");
        auto *confirm = new QPushButton("Confirm");
        QObject::connect(cancel, &QPushButton::clicked, [&] { pressed += "cancel"; });
        QObject::connect(confirm, &QPushButton::clicked, [&] { pressed += "confirm"; });
        dialog->actions()->addWidget(cancel);
        dialog->actions()->addWidget(confirm);
        cancel->setDefault(c.cancelMarkedDefault);
        confirm->setEnabled(c.confirmEnabled);
        dialog->open();
        QCoreApplication::processEvents();
        QWidget *focus = QString(c.focus) == "field" ? static_cast<QWidget *>(field) : cancel;
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Return);
        EXPECT_EQ(pressed, c.pressed) << c.what;
        delete dialog.data();
    }
}

} // namespace

} // namespace card_dialog_test
