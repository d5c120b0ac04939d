#include "presentation/screens/object_storage/object_storage_actions.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPromise>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/l10n/app_strings.h"
#include "core/theme/app_theme.h"
#include "core/theme/material_icons.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/s3/s3_key_paths.h"
#include "presentation/screens/object_storage/object_storage_browser.h"
#include "presentation/screens/object_storage/object_storage_support.h"
#include "presentation/screens/object_storage/object_storage_transfers.h"
#include "presentation/widgets/file_picker.h"
#include "presentation/widgets/kit/buttons.h"
#include "presentation/widgets/kit/label.h"

namespace {
using OsStep = std::function<QFuture<void>()>;

// Runs the steps one after another; a failed step ends the run with its failure unless
// `goOn`, which counts it in `failures` and starts the next one.
void osRunInOrder(QObject *context, std::shared_ptr<QList<OsStep>> steps, int index, std::shared_ptr<QPromise<void>> done,
                  bool goOn, std::shared_ptr<int> failures) {
    if (index >= steps->size()) return done->finish();
    const QFuture<void> step = (*steps)[index]();
    async::ended(step).then(context, [=] {
        if (const auto e = async::errorOf(step)) {
            if (!goOn) {
                done->setException(e);
                return done->finish();
            }
            if (failures) ++*failures;
        }
        osRunInOrder(context, steps, index + 1, done, goOn, failures);
    });
}

QFuture<void> osInOrder(QObject *context, QList<OsStep> steps, bool goOn = false, std::shared_ptr<int> failures = {}) {
    auto done = async::startedPromise<void>();
    osRunInOrder(context, std::make_shared<QList<OsStep>>(std::move(steps)), 0, done, goOn, std::move(failures));
    return done->future();
}

QString osLastSegment(const QString &key) { return QString(key).section(QLatin1Char('/'), -1, -1, QString::SectionSkipEmpty); }
} // namespace

ObjectStorageActions::ObjectStorageActions(ObjectStorageActionHost *host, QObject *parent)
    : QObject(parent), m_screen(host), m_transfers(new ObjectStorageTransfers(this)) {}

std::optional<S3Entry> ObjectStorageActions::entryOf(const QString &key) const {
    for (const S3Entry &e : m_screen->browser()->entries())
        if (e.key == key) return e;
    return std::nullopt;
}

// ---- transfers ---------------------------------------------------------------------------

QFuture<void> ObjectStorageActions::uploadPaths(const QStringList &paths) {
    ObjectStorageBrowser *b = m_screen->browser();
    const auto client = b->sharedClient();
    if (!client || b->bucketName().isEmpty()) {
        m_screen->toast(tr_("os_pick_bucket_first"), true);
        return async::ready();
    }
    const QString bucket = b->bucketName();
    const auto pairs = ObjectStorage::uploadPairs(paths, b->prefix());
    if (pairs.isEmpty()) return async::ready();
    QList<ObjectStorageTransfers::Job> jobs;
    for (const auto &[file, key] : pairs) {
        ObjectStorageTransfers::Job job;
        job.name = osLastSegment(key);
        job.isUpload = true;
        job.run = [bucket, key, file](S3Client &c, S3Client::CancelQuery cancel, S3Client::Progress progress) {
            return c.upload(bucket, key, file, std::move(cancel), std::move(progress));
        };
        jobs << job;
    }
    QPointer<ObjectStorageBrowser> browser(b);
    return m_transfers->runSeries(client, jobs).then(this, [browser] {
        if (browser) browser->loadRemote();
    });
}

void ObjectStorageActions::pickAndUpload() {
    QPointer<ObjectStorageActions> self(this);
    const QFuture<std::optional<QStringList>> picked = FilePicker::openFiles(m_screen->hostWidget(), tr_("os_upload"));
    async::ended(picked).then(this, [self, picked] {
        if (!self || async::errorOf(picked)) return;
        const auto chosen = async::take(picked);
        if (!chosen) return;
        QStringList paths;
        for (const QString &p : *chosen)
            if (!p.isEmpty()) paths << p;
        if (!paths.isEmpty()) self->uploadPaths(paths);
    });
}

