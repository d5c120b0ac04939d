#include <gtest/gtest.h>

#include <QDir>
#include <QLineEdit>
#include <QTest>

#include "core/theme/app_theme.h"
#include "presentation/screens/streaming_hub/panel_checks.h"
#include "presentation/screens/streaming_hub/streaming_hub_screen.h"
#include "support/await.h"
#include "support/test_env.h"

namespace broker_panels_shots_test {

using namespace StreamingHub;
using panelchecks::pointAt;
using testawait::await;

// The four panels connected to the harness's brokers, light and dark (PNG files only when
// WF_SHOTS_DIR is set).
TEST(BrokerPanelsShots, ConnectedPanelsLightAndDark) {
    const QString dir = qEnvironmentVariable("WF_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set WF_SHOTS_DIR to write the screenshots";
    WF_REQUIRE_SERVER(mqtt, "MOSQUITTO");
    WF_REQUIRE_SERVER(nats, "NATS");
    WF_REQUIRE_SERVER(rabbit, "RABBITMQ");
    WF_REQUIRE_SERVER(redis, "REDIS_STREAMS");
    QDir().mkpath(dir);
    // MQTT and NATS: connected, then one subscription and one message each.
    const auto pubSub = [](auto *panel, const testenv::Server &server) {
        pointAt(*panel, server);
        await(panel->connectNow(), 20000);
        panel->subscribe();
        panel->publish();
    };
    for (const bool dark : {false, true}) {
        AppTheme::apply(dark);
        StreamingHubScreen s;
        s.resize(1280, 860);
        s.show();
        pubSub(s.mqttPanel(), mqtt);
        pubSub(s.natsPanel(), nats);
        RabbitPanel *r = s.rabbitPanel();
        pointAt(*r, rabbit);
        r->passCtrl()->setText(rabbit.password);
        await(r->connectNow(), 30000);
        await(r->consume(), 20000);
        await(r->publish(), 20000);
        RedisStreamsPanel *d = s.redisStreamsPanel();
        pointAt(*d, redis);
        d->userCtrl()->setText(redis.user);
        d->passCtrl()->setText(redis.password);
        await(d->connectNow(), 20000);
        await(d->xadd(), 10000);
        await(d->xread(), 10000);
        await(d->info(), 10000);
        QTest::qWait(600);
        const QString mode = dark ? QStringLiteral("dark") : QStringLiteral("light");
        const char *names[] = {"kafka", "mqtt", "nats", "rabbitmq", "redis_streams"};
        for (int i = 1; i < 5; ++i) {
            s.select(i);
            QTest::qWait(150);
            EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/") + QLatin1String(names[i]) + QLatin1Char('_') + mode + QStringLiteral(".png")));
        }
        s.resize(600, 860);
        s.select(1);
        QTest::qWait(150);
        EXPECT_TRUE(s.grab().save(dir + QStringLiteral("/mqtt_narrow_") + mode + QStringLiteral(".png")));
    }
    AppTheme::apply(false);
}

} // namespace broker_panels_shots_test
