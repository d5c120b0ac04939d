#include "domain/services/backup/backup_stored_forms.h"

#include <QObject>
#include <functional>
#include <memory>

#include "core/l10n/app_strings.h"
#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "core/utils/json.h"
#include "domain/services/security/secure_store.h"
#include "domain/services/security/stored_list.h"
#include "platform/preferences.h"

namespace BackupStoredForms {

namespace {

using TextStep = std::function<QFuture<QString>(const QString &)>;

QFuture<QString> storedFormProtectPlain(const QString &text) {
    if (text.isEmpty() || SecureStore::isProtected(text)) return async::ready(text);
    return SecureStore::protect(text);
}

// In one JSON object text, the named string members passed through step; a text that is not a
// JSON object comes back as it is.
QFuture<QString> storedFormFields(QObject *context, const QString &text, const QStringList &fields, TextStep step) {
    const auto doc = json::parse(text);
    if (!doc || !doc->is_object()) return async::ready(text);
    QStringList names, values;
    for (const QString &f : fields) {
        const std::string k = f.toStdString();
        if (doc->contains(k) && (*doc)[k].is_string()) {
            names << f;
            values << QString::fromStdString((*doc)[k].get<std::string>());
        }
    }
    if (names.isEmpty()) return async::ready(text);
    auto promise = async::startedPromise<QString>();
    const QFuture<QStringList> done = storedListEach(context, values, step);
    async::ended(done).then(context, [promise, done, names, doc = *doc]() mutable {
        try {
            const QStringList out = async::take(done);
            for (qsizetype i = 0; i < names.size(); ++i) doc[names[i].toStdString()] = out[i].toStdString();
            promise->addResult(json::dump(doc));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

// ai_provider_configs: the "apiKey" of each member object.
QFuture<QString> storedFormMembers(QObject *context, const QString &text, const QStringList &fields, TextStep step) {
    const auto doc = json::parse(text);
    if (!doc || !doc->is_object()) return async::ready(text);
    QStringList members, texts;
    for (auto it = doc->begin(); it != doc->end(); ++it) {
        if (!it.value().is_object()) continue;
        members << QString::fromStdString(it.key());
        texts << QString::fromStdString(it.value().dump());
    }
    auto promise = async::startedPromise<QString>();
    const QFuture<QStringList> done =
        storedListEach(context, texts, [context, fields, step](const QString &t) { return storedFormFields(context, t, fields, step); });
    async::ended(done).then(context, [promise, done, members, doc = *doc]() mutable {
        try {
            const QStringList out = async::take(done);
            for (qsizetype i = 0; i < members.size(); ++i)
                doc[members[i].toStdString()] = Json::parse(out[i].toStdString());
            promise->addResult(json::dump(doc));
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return promise->future();
}

QFuture<QString> storedFormRevealWhole(const QString &text) { return SecureStore::reveal(text); }

StoredListOptions storedFormOptions(const Entry &entry, bool protect) {
    StoredListOptions o;
    o.key = entry.key;
    o.storeName = QStringLiteral("Backup");
    o.protect = protect;
    if (entry.kind == Kind::textList)
        o.format = StoredListFormat::TextPerItem;
    else if (entry.protection == Protection::fields)
        o.format = StoredListFormat::ObjectText;
    else
        o.format = StoredListFormat::JsonArrayText;
    return o;
}

// A failed protect becomes our own message; every other failure stays as it is.
void storedFormRethrow(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const SecureStoreException &) {
        throw AppException(AppStrings::of(QStringLiteral("expimp_err_protect")));
    }
}

} // namespace

const QList<Entry> &credentialEntries() {
    static const QList<Entry> table{
        {"ai_provider_configs", Kind::text, Protection::fields, {"apiKey"}},
        {"ai_chat_sessions_v2", Kind::text, Protection::whole, {}},
        {"email_accounts_v1", Kind::text, Protection::whole, {}},
        {"firebase_projects_v1", Kind::text, Protection::whole, {}},
        {"remote_desktop_profiles", Kind::textList, Protection::fields, {"password", "sshPassword", "sshPrivateKey"}},
        {"cloud_providers_v2", Kind::textList, Protection::fields, {"apiKey"}},
    };
    return table;
}

Entry entryOf(const QString &key, Kind kindWhenPlain) {
    for (const Entry &e : credentialEntries())
        if (e.key == key) return e;
    return Entry{key, kindWhenPlain, Protection::none, {}};
}

QFuture<Value> read(const QString &key, Kind kindWhenPlain) { return read(entryOf(key, kindWhenPlain)); }

QFuture<Value> read(const Entry &entry) {
    auto &prefs = Preferences::instance();
    if (entry.protection == Protection::none) {
        Value v;
        if (entry.kind == Kind::textList) {
            if (auto list = prefs.getStringList(entry.key)) {
                v.present = true;
                v.list = *list;
            }
        } else if (auto text = prefs.getString(entry.key)) {
            v.present = true;
            v.text = *text;
        }
        return async::ready(v);
    }

    // The core reveals a whole protected text; fields are revealed here, after an older whole
    // form (an element or text protected as one) has been opened.
    auto *core = new StoredListCore(storedFormOptions(entry, entry.protection == Protection::whole));
    auto promise = async::startedPromise<Value>();
    core->readRaw().then(core, [core, promise, entry](const StoredListCore::Raw &raw) {
        core->finishLoad();
        const auto fail = [core, promise](std::exception_ptr e) {
            promise->setException(e);
            promise->finish();
            core->deleteLater();
        };
        if (raw.error) return fail(raw.error);
        if (raw.state != StoredListState::Loaded) {
            promise->addResult(Value{});
            promise->finish();
            core->deleteLater();
            return;
        }
        if (entry.protection == Protection::whole) {
            promise->addResult(Value{true, raw.texts.value(0), {}});
            promise->finish();
            core->deleteLater();
            return;
        }
        const QStringList fields = entry.fields;
        const bool members = entry.kind == Kind::text;
        const QFuture<QStringList> done = storedListEach(core, raw.texts, [core, fields, members](const QString &t) {
            auto inner = async::startedPromise<QString>();
            const QFuture<QString> whole = SecureStore::reveal(t);
            async::ended(whole).then(core, [core, inner, whole, fields, members] {
                QString plain;
                try {
                    plain = async::take(whole);
                } catch (...) {
                    inner->setException(std::current_exception());
                    inner->finish();
                    return;
                }
                const QFuture<QString> opened = members ? storedFormMembers(core, plain, fields, &storedFormRevealWhole)
                                                        : storedFormFields(core, plain, fields, &storedFormRevealWhole);
                async::ended(opened).then(core, [inner, opened] {
                    try {
                        inner->addResult(async::take(opened));
                    } catch (...) {
                        inner->setException(std::current_exception());
                    }
                    inner->finish();
                });
            });
            return inner->future();
        });
        async::ended(done).then(core, [core, promise, done, members, fail] {
            QStringList texts;
            try {
                texts = async::take(done);
            } catch (...) {
                return fail(std::current_exception());
            }
            Value v;
            v.present = true;
            if (members)
                v.text = texts.value(0);
            else
                v.list = texts;
            promise->addResult(v);
            promise->finish();
            core->deleteLater();
        });
    });
    return promise->future();
}

QFuture<void> write(const Entry &entry, const Value &plain) {
    auto &prefs = Preferences::instance();
    if (!plain.present) {
        prefs.remove(entry.key);
        return async::ready();
    }
    if (entry.protection == Protection::none) {
        const bool ok = entry.kind == Kind::textList ? prefs.setStringList(entry.key, plain.list)
                                                     : prefs.setString(entry.key, plain.text);
        return ok ? async::ready() : async::failed(AppStrings::of(QStringLiteral("expimp_err_prefs")));
    }

    // The elements in the owner's layout; anything else is refused, never stored in clear.
    QList<Json> elements;
    const auto refuse = [&entry] {
        return async::failed(AppStrings::of(QStringLiteral("expimp_err_layout")) + QStringLiteral(" ") + entry.key);
    };
    if (entry.kind == Kind::textList) {
        for (const QString &t : plain.list) {
            const auto e = json::parse(t);
            if (!e || !e->is_object()) return refuse();
            elements << *e;
        }
    } else {
        const auto doc = json::parse(plain.text);
        if (!doc) return refuse();
        if (entry.protection == Protection::fields) {
            if (!doc->is_object()) return refuse();
            elements << *doc;
        } else {
            if (!doc->is_array()) return refuse();
            for (const Json &e : *doc) elements << e;
        }
    }

    auto *core = new StoredListCore(storedFormOptions(entry, entry.protection == Protection::whole));
    auto promise = async::startedPromise<void>();
    const auto settleWith = [core, promise](QFuture<void> saved) {
        try {
            saved.waitForFinished();
        } catch (...) {
            try {
                storedFormRethrow(std::current_exception());
            } catch (...) {
                promise->setException(std::current_exception());
            }
        }
        promise->finish();
        core->deleteLater();
    };
    if (entry.protection == Protection::whole) {
        core->saveElements(elements).then(core, settleWith);
        return promise->future();
    }

    // Field by field: protect each secret, then write the elements plain around them.
    QStringList texts;
    for (const Json &e : elements) texts << json::dump(e);
    const QStringList fields = entry.fields;
    const bool members = entry.kind == Kind::text;
    const QFuture<QStringList> sealed = storedListEach(core, texts, [core, fields, members](const QString &t) {
        return members ? storedFormMembers(core, t, fields, &storedFormProtectPlain)
                       : storedFormFields(core, t, fields, &storedFormProtectPlain);
    });
    async::ended(sealed).then(core, [core, sealed, settleWith] {
        QList<Json> out;
        try {
            for (const QString &t : async::take(sealed)) out << Json::parse(t.toStdString());
        } catch (...) {
            QPromise<void> failedSave;
            failedSave.start();
            failedSave.setException(std::current_exception());
            failedSave.finish();
            return settleWith(failedSave.future());
        }
        core->saveElements(out).then(core, settleWith);
    });
    return promise->future();
}

} // namespace BackupStoredForms
