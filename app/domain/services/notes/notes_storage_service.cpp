#include "domain/services/notes/notes_storage_service.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <unistd.h>

#include <chrono>

#include "core/l10n/app_strings.h"
#include "core/utils/async.h"
#include "core/utils/log.h"
#include "domain/services/security/cipher_util.h"
#include "platform/app_paths.h"
#include "platform/keychain.h"

namespace {
constexpr int kNotesNonceBytes = 12;
constexpr int kNotesTagBytes = 16;

QByteArray notesRandom(int n) {
    QByteArray out(n, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(out.data()), n) != 1) {
        ERR_clear_error();
        throw AppException(tr_("notesmsg_no_random_source"));
    }
    return out;
}

cipher::Context notesGcm(bool encrypting, const QByteArray &key, const QByteArray &nonce) {
    cipher::Context ctx(EVP_CIPHER_CTX_new());
    auto init = encrypting ? EVP_EncryptInit_ex : EVP_DecryptInit_ex;
    if (!ctx || init(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr) != 1 ||
        init(ctx.get(), nullptr, nullptr, reinterpret_cast<const unsigned char *>(key.constData()),
             reinterpret_cast<const unsigned char *>(nonce.constData())) != 1) {
        ERR_clear_error();
        throw AppException(QString::fromLatin1(NotesStorageService::kInvalidEnvelope));
    }
    return ctx;
}

// Ciphertext followed by the tag; no associated data.
QByteArray notesSeal(const QByteArray &key, const QByteArray &nonce, const QByteArray &plain) {
    cipher::Context ctx = notesGcm(true, key, nonce);
    QByteArray out(plain.size() + kNotesTagBytes, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    int n = 0, tail = 0;
    // An update without bytes would count as associated data.
    if ((!plain.isEmpty() && EVP_EncryptUpdate(ctx.get(), dst, &n, reinterpret_cast<const unsigned char *>(plain.constData()),
                                               int(plain.size())) != 1) ||
        EVP_EncryptFinal_ex(ctx.get(), dst + n, &tail) != 1 ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kNotesTagBytes, dst + plain.size()) != 1) {
        ERR_clear_error();
        throw AppException(tr_("notesmsg_encrypt_failed"));
    }
    return out;
}

QByteArray notesOpen(const QByteArray &key, const QByteArray &nonce, const QByteArray &sealed) {
    const auto fail = [] {
        ERR_clear_error();
        throw AppException(tr_("notesmsg_decrypt_failed"));
    };
    if (sealed.size() < kNotesTagBytes || nonce.isEmpty()) fail();
    const qsizetype n = sealed.size() - kNotesTagBytes;
    QByteArray tag = sealed.right(kNotesTagBytes);
    cipher::Context ctx = notesGcm(false, key, nonce);
    QByteArray out(n, Qt::Uninitialized);
    auto *dst = reinterpret_cast<unsigned char *>(out.data());
    int written = 0, tail = 0;
    if ((n > 0 &&
         EVP_DecryptUpdate(ctx.get(), dst, &written, reinterpret_cast<const unsigned char *>(sealed.constData()), int(n)) != 1) ||
        EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kNotesTagBytes, tag.data()) != 1 ||
        EVP_DecryptFinal_ex(ctx.get(), dst + written, &tail) != 1)
        fail();
    return out;
}

QByteArray base64Strict(const std::string &text, const char *errorText) {
    auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(text), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) throw AppException(QString::fromLatin1(errorText));
    return *decoded;
}

QByteArray encryptDocument(const QByteArray &key, const QByteArray &plain) {
    const QByteArray nonce = notesRandom(kNotesNonceBytes);
    Json env = Json::object();
    env["v"] = 1;
    env["nonce"] = nonce.toBase64().toStdString();
    env["data"] = notesSeal(key, nonce, plain).toBase64().toStdString();
    return QByteArray::fromStdString(env.dump());
}

QByteArray decryptDocument(const QByteArray &key, const QByteArray &envelope) {
    const Json env = Json::parse(envelope.constBegin(), envelope.constEnd(), nullptr, false);
    if (!env.is_object() || !env.contains("nonce") || !env.contains("data") || !env["nonce"].is_string() ||
        !env["data"].is_string())
        throw AppException(QString::fromLatin1(NotesStorageService::kInvalidEnvelope));
    const QByteArray nonce = base64Strict(env["nonce"].get<std::string>(), NotesStorageService::kInvalidEnvelope);
    const QByteArray sealed = base64Strict(env["data"].get<std::string>(), NotesStorageService::kInvalidEnvelope);
    return notesOpen(key, nonce, sealed);
}

