#include "platform/keychain.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTimer>

#include "core/utils/async.h"
#include "core/utils/log.h"
#include "platform/app_paths.h"
#include "platform/durable_file.h"

#ifdef WF_HAVE_QTKEYCHAIN
#include <qt6keychain/keychain.h>
#endif

FileKeychain::FileKeychain(QString folder) : m_folder(std::move(folder)) {}

QString FileKeychain::pathOf(const QString &item) const {
    QString safe = item;
    safe.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    return QDir(m_folder).filePath(safe + QStringLiteral(".key"));
}

QFuture<std::optional<QByteArray>> FileKeychain::read(const QString &item) {
    QFile f(pathOf(item));
    if (!f.exists()) return async::ready(std::optional<QByteArray>());
    if (!f.open(QIODevice::ReadOnly)) return async::failed<std::optional<QByteArray>>(KeychainUnavailable(f.errorString()));
    return async::ready(std::optional<QByteArray>(f.readAll()));
}

QFuture<void> FileKeychain::write(const QString &item, const QByteArray &secret) {
    QDir().mkpath(m_folder);
    QFile::setPermissions(m_folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QString error;
    if (!DurableFile::write(pathOf(item), secret, &error, QFile::ReadOwner | QFile::WriteOwner))
        return async::failed(KeychainUnavailable(error));
    return async::ready();
}

QFuture<void> FileKeychain::remove(const QString &item) {
    QFile::remove(pathOf(item));
    QFile::remove(pathOf(item) + QStringLiteral(".bak"));
    return async::ready();
}

#ifdef WF_HAVE_QTKEYCHAIN
namespace {
constexpr int kJobTimeoutMs = 5000;
const QString kService = QStringLiteral("Wrenfold");

class SecretServiceKeychain : public KeychainBackend {
public:
    QString name() const override { return QStringLiteral("secret-service"); }

    QFuture<std::optional<QByteArray>> read(const QString &item) override {
        auto promise = std::make_shared<QPromise<std::optional<QByteArray>>>();
        promise->start();
        auto *job = new QKeychain::ReadPasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(item);
        arm(job, promise);
        QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job *j) {
            if (promise->future().isFinished()) return;
            auto *rj = static_cast<QKeychain::ReadPasswordJob *>(j);
            if (j->error() == QKeychain::NoError)
                promise->addResult(std::optional<QByteArray>(rj->binaryData()));
            else if (j->error() == QKeychain::EntryNotFound)
                promise->addResult(std::optional<QByteArray>());
            else
                promise->setException(KeychainUnavailable(j->errorString()));
            promise->finish();
        });
        job->start();
        return promise->future();
    }

    QFuture<void> write(const QString &item, const QByteArray &secret) override {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto *job = new QKeychain::WritePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(item);
        job->setBinaryData(secret);
        arm(job, promise);
        QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job *j) {
            if (promise->future().isFinished()) return;
            if (j->error() != QKeychain::NoError) promise->setException(KeychainUnavailable(j->errorString()));
            promise->finish();
        });
        job->start();
        return promise->future();
    }

    QFuture<void> remove(const QString &item) override {
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        auto *job = new QKeychain::DeletePasswordJob(kService);
        job->setAutoDelete(true);
        job->setKey(item);
        arm(job, promise);
        QObject::connect(job, &QKeychain::Job::finished, [promise](QKeychain::Job *) {
            if (!promise->future().isFinished()) promise->finish();
        });
        job->start();
        return promise->future();
    }

private:
    // A secret service that never answers must not hang the caller.
    template <typename P> static void arm(QKeychain::Job *job, std::shared_ptr<P> promise) {
        QTimer::singleShot(kJobTimeoutMs, job, [promise] {
            if (promise->future().isFinished()) return;
            promise->setException(KeychainUnavailable(QStringLiteral("secret service did not answer")));
            promise->finish();
        });
    }
};
} // namespace
#endif

