#pragma once
// What the object storage screen tests share: HOME on a temporary root, the stores in test
// mode, English texts, moto A when it runs, accounts on it, seeded buckets, and the screen's
// small dialogs answered as a user would.
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/utils/store_registry.h"
#include "domain/services/s3/s3_service.h"
#include "presentation/providers/app_stores.h"
#include "presentation/providers/s3_profile_provider.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "presentation/screens/object_storage/object_storage_screen.h"
#include "support/await.h"
#include "support/test_env.h"

namespace testos {

constexpr int kWaitMs = 30000;

class ObjectStorageFixture : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        testenv::KeyFilesTest::SetUp();
        ASSERT_TRUE(home.isValid());
        oldHome = qgetenv("HOME");
        qputenv("HOME", home.path().toUtf8());
        registry = buildStoreRegistry();
        was = AppStrings::language();
        AppStrings::setLanguage("en");
        if (const auto s = testenv::server("MOTO")) moto = *s;
    }
    void TearDown() override {
        screen.reset();
        registry.reset();
        AppStrings::setLanguage(was);
        qputenv("HOME", oldHome);
        if (AppTheme::isDark()) AppTheme::apply(false);
        testenv::KeyFilesTest::TearDown();
    }
    S3ProfileProvider &store() { return stores<S3ProfileProvider>(); }
    QString motoUrl() const { return QStringLiteral("http://127.0.0.1:%1").arg(moto ? moto->port : 1); }
    // An account on moto A, or on `endpoint`.
    S3Profile account(const QString &label, const QString &bucket = {}, const QString &endpoint = {}) {
        S3Profile p = S3Profile::create();
        p.label = label;
        p.provider = S3Provider::minio;
        p.endpoint = endpoint.isEmpty() ? motoUrl() : endpoint;
        p.region = "us-east-1";
        p.accessKeyId = "test";
        p.secretAccessKey = "test";
        p.pathStyle = true;
        p.defaultBucket = bucket;
        return p;
    }
    QString freshBucket() {
        S3Client seed(account("seed"));
        const QString b = QStringLiteral("wf-screen-%1").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        testawait::await(seed.createBucket(b));
        return b;
    }
    void put(const QString &bucket, const QStringList &keys) {
        S3Client seed(account("seed"));
        for (const QString &k : keys) testawait::await(seed.putBytes(bucket, k));
    }
    bool settled() {
        return testawait::spinUntil([&] { return !screen->browser()->loading(); }, kWaitMs);
    }
    template <typename T = QDialog> T *dialogNamed(const char *name) {
        T *found = nullptr;
        testawait::spinUntil([&] { return (found = screen->findChild<T *>(name)) && found->isVisible(); }, 5000);
        return found;
    }
    void answerConfirm(bool yes, QString *message = nullptr) {
        QDialog *d = dialogNamed("osConfirm");
        ASSERT_TRUE(d);
        if (message) *message = d->findChild<QLabel *>("osConfirmMessage")->text();
        if (yes)
            d->findChild<QPushButton *>("osConfirmYes")->click();
        else
            d->reject();
        QCoreApplication::processEvents();
    }
    void answerPrompt(const QString &text) {
        QDialog *d = dialogNamed("osPrompt");
        ASSERT_TRUE(d);
        d->findChild<QLineEdit *>("osPromptField")->setText(text);
        d->findChild<QPushButton *>("osPromptOk")->click();
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    QByteArray oldHome;
    QString was;
    std::unique_ptr<StoreRegistry> registry;
    std::optional<testenv::Server> moto;
    std::unique_ptr<ObjectStorageScreen> screen;
};

} // namespace testos

#define WF_OS_NEED_MOTO()                                                                                                        \
    if (!moto) {                                                                                                                 \
        if (testenv::onCi()) FAIL() << "test server MOTO is not running";                                                        \
        GTEST_SKIP() << "test server MOTO is not running";                                                                       \
    }