QList<Note> pagesOf(const Json &list) {
    QList<Note> out;
    for (const Json &e : list) out << Note::fromJson(e);
    return out;
}

QByteArray plaintextOf(const QList<Note> &notes, const QList<Note> &trash) {
    Json doc = Json::object();
    doc["version"] = 1;
    doc["savedAt"] = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    Json live = Json::array(), bin = Json::array();
    for (const Note &n : notes) live.push_back(n.toJson());
    for (const Note &n : trash) bin.push_back(n.toJson());
    doc["notes"] = std::move(live);
    doc["trash"] = std::move(bin);
    return QByteArray::fromStdString(doc.dump());
}

NotesLoadResult readNotesFile(const QByteArray &key, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw AppException(QStringLiteral("%1: %2").arg(QFileInfo(path).fileName(), file.errorString()));
    return NotesStorageService::parseDocument(decryptDocument(key, file.readAll()));
}
} // namespace

NotesLoadResult NotesStorageService::parseDocument(const QByteArray &plain) {
    if (!cipher::strictUtf8(plain)) throw AppException(QString::fromLatin1(NotesStorageService::kInvalidFormat));
    const Json doc = Json::parse(plain.constBegin(), plain.constEnd(), nullptr, false);
    if (!doc.is_object() || !doc.contains("notes") || !doc["notes"].is_array())
        throw AppException(QString::fromLatin1(NotesStorageService::kInvalidFormat));
    NotesLoadResult r;
    r.notes = pagesOf(doc["notes"]);
    if (doc.contains("trash") && doc["trash"].is_array()) r.trash = pagesOf(doc["trash"]);
    return r;
}

QByteArray NotesStorageService::openEnvelope(const QByteArray &key, const QByteArray &envelope) {
    return decryptDocument(key, envelope);
}

namespace {

QString extensionOf(const QString &name) {
    static const QRegularExpression allowed(QStringLiteral("^\\.[a-z0-9]{1,8}\\z"));
    const QString base = QFileInfo(name).fileName();
    const qsizetype dot = base.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) return QStringLiteral(".img");
    const QString ext = base.mid(dot).toLower();
    return allowed.match(ext).hasMatch() ? ext : QStringLiteral(".img");
}

QString randomToken() {
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    QString out;
    while (out.size() < 6) {
        // 252 is the largest multiple of 36 in a byte: draws at or above it are taken again.
        for (unsigned char b : notesRandom(8))
            if (b < 252 && out.size() < 6) out += QLatin1Char(kDigits[b % 36]);
    }
    return out;
}

bool writeFlushed(const QString &path, const QByteArray &bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return false;
    const bool ok = f.write(bytes) == bytes.size() && f.flush() && ::fsync(f.handle()) == 0;
    f.close();
    if (!ok) QFile::remove(path);
    return ok;
}

[[noreturn]] void fileFailure(const QString &step, const QString &why) {
    throw AppException(QStringLiteral("Notes: %1: %2").arg(step, why));
}
} // namespace

namespace {
// What a save job needs; held by the job itself, so it outlives a service dropped meanwhile.
struct NotesFileWork {
    DurableFile::FileSystem realFs;
    DurableFile::FileSystem *fs = nullptr;
    std::function<void()> beforeRename;

    struct Files {
        QString folder, primary, backup, temporary;
    };
    static Files files() {
        const QString folder = AppPaths::applicationSupport();
        const QString primary = folder + QStringLiteral("/notes-v1.enc");
        return {folder, primary, folder + QStringLiteral("/notes-v1.backup.enc"), primary + QStringLiteral(".tmp")};
    }

    void setAside(const Files &f, NotesStorageService::SetAside which) {
        if (which == NotesStorageService::SetAside::none) return;
        const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
        const auto move = [&](const QString &from, const QString &suffix) {
            if (!QFileInfo::exists(from)) return;
            const QString to = f.folder + QStringLiteral("/notes-v1.unreadable-") + stamp + suffix;
            QString why;
            if (!fs->rename(from, to, why)) fileFailure(QStringLiteral("set aside"), why);
            wfLog("Notes") << "unreadable notes file kept as" << QFileInfo(to).fileName();
        };
        move(f.primary, QStringLiteral(".enc"));
        if (which == NotesStorageService::SetAside::primaryAndBackup) move(f.backup, QStringLiteral(".backup.enc"));
        fs->syncFolder(f.folder);
    }