QFuture<void> ObjectStorageActions::downloadSelected() {
    ObjectStorageBrowser *b = m_screen->browser();
    const auto client = b->sharedClient();
    if (!client || b->selection().isEmpty()) return async::ready();
    const QString bucket = b->bucketName(), prefix = b->prefix(), local = m_screen->localPath();
    const QStringList selected = b->selection();

    // The keys: a folder's objects from a recursive listing, in the selection's order.
    auto keys = std::make_shared<QStringList>();
    QList<OsStep> expand;
    for (const QString &key : selected) {
        if (!key.endsWith(QLatin1Char('/'))) {
            expand << [keys, key] {
                *keys << key;
                return async::ready();
            };
            continue;
        }
        expand << [this, client, bucket, key, keys] {
            return client->listAll(bucket, key).then(this, [keys](const QList<S3Entry> &all) {
                for (const S3Entry &e : all) *keys << e.key;
            });
        };
    }
    auto done = async::startedPromise<void>();
    const QFuture<void> expanded = osInOrder(this, expand);
    async::ended(expanded).then(this, [=, this] {
        if (async::errorOf(expanded)) return done->finish(); // nothing shown, nothing started
        QList<ObjectStorageTransfers::Job> jobs;
        for (const QString &key : *keys) {
            ObjectStorageTransfers::Job job;
            job.name = osLastSegment(key);
            const auto target = S3KeyPaths::downloadTarget(key, prefix, local);
            if (!target) {
                job.refused = tr_("os_download_key_refused").arg(key);
            } else {
                const QString path = *target;
                job.run = [bucket, key, path](S3Client &c, S3Client::CancelQuery cancel, S3Client::Progress progress) {
                    return c.download(bucket, key, path, std::move(cancel), std::move(progress));
                };
            }
            jobs << job;
        }
        const QFuture<void> series = m_transfers->runSeries(client, jobs);
        async::ended(series).then(this, [this, done] {
            m_screen->loadLocal();
            done->finish();
        });
    });
    return done->future();
}

// ---- the row menu ------------------------------------------------------------------------

QList<QPair<QString, QString>> ObjectStorageActions::menuItems(const S3Entry &entry) {
    const bool file = !entry.isFolder;
    QList<QPair<QString, QString>> items{{QStringLiteral("download"), tr_("os_download")}};
    if (file) items << qMakePair(QStringLiteral("share"), tr_("os_share_link")) << qMakePair(QStringLiteral("rename"), tr_("os_rename"));
    items << qMakePair(QStringLiteral("copykey"), tr_("os_copy_key"));
    if (file) items << qMakePair(QStringLiteral("props"), tr_("os_properties"));
    items << qMakePair(QString(), QString()) << qMakePair(QStringLiteral("delete"), tr_("os_delete"));
    return items;
}

