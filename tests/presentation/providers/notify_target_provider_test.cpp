// The notification-target store over the real SecureStore with a key file in a temporary
// folder: the read defaults, firingFor, the notifications of update and remove, the protected
// form of every stored element, and what an unreadable element leaves behind.
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>

#include "domain/services/security/secure_store.h"
#include "platform/preferences.h"
#include "presentation/providers/notify_target_provider.h"
#include "support/await.h"
#include "support/qt_printers.h"
#include "support/test_env.h"

namespace notify_target_provider_test {

namespace {
using testawait::await;

NotifyTarget target(const QString &id, bool enabled = true, bool onSuccess = true, bool onFailure = true) {
    NotifyTarget t = NotifyTarget::create(NotifyPlatform::slack);
    t.id = id;
    t.enabled = enabled;
    t.onSuccess = onSuccess;
    t.onFailure = onFailure;
    t.webhookUrl = "https://hooks.example/" + id;
    return t;
}

QStringList ids(const QList<NotifyTarget> &list) {
    QStringList out;
    for (const auto &t : list) out << t.id;
    return out;
}

class NotifyTargetProviderTest : public testenv::KeyFilesTest {
protected:
    static Preferences &prefs() { return Preferences::instance(); }
    static QString key() { return QString::fromLatin1(NotifyTargetProvider::kKey); }
    static std::unique_ptr<NotifyTargetProvider> loaded() {
        auto p = std::make_unique<NotifyTargetProvider>();
        await(p->load(), 5000);
        return p;
    }
    static QStringList stored() { return prefs().getStringList(key()).value_or(QStringList{"<absent>"}); }
    static QString revealed(const QString &text) { return await(SecureStore::reveal(text), 5000); }
};

} // namespace

TEST(NotifyTargetTest, ReadDefaults) {
    struct Case {
        const char *json;
        NotifyPlatform platform;
        QString label;
        bool enabled, onSuccess, onFailure;
    };
    const Case cases[] = {
        {R"({"id":"a"})", NotifyPlatform::telegram, "Notify", true, true, true},
        {R"({"id":"a","platform":"discord","label":"Ops","enabled":false,"onSuccess":false})", NotifyPlatform::discord, "Ops", false,
         false, true},
        {R"({"id":"a","platform":"matrix"})", NotifyPlatform::telegram, "Notify", true, true, true},
        {R"({"id":"a","platform":"slack","label":null,"onFailure":false})", NotifyPlatform::slack, "Notify", true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const NotifyTarget t = NotifyTarget::fromJson(*json::parse(QString::fromUtf8(c.json)));
        EXPECT_EQ(t.platform, c.platform);
        EXPECT_EQ(t.label, c.label);
        EXPECT_EQ(t.enabled, c.enabled);
        EXPECT_EQ(t.onSuccess, c.onSuccess);
        EXPECT_EQ(t.onFailure, c.onFailure);
        EXPECT_EQ(NotifyTarget::fromJson(t.toJson()), t);
    }
    for (const char *bad : {R"({"label":"no id"})", R"({"id":"a","enabled":"yes"})", R"([1])"})
        EXPECT_THROW(NotifyTarget::fromJson(*json::parse(QString::fromUtf8(bad))), AppException) << bad;

    const NotifyTarget fresh = NotifyTarget::create(NotifyPlatform::discord);
    EXPECT_TRUE(fresh.id.startsWith("notify_"));
    EXPECT_EQ(fresh.label, "Discord");
    EXPECT_NE(fresh.id, NotifyTarget::create(NotifyPlatform::discord).id);
}

TEST_F(NotifyTargetProviderTest, FiringForLeavesOutDisabledAndUnwantedTargets) {
    auto p = loaded();
    for (const NotifyTarget &t : {target("all"), target("off", false), target("failOnly", true, false, true),
                                  target("okOnly", true, true, false), target("neither", true, false, false)})
        await(p->add(t));
    EXPECT_EQ(ids(p->firingFor(true)), (QStringList{"all", "okOnly"}));
    EXPECT_EQ(ids(p->firingFor(false)), (QStringList{"all", "failOnly"}));
    EXPECT_EQ(ids(p->targets()), (QStringList{"all", "off", "failOnly", "okOnly", "neither"}));
}

TEST_F(NotifyTargetProviderTest, ChangesSaveProtectedAndNotify) {
    auto p = loaded();
    QSignalSpy changed(p.get(), &Store::changed);
    await(p->add(target("a")));
    await(p->add(target("b")));
    EXPECT_EQ(changed.count(), 2);

    const QStringList before = stored();
    NotifyTarget stranger = target("nobody");
    await(p->update(stranger));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(stored(), before); // not even written again under fresh nonces

    NotifyTarget b = target("b");
    b.label = "Renamed";
    await(p->update(b));
    await(p->remove("nobody")); // nothing matched: still saved and notified
    EXPECT_EQ(changed.count(), 4);
    await(p->remove("a"));
    EXPECT_EQ(changed.count(), 5);

    const QStringList texts = stored();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("encv1:")) << texts[0].toStdString();
    EXPECT_FALSE(texts[0].contains("hooks.example"));
    EXPECT_EQ(NotifyTarget::fromJson(*json::parse(revealed(texts[0]))).label, "Renamed");

    auto again = loaded();
    EXPECT_EQ(ids(again->targets()), QStringList{"b"});
}

TEST_F(NotifyTargetProviderTest, APlainElementIsSavedBackProtected) {
    const QString sealed = await(SecureStore::protect(json::dump(target("sealed").toJson())));
    prefs().setStringList(key(), {sealed, R"({"id":"plain","platform":"telegram","botToken":"123:abc"})"});
    auto p = std::make_unique<NotifyTargetProvider>();
    QSignalSpy changed(p.get(), &Store::changed);
    await(p->load(), 5000);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(ids(p->targets()), (QStringList{"sealed", "plain"}));
    ASSERT_TRUE(testawait::spinUntil([&] { return !stored().join("").contains("123:abc"); }, 5000)) << stored().join(" | ").toStdString();
    const QStringList texts = stored();
    ASSERT_EQ(texts.size(), 2);
    for (const QString &t : texts) EXPECT_TRUE(t.startsWith("encv1:")) << t.toStdString();
    EXPECT_EQ(NotifyTarget::fromJson(*json::parse(revealed(texts[1]))).botToken, "123:abc");
}

TEST_F(NotifyTargetProviderTest, AnUnreadableElementEmptiesTheListAndIsKept) {
    const QString sealed = await(SecureStore::protect(json::dump(target("sealed").toJson())));
    const struct {
        const char *name;
        QString bad;
    } cases[] = {
        {"cannot be revealed", QStringLiteral("encv1:AAAAAAAAAAAAAAAA.BBBBBBBBBBBBBBBBBBBBBBBB")},
        {"does not decode", QStringLiteral(R"({"label":"no id"})")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        prefs().remove(key() + "_unreadable_backup");
        const QStringList original{sealed, c.bad};
        prefs().setStringList(key(), original);
        auto p = std::make_unique<NotifyTargetProvider>();
        QSignalSpy changed(p.get(), &Store::changed);
        await(p->load(), 5000);
        EXPECT_TRUE(p->targets().isEmpty());
        EXPECT_EQ(changed.count(), 1);
        const QStringList kept = prefs().getStringList(key() + "_unreadable_backup").value_or(QStringList{});
        ASSERT_EQ(kept.size(), 2);
        EXPECT_EQ(kept[0], sealed);
        for (const QString &t : kept) EXPECT_TRUE(t.startsWith("encv1:")) << t.toStdString(); // the plain one is protected first
        if (SecureStore::isProtected(c.bad))
            EXPECT_EQ(kept[1], c.bad);
        else
            EXPECT_EQ(revealed(kept[1]), c.bad);

        await(p->add(target("new")));
        EXPECT_EQ(prefs().getStringList(key() + "_unreadable_backup").value_or(QStringList{}).size(), 2);
        EXPECT_EQ(stored().size(), 1);
    }
}

} // namespace notify_target_provider_test