    void writeSave(const QByteArray &key, const QList<Note> &notes, const QList<Note> &trash, bool createBackup,
                   NotesStorageService::SetAside which) {
        const Files f = files();
        if (!QDir().mkpath(f.folder)) fileFailure(QStringLiteral("folder"), f.folder);
        setAside(f, which);
        QString why;
        const QByteArray envelope = encryptDocument(key, plaintextOf(notes, trash));
        fs->remove(f.temporary);
        // Only the owner reads the pages, like the key file.
        auto out = fs->create(f.temporary, QFileDevice::ReadOwner | QFileDevice::WriteOwner, why);
        if (!out) fileFailure(QStringLiteral("write"), why);
        const auto dropTemporary = [&] {
            out.reset();
            fs->remove(f.temporary);
        };
        if (out->write(envelope) != envelope.size()) {
            why = out->errorString();
            dropTemporary();
            fileFailure(QStringLiteral("write"), why);
        }
        if (!fs->commit(*out, why)) {
            dropTemporary();
            fileFailure(QStringLiteral("write"), why);
        }
        out->close();
        out.reset();
        if (createBackup && QFileInfo::exists(f.primary)) {
            // The previous primary becomes the backup by a second name (a copy only where the
            // file system has no links): the pages are written once per save, not twice.
            const QString part = f.backup + QStringLiteral(".part");
            fs->remove(part);
            if (!fs->link(f.primary, part, why) && !fs->copy(f.primary, part, why)) {
                fs->remove(f.temporary);
                fileFailure(QStringLiteral("backup"), why);
            }
            if (!fs->rename(part, f.backup, why)) {
                fs->remove(part);
                fs->remove(f.temporary);
                fileFailure(QStringLiteral("backup"), why);
            }
            fs->remove(part); // left when the backup already was this file under another name
        }
        if (beforeRename) beforeRename();
        if (!fs->rename(f.temporary, f.primary, why)) {
            if (QFileInfo::exists(f.primary)) fs->remove(f.primary);
            if (!fs->rename(f.temporary, f.primary, why)) fileFailure(QStringLiteral("rename"), why);
        }
        fs->syncFolder(f.folder);
    }
};
} // namespace

struct NotesStorageService::Impl {
    std::shared_ptr<NotesFileWork> work = std::make_shared<NotesFileWork>();
    SerialWorker worker;
    // Continuations that ask the keychain come back to the thread that made the service.
    QObject context;
};

NotesStorageService::NotesStorageService(DurableFile::FileSystem *fileSystem) : d(std::make_shared<Impl>()) {
    d->work->fs = fileSystem ? fileSystem : &d->work->realFs;
}

NotesStorageService::~NotesStorageService() = default;

QString NotesStorageService::primaryFile() const { return NotesFileWork::files().primary; }
QString NotesStorageService::backupFile() const { return NotesFileWork::files().backup; }
QString NotesStorageService::assetDirectory() const { return AppPaths::applicationSupport() + QStringLiteral("/notes-assets"); }

bool NotesStorageService::isSetAsideName(const QString &fileName) {
    return fileName.startsWith(QLatin1String("notes-v1.unreadable-")) && fileName.endsWith(QLatin1String(".enc"));
}

QString NotesStorageService::newImageName(const QString &sourceName) {
    const qint64 micros =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    return QString::number(micros) + QLatin1Char('_') + randomToken() + extensionOf(sourceName);
}

void NotesStorageService::setBeforeRenameHookForTesting(std::function<void()> hook) { d->work->beforeRename = std::move(hook); }

