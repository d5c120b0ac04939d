#include "domain/services/projects/board_share.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>
#include <QUrl>
#include <QHash>

#include "core/utils/app_exception.h"
#include "core/utils/async.h"
#include "domain/services/api_workspace/collection_share_service.h"
#include "domain/services/db/http_call.h"
#include "platform/preferences.h"

namespace {

QNetworkAccessManager *boardShareHttp() {
    static auto *manager = new QNetworkAccessManager; // made on the UI thread at first use, kept for the run
    return manager;
}

QString boardShareBase(const QString &base) {
    QString b = base.trimmed();
    while (b.endsWith(QLatin1Char('/'))) b.chop(1);
    return b;
}

[[noreturn]] void boardShareFail(const QString &what) { throw AppException(what); }

const Json &boardShareMember(const Json &board, const char *key, bool array) {
    const auto it = board.find(key);
    if (it == board.end() || it->is_null()) boardShareFail(QStringLiteral("the board has no \"%1\"").arg(QLatin1String(key)));
    if (array ? !it->is_array() : !it->is_object())
        boardShareFail(QStringLiteral("the board's \"%1\" is not %2").arg(QLatin1String(key), array ? QStringLiteral("a list")
                                                                                                   : QStringLiteral("an object")));
    return *it;
}

QString boardShareOldId(const Json &item, const char *what) {
    if (!item.is_object()) boardShareFail(QStringLiteral("a shared %1 is not an object").arg(QLatin1String(what)));
    const auto it = item.find("id");
    if (it == item.end() || !it->is_string())
        boardShareFail(QStringLiteral("a shared %1 has no text \"id\"").arg(QLatin1String(what)));
    return QString::fromStdString(it->get<std::string>());
}

QByteArray boardShareHeader(const HttpResponse &r, const QByteArray &name) {
    for (const auto &[key, value] : r.headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

QFuture<QString> boardShareFileDrop(const QString &base, const QByteArray &text) {
    QNetworkRequest request(QUrl(boardShareBase(base) + QStringLiteral("/wrenfold-board.txt")));
    request.setRawHeader("Max-Days", "30");
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("text/plain"));
    return HttpCall::send(boardShareHttp(), request, "PUT", text, BoardShare::kFileDropTimeoutMs, BoardShare::kMaxBytes)
        .then([](const HttpResponse &r) {
            const QString url = QString::fromUtf8(r.body).trimmed();
            if (r.status != 200 || url.isEmpty()) throw AppException(QStringLiteral("file drop %1").arg(r.status));
            return url;
        });
}

QFuture<QString> boardSharePaste(const QString &base, const QByteArray &text) {
    const QString root = boardShareBase(base);
    QNetworkRequest request(QUrl(root + QStringLiteral("/api/v2/")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/x-www-form-urlencoded"));
    // Base64's "+" and "/" must survive the form coding.
    const QByteArray body = "content=" + QUrl::toPercentEncoding(QString::fromLatin1(text)) + "&syntax=text&days_to_expiry=30";
    return HttpCall::send(boardShareHttp(), request, "POST", body, BoardShare::kPasteTimeoutMs, BoardShare::kMaxBytes)
        .then([root](const HttpResponse &r) {
            if (r.status != 201 && r.status != 200) throw AppException(QStringLiteral("paste %1").arg(r.status));
            const QString location = QString::fromUtf8(boardShareHeader(r, "location")).trimmed();
            if (!location.isEmpty()) return location;
            const QString answer = QString::fromUtf8(r.body).trimmed();
            if (answer.isEmpty()) throw AppException(QStringLiteral("paste gave no address"));
            if (answer.contains(QLatin1String("http"))) return answer;
            return root + QLatin1Char('/') + answer + QStringLiteral(".txt");
        });
}

} // namespace

namespace BoardShare {

Json boardJson(const Project &project, const QList<KanbanColumn> &columns, const QList<TaskItem> &cards) {
    Json board = Json::object();
    board["format"] = kFormat;
    board["project"] = project.toJson();
    QList<KanbanColumn> sorted = columns;
    std::stable_sort(sorted.begin(), sorted.end(), [](const KanbanColumn &a, const KanbanColumn &b) { return a.order < b.order; });
    Json cols = Json::array();
    for (const KanbanColumn &c : sorted) cols.push_back(c.toJson());
    board["columns"] = cols;
    Json live = Json::array();
    for (TaskItem t : cards) {
        if (t.isTrashed()) continue;
        for (Attachment &a : t.attachments) a.path.clear();
        live.push_back(t.toJson());
    }
    board["cards"] = live;
    return board;
}

QString encode(const Json &board) {
    return QString::fromLatin1(CollectionShareService::gzip(QByteArray::fromStdString(board.dump())).toBase64());
}

Json decode(const QString &answer) {
    const QString text = answer.trimmed();
    if (text.size() > kMaxBytes / 3 * 4 + 4) boardShareFail(QStringLiteral("the shared text is larger than 50 MB"));
    const auto raw = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::Base64Encoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!raw || text.isEmpty()) boardShareFail(QStringLiteral("the answer is not base64 text"));
    bool tooBig = false;
    const auto inflated = CollectionShareService::gunzip(*raw, kMaxBytes, &tooBig);
    if (tooBig) boardShareFail(QStringLiteral("the shared board is larger than 50 MB when unpacked"));
    if (!inflated) boardShareFail(QStringLiteral("the answer is not gzip data"));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)utf8.decode(*inflated);
    if (utf8.hasError()) boardShareFail(QStringLiteral("the shared board is not UTF-8 text"));
    Json doc;
    try {
        doc = Json::parse(inflated->constData(), inflated->constData() + inflated->size());
    } catch (const Json::exception &) {
        boardShareFail(QStringLiteral("the shared board is not JSON"));
    }
    if (!doc.is_object()) boardShareFail(QStringLiteral("the shared board is not a JSON object"));
    return doc;
}

bool hasBoardFormat(const Json &board) {
    const auto it = board.find("format");
    return it != board.end() && it->is_string() && it->get<std::string>() == kFormat;
}

Imported plan(const Json &board, const QString &projectId, const BoardTime &now) {
    Imported out;
    const Json &shared = boardShareMember(board, "project", false);
    const auto name = shared.find("name");
    if (name == shared.end() || !name->is_string()) boardShareFail(QStringLiteral("the shared project has no text \"name\""));
    out.project.id = projectId;
    out.project.name = QString::fromStdString(name->get<std::string>()) + QStringLiteral(" (Imported)");
    if (const auto d = shared.find("description"); d != shared.end() && !d->is_null()) {
        if (!d->is_string()) boardShareFail(QStringLiteral("the shared project's \"description\" is not a text"));
        out.project.description = QString::fromStdString(d->get<std::string>());
    }
    if (const auto c = shared.find("colorIndex"); c != shared.end() && !c->is_null()) {
        if (!c->is_number_integer() || c->get<qint64>() < INT_MIN || c->get<qint64>() > INT_MAX)
            boardShareFail(QStringLiteral("the shared project's \"colorIndex\" is not an integer"));
        out.project.colorIndex = int(c->get<qint64>());
    }
    out.project.createdAt = now;

    const QString prefix = projectId + QLatin1Char('_');
    QHash<QString, QString> newIds;
    for (const Json &item : boardShareMember(board, "columns", true)) {
        const QString old = boardShareOldId(item, "column");
        Json copy = item;
        copy["id"] = prefix + old;
        copy["projectId"] = projectId;
        out.columns << KanbanColumn::fromJson(copy);
        if (!newIds.contains(old)) newIds.insert(old, prefix + old);
    }
    for (const Json &item : boardShareMember(board, "cards", true)) {
        const QString old = boardShareOldId(item, "card");
        Json copy = item;
        copy["id"] = prefix + old;
        copy["projectId"] = projectId;
        if (const auto col = copy.find("columnId"); col != copy.end() && !col->is_null()) {
            if (!col->is_string()) boardShareFail(QStringLiteral("a shared card's \"columnId\" is not a text"));
            const QString oldColumn = QString::fromStdString(col->get<std::string>());
            if (const auto mapped = newIds.constFind(oldColumn); mapped != newIds.constEnd())
                *col = *mapped;
            else if (!out.columns.isEmpty())
                *col = out.columns.first().id;
            else
                boardShareFail(QStringLiteral("a shared card names a column but the board has none"));
        }
        out.cards << TaskItem::fromJson(copy);
    }
    return out;
}

QString newProjectId(qint64 micros) { return QString::number(micros, 36); }

Endpoints Endpoints::fromSettings() {
    auto &prefs = Preferences::instance();
    return {prefs.getString(QStringLiteral("projects_share_filedrop_url"), QStringLiteral("https://transfer.sh")),
            prefs.getString(QStringLiteral("projects_share_paste_url"), QStringLiteral("https://dpaste.com"))};
}

QFuture<std::optional<QString>> upload(const QString &text, const Endpoints &endpoints) {
    const QByteArray bytes = text.toUtf8();
    auto promise = async::startedPromise<std::optional<QString>>();
    auto give = [promise](QFuture<QString> attempt, std::function<void()> otherwise) {
        async::ended(attempt).then([promise, attempt, otherwise] {
            if (QFuture<QString>(attempt).resultCount() == 0) return otherwise();
            async::settleOnce(promise, std::optional<QString>(QFuture<QString>(attempt).result()));
        });
    };
    auto paste = [promise, give, endpoints, bytes] {
        QFuture<QString> attempt;
        try {
            attempt = boardSharePaste(endpoints.paste, bytes);
        } catch (...) {
            return async::settleOnce(promise, std::optional<QString>());
        }
        give(attempt, [promise] { async::settleOnce(promise, std::optional<QString>()); });
    };
    QFuture<QString> first;
    try {
        first = boardShareFileDrop(endpoints.fileDrop, bytes);
    } catch (...) {
        paste();
        return promise->future();
    }
    give(first, paste);
    return promise->future();
}

QFuture<Fetched> fetch(const QString &url, int timeoutMs) {
    const QUrl target(url.trimmed());
    // Only web addresses: the network layer would read local files for file: URLs.
    if (!target.isValid() || (target.scheme() != QLatin1String("http") && target.scheme() != QLatin1String("https")))
        return async::failed<Fetched>(QStringLiteral("the address must start with http:// or https://"));
    return HttpCall::send(boardShareHttp(), QNetworkRequest(target), "GET", std::nullopt, timeoutMs, kMaxBytes)
        .then([](const HttpResponse &r) { return Fetched{r.status, r.body}; });
}

} // namespace BoardShare
