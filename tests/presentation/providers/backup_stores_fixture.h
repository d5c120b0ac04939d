#pragma once
// The backup tests' ground: SecureStore's key files and a fixed field key, no notes files, a
// share sheet that records; and the ten stores a backup covers, loaded without their examples.
#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QTemporaryDir>

#include "domain/services/security/encryption_service.h"
#include "platform/share_sheet.h"
#include "support/await.h"
#include "support/backup_store_set.h"
#include "support/notes_files.h"
#include "support/test_env.h"

namespace backupfixture {

// 32 bytes: the installation's field key for the run.
inline const QByteArray kFieldKey = "0123456789abcdef0123456789ABCDEF";

class BackupEnvTest : public testenv::KeyFilesTest {
protected:
    void SetUp() override {
        KeyFilesTest::SetUp();
        qputenv("WF_FIELD_KEY", kFieldKey);
        EncryptionService::resetKeyForTesting();
        testnotes::clearNotesFiles();
        ShareSheet::setBackendForTesting(share.backend());
    }
    void TearDown() override {
        ShareSheet::setBackendForTesting({});
        qunsetenv("WF_FIELD_KEY");
        EncryptionService::resetKeyForTesting();
        KeyFilesTest::TearDown();
    }

    ShareSheet::Recorder share;
};

// Loads the stores; the snippet library and the quick commands start with examples, and an
// empty store is one without them.
inline void loadEmpty(const BackupStores &s) {
    backupstores::loadAll(s, [](QFuture<void> f) { testawait::await(f); });
    for (const Snippet &sn : s.snippets.snippets()) testawait::await(s.snippets.remove(sn.id));
    testawait::await(s.quickCommands.replaceAll({}));
}

// A folder of the test's own for what a case writes outside the stores (the documents folder,
// a preference file). A base ahead of the stores, so it goes after them.
struct TestHome {
    QTemporaryDir home;
    QString docs;
};

// The ten stores made for each test on its fresh preferences and keys, loaded empty. Public,
// so a table's lambdas reach the stores through the fixture.
class BackupStoresTest : public BackupEnvTest, public TestHome, public backupstores::BackupStoreSet {
protected:
    void SetUp() override {
        BackupEnvTest::SetUp();
        make();
        loadEmpty(stores());
    }
    void TearDown() override {
        testawait::await(notes->flush());
        BackupEnvTest::TearDown();
    }
};

} // namespace backupfixture