QFuture<QByteArray> NotesStorageService::key(bool mayMakeOne) {
    auto promise = async::startedPromise<QByteArray>();
    const auto fail = [promise](std::exception_ptr e) {
        promise->setException(e);
        promise->finish();
    };
    const auto use = [promise, fail](const QByteArray &text) {
        const auto bytes = QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
        if (!bytes || bytes.decoded.size() != cipher::kAes256KeyBytes) {
            fail(std::make_exception_ptr(AppException(QString::fromLatin1(kInvalidKey))));
            return;
        }
        promise->addResult(bytes.decoded);
        promise->finish();
    };
    const QString item = QString::fromLatin1(kKeyItem);
    QFuture<std::optional<QByteArray>> read = Keychain::instance().read(item);
    async::ended(read).then(&d->context, [read, item, use, fail, mayMakeOne]() mutable {
        std::optional<QByteArray> stored;
        try {
            // A failed future also counts as cancelled: its own error comes first.
            read.waitForFinished();
            if (read.resultCount() == 0) throw KeychainUnavailable(QStringLiteral("keychain read cancelled"));
            stored = read.result();
        } catch (...) {
            // Not a first start: the item may exist where it cannot be read now.
            fail(std::current_exception());
            return;
        }
        if (stored) {
            use(*stored);
            return;
        }
        // Pages locked with a key nobody can find: a new key would only hide them.
        if (!mayMakeOne) {
            fail(std::make_exception_ptr(KeychainUnavailable(QString::fromLatin1(kKeyMissing))));
            return;
        }
        QByteArray text;
        try {
            text = notesRandom(cipher::kAes256KeyBytes).toBase64();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        QFuture<void> write = Keychain::instance().write(item, text);
        async::ended(write).then([write, text, use, fail]() mutable {
            try {
                write.waitForFinished();
                if (write.isCanceled()) throw KeychainUnavailable(QStringLiteral("keychain write cancelled"));
            } catch (...) {
                fail(std::current_exception());
                return;
            }
            use(text);
        });
    });
    return promise->future();
}

namespace {
// Runs job(key) on the worker once the key is known; the key's failure fails the result.
template <typename T, typename KeyF, typename Job>
QFuture<T> withNotesKey(KeyF keyFuture, QObject *context, SerialWorker &worker, Job job) {
    auto promise = async::startedPromise<T>();
    QFuture<QByteArray> key = keyFuture;
    async::ended(key).then(context, [key, promise, &worker, job]() mutable {
        QByteArray k;
        try {
            key.waitForFinished();
            if (key.resultCount() == 0) throw AppException(QStringLiteral("Notes: cancelled"));
            k = key.result();
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        QFuture<T> done = worker.run([job, k] { return job(k); });
        // The worker always ends its futures with a result or an error.
        async::ended(done).then([promise, done] { async::settle(*promise, done); });
    });
    return promise->future();
}
} // namespace

QFuture<void> NotesStorageService::save(const QList<Note> &notes, bool createBackup, const QList<Note> &trash,
                                        SetAside setAside) {
    std::shared_ptr<NotesFileWork> work = d->work;
    const NotesFileWork::Files f = NotesFileWork::files();
    const bool mayMakeKey = setAside == SetAside::primaryAndBackup ||
                            (!QFileInfo::exists(f.primary) && !QFileInfo::exists(f.backup));
    return withNotesKey<void>(key(mayMakeKey), &d->context, d->worker, [work, notes, trash, createBackup, setAside](const QByteArray &k) {
        work->writeSave(k, notes, trash, createBackup, setAside);
    });
}

QFuture<NotesLoadResult> NotesStorageService::load(const QStringList &legacyTexts) {
    const NotesFileWork::Files f = NotesFileWork::files();
    const bool primary = QFileInfo::exists(f.primary), backup = QFileInfo::exists(f.backup);
    if (primary || backup) {
        return withNotesKey<NotesLoadResult>(key(false), &d->context, d->worker, [f, primary, backup](const QByteArray &k) {
            if (primary) {
                try {
                    return readNotesFile(k, f.primary);
                } catch (const std::exception &e) {
                    wfLog("Notes") << "primary notes file unreadable:" << displayMessage(e);
                    if (!backup) throw;
                }
            }
            NotesLoadResult r = readNotesFile(k, f.backup);
            r.recoveredFromBackup = true;
            return r;
        });
    }
    QList<Note> pages;
    for (const QString &text : legacyTexts) {
        const auto parsed = json::parse(text);
        if (!parsed) continue;
        try {
            pages << Note::fromJson(*parsed);
        } catch (const std::exception &) {
            // A page of the first format that cannot be read is left behind.
        }
    }
    if (legacyTexts.isEmpty()) return async::ready(NotesLoadResult{});
    auto promise = async::startedPromise<NotesLoadResult>();
    QFuture<void> saved = save(pages, false, {});
    async::ended(saved).then([promise, saved, pages]() mutable {
        NotesLoadResult r;
        r.notes = pages;
        try {
            saved.waitForFinished();
            if (saved.isCanceled()) throw AppException(QStringLiteral("Notes: cancelled"));
            r.migratedLegacy = true;
        } catch (const std::exception &e) {
            wfLog("Notes") << "legacy notes could not be written:" << displayMessage(e);
            r.legacySaveFailed = true;
        }
        promise->addResult(r);
        promise->finish();
    });
    return promise->future();
}

QFuture<Json> NotesStorageService::exportAssets(const QList<Note> &notes) {
    QStringList paths;
    const auto add = [&paths](const QString &p) {
        if (!p.isEmpty() && !paths.contains(p)) paths << p;
    };
    for (const Note &n : notes) {
        if (n.cover && n.cover->startsWith(QLatin1String("i:"))) add(n.cover->mid(2));
        for (const NoteBlock &b : n.blocks)
            if (b.type == BlockType::image) add(b.content);
    }
    const QString folder = assetDirectory();
    return d->worker.run([paths, folder] {
        Json out = Json::object();
        const QString root = QFileInfo(folder).canonicalFilePath();
        if (root.isEmpty()) return out;
        for (const QString &p : paths) {
            // Pages come from backup files and sync: only our own image folder may be read.
            const QFileInfo info(p);
            const QString real = info.canonicalFilePath();
            if (real.isEmpty() || !real.startsWith(root + QLatin1Char('/'))) continue;
            // A missing or oversized file is left out; one that is there but cannot be read
            // (a folder in its place, no right to read) fails the export.
            const QFileInfo target(real);
            if (target.isFile() && target.size() > kMaxExportedImageBytes) continue;
            QFile file(real);
            if (!target.isFile() || !file.open(QIODevice::ReadOnly))
                throw AppException(QStringLiteral("FileSystemException: ") + p + QStringLiteral(": ") +
                                   (target.isFile() ? file.errorString() : QStringLiteral("Is a directory")));
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw AppException(QStringLiteral("FileSystemException: ") + p + QStringLiteral(": ") + file.errorString());
            Json entry = Json::object();
            entry["name"] = info.fileName();
            entry["data"] = bytes.toBase64().toStdString();
            out[p.toStdString()] = std::move(entry);
        }
        return out;
    });
}

QFuture<QList<Note>> NotesStorageService::restoreAssets(QList<Note> notes, const Json &assets) {
    const QString folder = assetDirectory();
    return d->worker.run([notes, assets, folder]() mutable {
        if (!assets.is_object()) return notes;
        QDir().mkpath(folder);
        QHash<QString, QString> moved;
        for (auto it = assets.begin(); it != assets.end(); ++it) {
            const Json &v = it.value();
            if (!v.is_object() || !v.contains("data") || !v["data"].is_string()) continue;
            const QString name =
                v.contains("name") && v["name"].is_string() ? QString::fromStdString(v["name"].get<std::string>()) : QString();
            const auto bytes = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v["data"].get<std::string>()),
                                                              QByteArray::AbortOnBase64DecodingErrors);
            if (!bytes) continue;
            const QString target = folder + QLatin1Char('/') + newImageName(name);
            if (!writeFlushed(target, *bytes)) continue;
            moved.insert(QString::fromStdString(it.key()), target);
        }
        for (Note &n : notes) {
            if (n.cover && n.cover->startsWith(QLatin1String("i:"))) {
                const auto hit = moved.constFind(n.cover->mid(2));
                if (hit != moved.constEnd()) n.cover = QStringLiteral("i:") + *hit;
            }
            for (NoteBlock &b : n.blocks) {
                const auto hit = b.type == BlockType::image ? moved.constFind(b.content) : moved.constEnd();
                if (hit != moved.constEnd()) b.content = *hit;
            }
        }
        return notes;
    });
}

QFuture<QString> NotesStorageService::importImage(const QString &path) {
    const QString folder = assetDirectory();
    return d->worker.run([path, folder] {
        if (!QFileInfo(path).isFile()) throw NoteImageMissing(path);
        if (!QDir().mkpath(folder)) fileFailure(QStringLiteral("folder"), folder);
        const QString target = folder + QLatin1Char('/') + newImageName(path);
        if (!QFile::copy(path, target)) fileFailure(QStringLiteral("import"), QFileInfo(path).fileName());
        return target;
    });
}