namespace {
QString keyFileFolder() { return QDir(AppPaths::applicationSupport()).filePath(QStringLiteral("keychain")); }

// Secret service first; the key file when it cannot be used. Items found in the key file
// stay there. Beside the key files a mark (no secret in it) records each item the secret
// service holds: once the service stops answering, an item without that mark is absent (a first
// start on a machine without a secret service makes its key in the key file), one with it fails,
// so no caller makes a new key over one it cannot reach.
class AutoKeychain : public KeychainBackend {
public:
    AutoKeychain() : m_file(keyFileFolder()) {
#ifdef WF_HAVE_QTKEYCHAIN
        m_secret = std::make_unique<SecretServiceKeychain>();
#endif
    }
    QString name() const override { return QStringLiteral("auto"); }

    QFuture<std::optional<QByteArray>> read(const QString &item) override {
        auto fromFile = async::take(m_file.read(item));
        if (fromFile) return async::ready(fromFile);
        if (!m_secret) {
            if (m_secretFailed && heldBySecretService(item))
                return async::failed<std::optional<QByteArray>>(
                    KeychainUnavailable(QStringLiteral("secret service unavailable")));
            return async::ready(fromFile);
        }
        QFuture<std::optional<QByteArray>> asked = async::recover<KeychainUnavailable>(
            m_secret->read(item), [this, item](const KeychainUnavailable &e) -> std::optional<QByteArray> {
                wfLog("Keychain") << "secret service unavailable, using key file:" << e.message();
                m_secret.reset();
                m_secretFailed = true;
                if (heldBySecretService(item)) throw e; // kept there, out of reach now
                return std::nullopt;
            });
        return asked.then([this, item](const std::optional<QByteArray> &value) {
            if (value && !m_secretFailed) markHeld(item, true); // kept there before the marks existed
            return value;
        });
    }

    QFuture<void> write(const QString &item, const QByteArray &secret) override {
        if (!m_secret) return m_file.write(item, secret);
        return m_secret->write(item, secret)
            .then([this, item] { markHeld(item, true); })
            .onFailed([this, item, secret](const KeychainUnavailable &e) {
                wfLog("Keychain") << "secret service unavailable, using key file:" << e.message();
                m_secret.reset();
                m_secretFailed = true;
                async::take(m_file.write(item, secret));
            });
    }

    QFuture<void> remove(const QString &item) override {
        m_file.remove(item);
        if (!m_secret) return async::ready();
        return m_secret->remove(item).then([this, item] { markHeld(item, false); });
    }

private:
    QString markOf(const QString &item) const { return m_file.pathOf(item).chopped(4) + QStringLiteral(".held"); }
    bool heldBySecretService(const QString &item) const { return QFile::exists(markOf(item)); }
    void markHeld(const QString &item, bool held) {
        if (!held) {
            QFile::remove(markOf(item));
            return;
        }
        if (heldBySecretService(item)) return;
        QDir().mkpath(keyFileFolder());
        QString error;
        if (!DurableFile::write(markOf(item), QByteArray("secret-service\n"), &error, QFile::ReadOwner | QFile::WriteOwner))
            wfLog("Keychain") << "could not note where a key is kept:" << error;
    }

    FileKeychain m_file;
    std::unique_ptr<KeychainBackend> m_secret;
    bool m_secretFailed = false;
};

std::unique_ptr<KeychainBackend> &keychainSlot() {
    static std::unique_ptr<KeychainBackend> s;
    return s;
}
std::unique_ptr<KeychainBackend> &keyFileSlot() {
    static std::unique_ptr<KeychainBackend> s;
    return s;
}

} // namespace

namespace Keychain {
KeychainBackend &instance() {
    auto &s = keychainSlot();
    if (!s) {
        if (qEnvironmentVariable("WF_KEYCHAIN") == QLatin1String("file"))
            s = std::make_unique<FileKeychain>(keyFileFolder());
        else
            s = std::make_unique<AutoKeychain>();
    }
    return *s;
}
void setInstance(std::unique_ptr<KeychainBackend> backend) { keychainSlot() = std::move(backend); }

KeychainBackend &keyFile() {
    if (auto &own = keyFileSlot()) return *own;
    KeychainBackend &main = instance();
    if (dynamic_cast<FileKeychain *>(&main)) return main;
    static FileKeychain file(keyFileFolder());
    return file;
}
void setKeyFile(std::unique_ptr<KeychainBackend> backend) { keyFileSlot() = std::move(backend); }
} // namespace Keychain
