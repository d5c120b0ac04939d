#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <memory>

#include "core/theme/app_theme.h"
#include "presentation/screens/shell/tool_screen_registry.h"
#include "presentation/screens/streaming_hub/streaming_hub_screen.h"
#include "presentation/widgets/unsaved_changes.h"
#include "presentation/screens/streaming_hub/hub_fakes.h"
#include "support/await.h"
#include "support/screenshot_folder.h"

namespace streaming_hub_screen_test {

namespace {

using namespace StreamingHub;
using namespace hubfakes;
using testawait::await;
using testawait::spinUntil;

// A panel attached as the hub attaches it, with its console.
struct AttachedPanel {
    AttachedPanel() {
        panel.attach();
        console = std::make_unique<Console>(panel.log());
    }
    BrokerPanel panel;
    std::unique_ptr<Console> console;
};

TEST(HubLog, KeepsTheNewest500LinesAndDropsLinesOutsideTheScreen) {
    BrokerPanel loose;
    loose.add(QStringLiteral("before the hub holds it"));
    EXPECT_TRUE(loose.log().logs().isEmpty());

    AttachedPanel p;
    for (int i = 1; i <= 501; ++i) p.panel.add(QStringLiteral("line %1").arg(i));
    const QStringList &logs = p.panel.log().logs();
    ASSERT_EQ(logs.size(), 500);
    EXPECT_EQ(logs.first(), QStringLiteral("line 2"));
    EXPECT_EQ(logs.last(), QStringLiteral("line 501")); // stored as given: no time stamp
    // One redraw for the whole burst, and the console shows what the log holds.
    ASSERT_TRUE(spinUntil([&] { return p.console->redraws() > 0; }, 2000));
    QTest::qWait(20);
    EXPECT_EQ(p.console->redraws(), 1);
    EXPECT_EQ(p.console->shownLines(), logs);

    p.panel.dispose();
    p.panel.add(QStringLiteral("after dispose"));
    EXPECT_EQ(p.panel.log().logs().last(), QStringLiteral("line 501"));
}

TEST(HubConsole, ColoursEachLineByHowItStartsAndShowsAPlaceholderWhenEmpty) {
    AttachedPanel p;
    EXPECT_TRUE(p.console->showsPlaceholder());
    const QColor red = QColor::fromRgba(kConsoleRed), green = QColor::fromRgba(kConsoleGreen);
    const QColor white = AppTheme::withOpacity(Qt::white, 0.70);
    const struct {
        QString line;
        QColor colour;
    } cases[] = {
        {QStringLiteral("ERR unknown command"), red},
        {QStringLiteral("✖ Koneksi ditutup broker."), red},
        {QStringLiteral("← Native OK"), green},
        {QStringLiteral("→ produced ke t"), white},
        {QStringLiteral(" ← a leading blank"), white},
        {QStringLiteral("sent ← later in the line"), white},
        {QStringLiteral("error in lower case"), white},
    };
    for (const auto &c : cases) p.panel.add(c.line);
    ASSERT_TRUE(spinUntil([&] { return !p.console->showsPlaceholder(); }, 2000));
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].line.toStdString());
        EXPECT_EQ(lineColor(cases[i].line), cases[i].colour);
        EXPECT_EQ(p.console->shownColor(i), cases[i].colour);
    }
    EXPECT_TRUE(p.console->view()->isReadOnly());
    EXPECT_TRUE(p.console->view()->textInteractionFlags() & Qt::TextSelectableByMouse);
}

TEST(HubConsole, StaysOnTheNewestLinesUnlessTheUserScrolledUp) {
    AttachedPanel p;
    p.console->resize(400, 120);
    p.console->show();
    for (int i = 0; i < 100; ++i) p.panel.add(QStringLiteral("line %1").arg(i));
    QScrollBar *bar = p.console->view()->verticalScrollBar();
    ASSERT_TRUE(spinUntil([&] { return bar->maximum() > 0 && bar->value() == bar->maximum(); }, 2000));
    bar->setValue(0);
    p.panel.add(QStringLiteral("one more"));
    ASSERT_TRUE(spinUntil([&] { return p.console->shownLines().last() == QStringLiteral("one more"); }, 2000));
    EXPECT_EQ(bar->value(), 0);
}

