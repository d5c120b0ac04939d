#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "presentation/screens/ssh_terminal/port_forward_dialog.h"
#include "support/qt_printers.h"

namespace port_forward_dialog_test {

namespace {

TEST(PortForwardInputTest, PortsAreIntegersWithASignDecimalOrHex) {
    const struct {
        QString text;
        std::optional<int> port;
    } cases[] = {
        {" 8080 ", 8080}, {"+80", 80},          {"-1", -1},           {"0x1F90", 8080},
        {"-0x10", -16},   {"0", 0},             {"70000", 70000},     {"abc", std::nullopt},
        {"", std::nullopt}, {"0x", std::nullopt}, {"12a", std::nullopt}, {"1F90", std::nullopt},
        {"+-5", std::nullopt}, {"8 080", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const auto &c : cases) EXPECT_EQ(PortForwardInput::parsePort(c.text), c.port) << c.text.toStdString();
}

TEST(PortForwardInputTest, OpenNeedsTwoPortsAndAHost) {
    EXPECT_EQ(PortForwardInput::read(" 8080 ", "127.0.0.1", "5432"), (PortForwardSpec{8080, "127.0.0.1", 5432}));
    EXPECT_EQ(PortForwardInput::read("0", "  db.internal  ", "0x1F90"), (PortForwardSpec{0, "db.internal", 8080}));
    EXPECT_EQ(PortForwardInput::read("", "127.0.0.1", "5432"), std::nullopt);
    EXPECT_EQ(PortForwardInput::read("8080", "127.0.0.1", "pg"), std::nullopt);
    EXPECT_EQ(PortForwardInput::read("8080", "   ", "5432"), std::nullopt);
}

TEST(PortForwardDialogTest, BadInputKeepsTheDialogOpenAndGoodInputAnswers) {
    AppStrings::setLanguage("en");
    QWidget host;
    host.resize(700, 500);
    host.show();
    auto result = showPortForwardDialog(&host);
    QWidget *card = host.findChild<QWidget *>("portForwardDialog");
    ASSERT_NE(card, nullptr);
    auto *local = card->findChild<QLineEdit *>("pfLocalPort");
    auto *remoteHost = card->findChild<QLineEdit *>("pfRemoteHost");
    auto *remotePort = card->findChild<QLineEdit *>("pfRemotePort");
    EXPECT_EQ(remoteHost->text(), "127.0.0.1");
    auto *open = card->findChild<QPushButton *>("dialogConfirm");
    local->setText("8080");
    remotePort->setText("letters");
    open->click();
    QTest::qWait(20);
    EXPECT_FALSE(result.isFinished());
    EXPECT_TRUE(card->isVisible());
    remotePort->setText("5432");
    remoteHost->setText(" 10.0.0.5 ");
    open->click();
    ASSERT_TRUE(async::waitFor(result, 2000));
    EXPECT_EQ(result.result(), (PortForwardSpec{8080, "10.0.0.5", 5432}));

    auto cancelled = showPortForwardDialog(&host);
    QTest::qWait(20);
    for (QWidget *w : host.findChildren<QWidget *>("portForwardDialog"))
        if (w->isVisible()) w->findChild<QPushButton *>("dialogCancel")->click();
    ASSERT_TRUE(async::waitFor(cancelled, 2000));
    EXPECT_EQ(cancelled.result(), std::nullopt);
}

} // namespace

} // namespace port_forward_dialog_test
