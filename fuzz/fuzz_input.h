#pragma once
// Helpers the fuzz targets share: the input as text, a leading selector byte, a scratch file.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "core/utils/app_exception.h"
#include "core/utils/json.h"

namespace fuzz {

inline QByteArray bytesOf(const uint8_t *data, size_t size) {
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}
// Invalid UTF-8 becomes replacement characters, as every reader of a file sees it.
inline QString textOf(const uint8_t *data, size_t size) { return QString::fromUtf8(bytesOf(data, size)); }

// Splits off the first byte, which targets use to pick a dialect or a chunk size.
inline uint8_t takeSelector(const uint8_t *&data, size_t &size) {
    if (size == 0) return 0;
    const uint8_t s = data[0];
    ++data;
    --size;
    return s;
}

// The bytes as UTF-8 text, or with the selector's top bit set as raw UTF-16 (lone surrogates
// included).
inline QString textOrUtf16Of(uint8_t selector, const uint8_t *data, size_t size) {
    if (!(selector & 0x80)) return textOf(data, size);
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    memcpy(text.data(), data, size / 2 * 2);
    return text;
}

// A documented invariant that does not hold: a fault, reported as a crash.
inline void require(bool holds) {
    if (!holds) std::abort();
}

// One scratch folder per process for readers that take a path, removed when it exits.
inline QString scratchFile(const char *name) {
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/wf_fuzz_XXXXXX"));
    if (!dir.isValid()) std::abort();
    return dir.filePath(QString::fromLatin1(name));
}
inline QString writeScratch(const char *name, const QByteArray &bytes) {
    const QString path = scratchFile(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) std::abort();
    f.write(bytes);
    return path;
}

// The record readers take parsed JSON; text that is not JSON never reaches them.
inline std::optional<Json> jsonOf(const uint8_t *data, size_t size) { return json::parse(textOf(data, size)); }

// The record `read()` returns; the JSON it writes back must read again.
template <typename Record, typename Read> int readsBack(const Read &read) {
    std::optional<Record> record;
    try {
        record = read();
    } catch (const AppException &) {
        return 0;
    }
    try {
        (void)Record::fromJson(record->toJson());
    } catch (const AppException &) {
        require(false);
    }
    return 0;
}

// A saved record from parsed JSON, written back and read again.
template <typename Record> int recordReadsBack(const uint8_t *data, size_t size) {
    const auto j = jsonOf(data, size);
    if (!j) return 0;
    return readsBack<Record>([&] { return Record::fromJson(*j); });
}

// A profile read from an import, written as the stores save it, must read back the same.
template <typename Profile> void requireProfileRoundTrip(const Profile &profile) {
    const Json saved = profile.toJson();
    try {
        fuzz::require(Profile::fromJson(saved).toJson() == saved);
    } catch (const AppException &) {
        fuzz::require(false);
    }
}

} // namespace fuzz
