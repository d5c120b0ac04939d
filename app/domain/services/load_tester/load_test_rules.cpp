#include "domain/services/load_tester/load_test_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <QStringDecoder>
#include <cmath>

namespace loadtest {

namespace {
const QRegularExpression &placeholderPattern() {
    static const QRegularExpression re(QStringLiteral("\\{\\{([A-Za-z0-9_]+)\\}\\}"));
    return re;
}

// Split at the first separator standing after the first character; nullopt otherwise.
std::optional<QPair<QString, QString>> splitLine(const QString &line, QChar separator) {
    const qsizetype at = line.indexOf(separator);
    if (at < 1) return std::nullopt;
    return QPair<QString, QString>{line.left(at).trimmed(), line.mid(at + 1).trimmed()};
}

std::optional<qint64> integerSegment(const QString &segment) {
    bool ok = false;
    const qint64 n = segment.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}
} // namespace

QList<QPair<QString, QString>> splitLines(const QString &text, QChar separator) {
    QList<QPair<QString, QString>> out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (const auto pair = splitLine(line, separator)) out << *pair;
    return out;
}

QList<QPair<QString, QString>> splitAssignments(const QString &text) { return splitLines(text, QLatin1Char('=')); }

VarMap parseVars(const QString &text) {
    VarMap vars;
    for (const auto &[name, value] : splitAssignments(text)) vars.insert(name, value);
    return vars;
}

QString replacePlaceholders(const QString &text, const std::function<QString(const QString &name)> &by) {
    QString out;
    qsizetype last = 0;
    auto it = placeholderPattern().globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        out += QStringView(text).mid(last, m.capturedStart() - last);
        out += by(m.captured(1));
        last = m.capturedEnd();
    }
    out += QStringView(text).mid(last);
    return out;
}

QString sub(const QString &text, const VarMap &vars) {
    return replacePlaceholders(text, [&vars](const QString &name) {
        const auto found = vars.constFind(name);
        return found == vars.cend() ? QStringLiteral("{{") + name + QStringLiteral("}}") : *found;
    });
}

HeaderList parseHeaders(const QString &text, const VarMap &vars) {
    HeaderList headers;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const auto pair = splitLine(line, QLatin1Char(':'));
        if (!pair) continue;
        const QString value = sub(pair->second, vars);
        auto same = std::find_if(headers.begin(), headers.end(), [&](const auto &h) { return h.first == pair->first; });
        if (same != headers.end())
            same->second = value;
        else
            headers.append({pair->first, value});
    }
    return headers;
}

bool headerIsSendable(const QString &name, const QString &value) {
    const auto breaks = [](const QString &s) { return s.contains(QLatin1Char('\r')) || s.contains(QLatin1Char('\n')); };
    return !name.isEmpty() && !breaks(name) && !breaks(value);
}

std::optional<Json> jsonPath(const Json &root, const QString &path) {
    const Json *current = &root;
    for (const QString &segment : path.split(QLatin1Char('.'))) {
        if (current->is_null()) return std::nullopt;
        const auto index = integerSegment(segment);
        if (index && current->is_array()) {
            if (*index < 0 || *index >= qint64(current->size())) return std::nullopt;
            current = &(*current)[size_t(*index)];
        } else if (current->is_object()) {
            const auto member = current->find(segment.toStdString());
            if (member == current->end()) return std::nullopt;
            current = &*member;
        } else {
            return std::nullopt;
        }
    }
    if (current->is_null()) return std::nullopt;
    return std::optional<Json>(std::in_place, *current);
}

QString extractedText(const Json &value) {
    if (value.is_string()) return QString::fromStdString(value.get<std::string>());
    return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

void extractInto(VarMap &vars, const QString &extractText, const QString &bodyText) {
    if (extractText.trimmed().isEmpty()) return;
    const Json decoded = Json::parse(bodyText.toStdString(), nullptr, false);
    if (decoded.is_discarded()) return;
    for (const auto &[name, path] : splitAssignments(extractText)) {
        const auto value = jsonPath(decoded, path);
        if (value && !name.isEmpty()) vars.insert(name, extractedText(*value));
    }
}

bool statusOk(int status, const QString &expected) {
    const QString text = expected.trimmed();
    if (text.isEmpty()) return status >= 200 && status <= 399;
    static const QRegularExpression separators(QStringLiteral("[,\\s]+"));
    for (const QString &raw : text.split(separators, Qt::SkipEmptyParts)) {
        const QString piece = raw.trimmed().toLower();
        if (piece.isEmpty()) continue;
        if (piece.size() == 3 && piece.mid(1) == QLatin1String("xx")) {
            if (!piece[0].isDigit() || piece[0].unicode() > '9') continue;
            const int base = (piece[0].unicode() - '0') * 100;
            if (status >= base && status <= base + 99) return true;
            continue;
        }
        bool ok = false;
        const int code = piece.toInt(&ok);
        if (ok && code == status) return true;
    }
    return false;
}

QString bodyText(const QByteArray &body, const QByteArray &contentType) {
    QByteArray mime;
    QByteArray charset;
    const QList<QByteArray> params = contentType.split(';');
    mime = params.value(0).trimmed().toLower();
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QByteArray p = params[i].trimmed();
        const qsizetype eq = p.indexOf('=');
        if (eq < 0 || p.left(eq).trimmed().toLower() != "charset") continue;
        charset = p.mid(eq + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"')) charset = charset.mid(1, charset.size() - 2);
    }
    if (!charset.isEmpty()) {
        // Stateless: a sequence cut off at the end becomes a replacement character too.
        QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) return decoder.decode(body);
    }
    if (charset.isEmpty() && mime == "application/json") return QString::fromUtf8(body);
    return QString::fromLatin1(body);
}

int rampUpOffsetMs(int rampUpSecs, int i, int n) {
    if (rampUpSecs <= 0 || n <= 1) return 0;
    return int(roundHalfAway(double(rampUpSecs) * 1000.0 * double(i) / double(n)));
}

QString safeScope(const QString &scope, int groupCount) {
    if (scope == QLatin1String("all")) return scope;
    if (scope.startsWith(QLatin1String("feature:"))) {
        bool ok = false;
        const int n = scope.mid(8).toInt(&ok);
        if (ok && n >= 0 && n < groupCount) return scope;
    }
    return QStringLiteral("app");
}

} // namespace loadtest