TEST(HubParts, FieldAndButtonOptions) {
    std::unique_ptr<FieldBox> plain(field(QStringLiteral("Host"), QStringLiteral("x")));
    EXPECT_TRUE(plain->mono());
    EXPECT_EQ(plain->edit()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(plain->edit()->font().family(), AppTheme::monospaceFont().family());
    std::unique_ptr<FieldBox> secret(field(QStringLiteral("Password"), QStringLiteral("pw"), FieldOptions{true, true}));
    EXPECT_EQ(secret->edit()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(secret->edit()->inputMethodHints() & Qt::ImhNoPredictiveText);
    std::unique_ptr<FieldBox> prose(field(QStringLiteral("Name"), {}, FieldOptions{false, false}));
    EXPECT_NE(prose->edit()->font().family(), AppTheme::monospaceFont().family());

    int pressed = 0;
    for (const bool filled : {true, false}) {
        SCOPED_TRACE(filled ? "filled" : "outlined");
        std::unique_ptr<QPushButton> idle(btn(QStringLiteral("Go"), QStringLiteral("send"), {}, ButtonOptions{QColor::fromRgba(kAccent), filled}));
        EXPECT_FALSE(idle->isEnabled());
        std::unique_ptr<QPushButton> live(btn(QStringLiteral("Go"), QStringLiteral("send"), [&] { ++pressed; }, ButtonOptions{QColor::fromRgba(kAccent), filled}));
        EXPECT_TRUE(live->isEnabled());
        live->click();
    }
    EXPECT_EQ(pressed, 2);
    std::unique_ptr<QLabel> dot(statusDot(true));
    EXPECT_TRUE(dot->styleSheet().contains(AppTheme::css(QColor::fromRgba(kDotConnected))));
    setStatusDot(dot.get(), false);
    EXPECT_TRUE(dot->styleSheet().contains(AppTheme::css(QColor::fromRgba(kDotIdle))));
}

TEST(HubScreen, OpensFromTheShellWithFiveProtocolsAndSwitchesRailAt760) {
    std::unique_ptr<QWidget> fromShell(ToolScreens::create(QStringLiteral("streaming"), {}));
    ASSERT_NE(qobject_cast<StreamingHubScreen *>(fromShell.get()), nullptr);

    StreamingHubScreen s;
    QStringList labels;
    for (const Proto &p : protocols()) labels << p.label;
    EXPECT_EQ(labels, (QStringList{"Kafka", "MQTT", "NATS", "RabbitMQ", "Redis Streams"}));
    EXPECT_EQ(s.selected(), 0);
    EXPECT_EQ(s.shownPanel(), s.kafkaPanel());
    s.show();
    for (const auto &[width, wide] : {std::pair{760, true}, std::pair{759, false}, std::pair{1280, true}}) {
        SCOPED_TRACE(width);
        s.resize(width, 700);
        QTest::qWait(10);
        EXPECT_EQ(s.wideRail(), wide);
        EXPECT_EQ(s.desktopRail()->isVisible(), wide);
        EXPECT_EQ(s.mobileRail()->isVisible(), !wide);
        if (wide) {
            EXPECT_EQ(s.desktopRail()->width(), 168);
        }
    }
    s.resize(600, 700);
    s.railChips().at(3)->click();
    EXPECT_EQ(s.selected(), 3);
    EXPECT_TRUE(s.railChips().at(3)->isChecked());
    s.railChips().at(3)->click(); // a chip chosen again stays chosen
    EXPECT_EQ(s.selected(), 3);
    EXPECT_TRUE(s.railChips().at(3)->isChecked());
    EXPECT_EQ(s.shownPanel(), s.rabbitPanel());
    ASSERT_NE(s.rabbitPanel(), nullptr);
    EXPECT_TRUE(s.rabbitPanel()->console()->showsPlaceholder());
}

TEST(HubScreen, AnotherProtocolKeepsTheKafkaPanelsFieldsConnectionAndLog) {
    KafkaBrokerFake fake({answer(metadataBody({{1, "b1", 9092}}, 1, {{"orders", 3}}))});
    StreamingHubScreen s;
    KafkaPanel *kafka = s.kafkaPanel();
    kafka->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
    kafka->portCtrl()->setText(QString::number(fake.port()));
    await(kafka->connectNow(), 15000);
    ASSERT_TRUE(kafka->isConnected());
    kafka->valueCtrl()->setText(QStringLiteral("typed"));
    const QStringList logs = kafka->log().logs();
    s.railEntries().at(1)->click();
    EXPECT_EQ(s.shownPanel(), s.panel(1));
    s.railEntries().at(0)->click();
    EXPECT_EQ(s.shownPanel(), kafka);
    EXPECT_TRUE(kafka->isConnected());
    EXPECT_EQ(kafka->client()->port(), fake.port());
    EXPECT_EQ(kafka->valueCtrl()->text(), QStringLiteral("typed"));
    EXPECT_EQ(kafka->log().logs(), logs);
    EXPECT_EQ(fake.connections, 1);

    // Closing the hub with a value typed and not produced asks first.
    EXPECT_EQ(Unsaved::holders(&s).size(), 1);
    Unsaved::discardAll(Unsaved::holders(&s));
    EXPECT_TRUE(Unsaved::holders(&s).isEmpty());
}

TEST(HubScreen, FollowsAThemeChangeWhileOpen) {
    AppTheme::apply(false);
    StreamingHubScreen s;
    s.show();
    auto *box = s.kafkaPanel()->findChild<FieldBox *>();
    ASSERT_NE(box, nullptr);
    AppTheme::apply(true);
    const QString dark = AppTheme::css(AppTheme::colors().inputFill);
    EXPECT_TRUE(spinUntil([&] { return box->styleSheet().contains(dark); }, 2000)) << box->styleSheet().toStdString();
    AppTheme::apply(false);
}

// The hub with each protocol chosen and the Kafka panel connected, light and dark
// (by hand: WF_SCREENSHOT=/tmp/x.png).
TEST(HubScreen, AsShown) {
    if (!qEnvironmentVariableIsSet("WF_SCREENSHOT")) GTEST_SKIP() << "WF_SCREENSHOT not set";
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        const QString tone = dark ? "dark" : "light";
        KafkaBrokerFake fake({answer(metadataBody({{1, "broker-1.kafka.internal", 9092}, {2, "broker-2.kafka.internal", 9092}}, 1,
                                                  {{"orders", 6}, {"payments", 3}, {"audit-log", 1}, {"user-events", 12}})),
                              answer(listOffsetsAnswer(0)), answer(fetchAnswer(0, 4))});
        StreamingHubScreen s;
        s.resize(1280, 860);
        s.show();
        KafkaPanel *kafka = s.kafkaPanel();
        kafka->hostCtrl()->setText(QStringLiteral("127.0.0.1"));
        kafka->portCtrl()->setText(QString::number(fake.port()));
        await(kafka->connectNow(), 15000);
        await(kafka->consume(), 15000);
        kafka->add(QStringLiteral("✖ Timeout menunggu respons broker."));
        QTest::qWait(200);
        shotfolder::save(s, "kafka-" + tone);
        for (int i = 1; i < protocols().size(); ++i) {
            s.select(i);
            QTest::qWait(50);
            shotfolder::save(s, protocols().at(i).label.toLower().replace(' ', '-') + "-" + tone);
        }
        s.select(0);
        s.resize(700, 860);
        QTest::qWait(200);
        shotfolder::save(s, "narrow-" + tone);
        s.resize(1280, 860);
        RestProxyFake proxy;
        proxy.records = Json::parse(R"([{"topic":"orders","key":null,"value":{"id":7,"total":12.5},"partition":0,"offset":7}])");
        await(kafka->disconnectNow(), 15000);
        kafka->setRestMode(true);
        kafka->restUrlCtrl()->setText(proxy.url());
        await(kafka->connectNow(), 15000);
        await(kafka->consume(), 15000);
        QTest::qWait(200);
        shotfolder::save(s, "kafka-rest-" + tone);
        Unsaved::discardAll(Unsaved::holders(&s));
    }
    AppTheme::apply(false);
}

} // namespace

} // namespace streaming_hub_screen_test