QMenu *ObjectStorageActions::remoteContextMenu(const QPoint &globalPos) {
    const QStringList &selection = m_screen->browser()->selection();
    if (selection.size() != 1) return nullptr;
    const auto entry = entryOf(selection.first());
    if (!entry) return nullptr;
    auto *menu = new QMenu(m_screen->hostWidget());
    menu->setObjectName(QStringLiteral("osRemoteMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto &cs = AppTheme::colors();
    for (const auto &[value, text] : menuItems(*entry)) {
        if (value.isEmpty()) {
            menu->addSeparator();
            continue;
        }
        QAction *a = menu->addAction(text);
        a->setData(value);
        if (value == QLatin1String("delete")) a->setIcon(MaterialIcons::icon(QStringLiteral("delete"), cs.error, 16));
    }
    const S3Entry chosen = *entry;
    connect(menu, &QMenu::triggered, this, [this, chosen](QAction *a) { runMenuValue(a->data().toString(), chosen); });
    menu->popup(globalPos);
    return menu;
}

void ObjectStorageActions::runMenuValue(const QString &value, const S3Entry &entry) {
    if (value == QLatin1String("download")) downloadSelected();
    else if (value == QLatin1String("share")) sharePresigned(entry);
    else if (value == QLatin1String("rename")) renameRemote(entry);
    else if (value == QLatin1String("copykey")) copyKey(entry);
    else if (value == QLatin1String("props")) showProperties(entry);
    else if (value == QLatin1String("delete")) deleteSelectedRemote();
}

// ---- properties, rename, share, copy key -------------------------------------------------

QList<QPair<QString, QString>> ObjectStorageActions::propertyRows(const S3Entry &entry, const S3Answers::Headers &headers) {
    const QString modified = entry.lastModified
                                 ? entry.lastModified->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                 : QStringLiteral("—");
    const QString type = headers.value(QStringLiteral("content-type"));
    return {{tr_("os_prop_key"), entry.key},
            {tr_("os_prop_size"), ObjectStorage::fmtSize(entry.size)},
            {tr_("os_prop_modified"), modified},
            {tr_("os_prop_type"), type.isEmpty() ? S3Client::guessContentType(entry.key) : type},
            {QStringLiteral("ETag"), entry.eTag},
            {tr_("os_prop_class"), entry.storageClass.isEmpty() ? QStringLiteral("STANDARD") : entry.storageClass}};
}

QFuture<void> ObjectStorageActions::showProperties(const S3Entry &entry) {
    ObjectStorageBrowser *b = m_screen->browser();
    if (!b->client()) return async::ready();
    const QFuture<S3Answers::Headers> head = b->client()->head(b->bucketName(), entry.key);
    return async::ended(head).then(this, [this, head, entry] {
        const S3Answers::Headers headers = async::errorOf(head) ? S3Answers::Headers() : async::take(head);
        const auto &cs = AppTheme::colors();
        auto *dialog = new QDialog(m_screen->hostWidget());
        dialog->setObjectName(QStringLiteral("osProperties"));
        dialog->setWindowTitle(tr_("os_properties"));
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setMinimumWidth(420);
        auto *v = new QVBoxLayout(dialog);
        v->addWidget(Kit::label(tr_("os_properties"), cs.onSurface, Kit::pt(13), QFont::Bold, dialog));
        auto *grid = new QGridLayout;
        grid->setHorizontalSpacing(16);
        int row = 0;
        for (const auto &[label, value] : propertyRows(entry, headers)) {
            grid->addWidget(Kit::label(label, cs.onSurfaceVariant, Kit::pt(9), QFont::Normal, dialog), row, 0);
            auto *text = Kit::label(value, cs.onSurface, AppTheme::monospaceFont(9), dialog);
            text->setObjectName(QStringLiteral("osPropValue"));
            text->setTextInteractionFlags(Qt::TextSelectableByMouse);
            text->setWordWrap(true);
            grid->addWidget(text, row++, 1);
        }
        v->addLayout(grid);
        auto *close = Kit::textButton(tr_("btn_close"), dialog);
        connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
        v->addWidget(close, 0, Qt::AlignRight);
        dialog->open();
    });
}

void ObjectStorageActions::renameRemote(const S3Entry &entry) {
    ObjectStorageBrowser *b = m_screen->browser();
    const auto client = b->sharedClient();
    if (!client || entry.isFolder) return;
    const QString bucket = b->bucketName(), prefix = b->prefix();
    const QString shown = entry.nameUnder(prefix);
    QPointer<ObjectStorageActions> self(this);
    m_screen->prompt(tr_("os_rename"), tr_("os_new_name"), [self, client, bucket, prefix, shown, entry](std::optional<QString> answer) {
        if (!self || !answer) return;
        const QString name = answer->trimmed();
        if (name.isEmpty() || name == shown) return;
        const QString target = prefix + name;
        auto move = [self, client, bucket, entry, target] {
            const QFuture<void> moved = client->move(bucket, entry.key, target);
            async::ended(moved).then(self.data(), [self, moved] {
                if (const auto e = async::errorOf(moved)) return self->m_screen->toast(ObjectStorage::shownError(e), true);
                self->m_screen->browser()->loadRemote();
            });
        };
        // The move replaces an object already at the target: ask first.
        const QFuture<S3Answers::Headers> head = client->head(bucket, target);
        async::ended(head).then(self.data(), [self, head, target, move] {
            if (const auto e = async::errorOf(head)) {
                try {
                    std::rethrow_exception(e);
                } catch (const S3Exception &s3) {
                    if (s3.statusCode() == 404) return move();
                } catch (...) {
                }
                return self->m_screen->toast(ObjectStorage::shownError(e), true);
            }
            self->m_screen->confirm(tr_("os_rename"), tr_("os_rename_replace").arg(target), [self, move](bool yes) {
                if (self && yes) move();
            });
        });
    }, shown);
}

void ObjectStorageActions::sharePresigned(const S3Entry &entry) {
    if (!m_screen->browser()->client()) return;
    const auto &cs = AppTheme::colors();
    auto *dialog = new QDialog(m_screen->hostWidget());
    dialog->setObjectName(QStringLiteral("osShare"));
    dialog->setWindowTitle(tr_("os_share_link"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto *v = new QVBoxLayout(dialog);
    v->addWidget(Kit::label(tr_("os_share_link"), cs.onSurface, Kit::pt(13), QFont::Bold, dialog));
    const QList<QPair<const char *, qint64>> choices = {
        {"os_expire_1h", 3600}, {"os_expire_24h", 24 * 3600}, {"os_expire_7d", 168 * 3600}};
    for (const auto &[key, seconds] : choices) {
        auto *b = Kit::outlinedButton(cs.primary, QStringLiteral("schedule"), tr_(key), dialog);
        b->setObjectName(QStringLiteral("osShareChoice"));
        b->setProperty("seconds", seconds);
        const qint64 s = seconds;
        connect(b, &QPushButton::clicked, dialog, [this, dialog, entry, s] {
            dialog->accept();
            shareLink(entry, s);
        });
        v->addWidget(b);
    }
    dialog->open();
}

QString ObjectStorageActions::shareLink(const S3Entry &entry, qint64 seconds) {
    ObjectStorageBrowser *b = m_screen->browser();
    if (!b->client()) return {};
    const QString link = b->client()->presignedUrl(b->bucketName(), entry.key, seconds).toString(QUrl::FullyEncoded);
    QApplication::clipboard()->setText(link);
    m_screen->toast(tr_("os_link_copied"));
    return link;
}

void ObjectStorageActions::copyKey(const S3Entry &entry) {
    QApplication::clipboard()->setText(entry.key);
    m_screen->toast(tr_("os_key_copied"));
}

// ---- delete, new folder, new bucket ------------------------------------------------------

QString ObjectStorageActions::deleteQuestion(const QStringList &keys) {
    const bool folder = std::any_of(keys.begin(), keys.end(), [](const QString &k) { return k.endsWith(QLatin1Char('/')); });
    const QString n = QString::number(keys.size());
    if (folder) return tr_("os_delete_folder_warn") + QStringLiteral("\n\n") + n + QStringLiteral(" item");
    return tr_("os_delete_confirm") + QLatin1Char(' ') + n + QStringLiteral(" objek?");
}

QFuture<void> ObjectStorageActions::deleteSelectedRemote() {
    ObjectStorageBrowser *b = m_screen->browser();
    const auto client = b->sharedClient();
    if (!client || b->selection().isEmpty()) return async::ready();
    const QStringList keys = b->selection();
    const QString bucket = b->bucketName();
    auto done = async::startedPromise<void>();
    QPointer<ObjectStorageActions> self(this);
    m_screen->confirm(tr_("os_delete_title"), deleteQuestion(keys), [self, client, bucket, keys, done](bool yes) {
        if (!self || !yes) return done->finish();
        QList<OsStep> perKey;
        for (const QString &key : keys) {
            if (!key.endsWith(QLatin1Char('/'))) {
                perKey << [client, bucket, key] { return client->deleteObject(bucket, key); };
                continue;
            }
            // Everything under the folder, nested markers included, then the folder's own marker.
            perKey << [self, client, bucket, key] {
                auto folderDone = async::startedPromise<void>();
                const QFuture<QList<S3Entry>> listed = client->listAll(bucket, key, true);
                async::ended(listed).then(self.data(), [self, client, bucket, key, listed, folderDone] {
                    if (const auto e = async::errorOf(listed)) {
                        folderDone->setException(e);
                        return folderDone->finish();
                    }
                    QList<OsStep> deletes;
                    for (const S3Entry &e : async::take(listed))
                        deletes << [client, bucket, k = e.key] { return client->deleteObject(bucket, k); };
                    const QFuture<void> all = osInOrder(self.data(), deletes);
                    async::ended(all).then(self.data(), [client, bucket, key, all, folderDone, self] {
                        if (const auto e = async::errorOf(all)) {
                            folderDone->setException(e);
                            return folderDone->finish();
                        }
                        const QFuture<void> marker = client->deleteObject(bucket, key);
                        async::ended(marker).then(self.data(), [folderDone] { folderDone->finish(); }); // its failure ignored
                    });
                });
                return folderDone->future();
            };
        }
        auto failures = std::make_shared<int>(0);
        const QFuture<void> all = osInOrder(self.data(), perKey, true, failures);
        async::ended(all).then(self.data(), [self, failures, done] {
            self->m_screen->toast(*failures > 0 ? QString::number(*failures) + QLatin1Char(' ') + tr_("os_delete_failed_count")
                                                : tr_("os_deleted"));
            self->m_screen->browser()->loadRemote();
            done->finish();
        });
    });
    return done->future();
}

void ObjectStorageActions::newRemoteFolder() {
    ObjectStorageBrowser *b = m_screen->browser();
    const auto client = b->sharedClient();
    if (!client || b->bucketName().isEmpty()) return m_screen->toast(tr_("os_pick_bucket_first"), true);
    const QString bucket = b->bucketName(), prefix = b->prefix();
    QPointer<ObjectStorageActions> self(this);
    m_screen->prompt(tr_("os_new_folder"), tr_("os_folder_name"), [self, client, bucket, prefix](std::optional<QString> answer) {
        if (!self || !answer || answer->trimmed().isEmpty()) return;
        const QFuture<void> made = client->createFolder(bucket, prefix + answer->trimmed());
        async::ended(made).then(self.data(), [self, made] {
            if (const auto e = async::errorOf(made)) return self->m_screen->toast(ObjectStorage::shownError(e), true);
            self->m_screen->browser()->loadRemote();
        });
    });
}

void ObjectStorageActions::newBucket() {
    const auto client = m_screen->browser()->sharedClient();
    if (!client) return;
    QPointer<ObjectStorageActions> self(this);
    m_screen->prompt(tr_("os_new_bucket"), tr_("os_bucket_name"), [self, client](std::optional<QString> answer) {
        if (!self || !answer || answer->trimmed().isEmpty()) return;
        const QString name = answer->trimmed();
        const QFuture<void> made = client->createBucket(name);
        async::ended(made).then(self.data(), [self, client, made, name] {
            if (const auto e = async::errorOf(made)) return self->m_screen->toast(ObjectStorage::shownError(e), true);
            const QFuture<QList<S3Bucket>> listed = client->listBuckets();
            async::ended(listed).then(self.data(), [self, listed, name] {
                if (const auto e = async::errorOf(listed)) return self->m_screen->toast(ObjectStorage::shownError(e), true);
                self->m_screen->browser()->setBuckets(async::take(listed));
                self->m_screen->browser()->openBucket(name);
            });
        });
    });
}
