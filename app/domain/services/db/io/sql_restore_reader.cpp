#include "domain/services/db/io/sql_restore_reader.h"

#include <algorithm>
#include <zlib.h>

#include "core/utils/app_exception.h"
#include "core/utils/utf8.h"

namespace sql_restore {

// --- the line source ---

struct RestoreLineSource::Inflater {
    z_stream z{};
    bool ended = false; // the last member's end was reached
    Inflater() {
        if (inflateInit2(&z, 15 + 16) != Z_OK) throw AppException(QStringLiteral("zlib: inflateInit2"));
    }
    ~Inflater() { inflateEnd(&z); }
};

RestoreLineSource::RestoreLineSource(QString path, qint64 chunkBytes)
    : m_path(std::move(path)), m_chunk(std::max<qint64>(1, chunkBytes)) {}

RestoreLineSource::~RestoreLineSource() = default;

void RestoreLineSource::open() {
    m_file.setFileName(m_path);
    if (!m_file.exists()) throw AppException(QStringLiteral("File tidak ditemukan: ") + m_path);
    if (!m_file.open(QIODevice::ReadOnly)) throw AppException(m_file.errorString() + QStringLiteral(": ") + m_path);
    m_size = m_file.size();
    m_gzip = m_path.endsWith(QLatin1String(".gz"));
    if (m_gzip) m_inflate = std::make_unique<Inflater>();
}

bool RestoreLineSource::fill() {
    while (!m_eof) {
        QByteArray raw = m_file.read(m_chunk);
        if (raw.isEmpty() && m_file.error() != QFileDevice::NoError) throw AppException(m_file.errorString());
        m_bytesRead += raw.size();
        const bool last = raw.isEmpty() || m_file.atEnd();
        QByteArray bytes;
        if (!m_gzip) {
            bytes = std::move(raw);
        } else {
            z_stream &z = m_inflate->z;
            z.next_in = reinterpret_cast<Bytef *>(raw.data());
            z.avail_in = uInt(raw.size());
            char out[1 << 16];
            while (z.avail_in > 0) {
                if (m_inflate->ended) {
                    // Another gzip member follows (concatenated files are one stream).
                    if (inflateReset(&z) != Z_OK) throw AppException(QStringLiteral("gzip: reset"));
                    m_inflate->ended = false;
                }
                z.next_out = reinterpret_cast<Bytef *>(out);
                z.avail_out = sizeof out;
                const int rc = inflate(&z, Z_NO_FLUSH);
                if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                    throw AppException(QStringLiteral("gzip: ") + QString::fromUtf8(z.msg ? z.msg : "data error"));
                bytes.append(out, qsizetype(sizeof out - z.avail_out));
                if (rc == Z_STREAM_END) m_inflate->ended = true;
                if (rc == Z_BUF_ERROR && z.avail_out != 0) break;
            }
            if (last && !m_inflate->ended) throw AppException(QStringLiteral("gzip: stream berakhir sebelum selesai"));
        }
        if (last) m_eof = true;
        if (!m_carry.isEmpty()) bytes.prepend(m_carry);
        const qsizetype cut = m_eof ? 0 : utf8::cutCharacter(bytes);
        m_carry = bytes.right(cut);
        bytes.chop(cut);
        if (m_eof && !m_carry.isEmpty()) throw AppException(QStringLiteral("UTF-8 tidak valid"));
        if (bytes.isEmpty()) continue;
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t *end = utf8::decodeInto(reinterpret_cast<char16_t *>(text.data()), bytes);
        if (!end) throw AppException(QStringLiteral("UTF-8 tidak valid"));
        text.truncate(end - reinterpret_cast<char16_t *>(text.data()));
        m_text = m_text.mid(m_at) + text;
        m_at = 0;
        return true;
    }
    return false;
}

bool RestoreLineSource::next(QString &line) {
    for (;;) {
        if (m_pendingCr && m_at < m_text.size()) {
            if (m_text.at(m_at) == u'\n') ++m_at;
            m_pendingCr = false;
        }
        const qsizetype n = m_text.size();
        qsizetype i = m_at;
        while (i < n && m_text.at(i) != u'\n' && m_text.at(i) != u'\r') ++i;
        if (i < n) {
            line = m_text.mid(m_at, i - m_at);
            if (m_text.at(i) == u'\r') {
                if (i + 1 < n) m_at = (m_text.at(i + 1) == u'\n') ? i + 2 : i + 1;
                else {
                    m_at = i + 1;
                    m_pendingCr = true;
                }
            } else {
                m_at = i + 1;
            }
            return true;
        }
        if (!fill()) {
            if (m_at >= m_text.size()) return false;
            // The last line has no terminator.
            line = m_text.mid(m_at);
            m_at = m_text.size();
            return true;
        }
    }
}

const QRegularExpression &rowCountMarker() {
    static const QRegularExpression re(QStringLiteral("^--\\s*Wrenfold rows:\\s*(.+?)\\s*=\\s*(\\d+)\\s*$"));
    return re;
}

// --- the splitter ---

SqlStreamSplitter::SqlStreamSplitter(bool hashComments) : m_hashComments(hashComments) {}

bool SqlStreamSplitter::insideToken() const {
    return _inSingle || _inDouble || _inBacktick || _inLineComment || _inBlockComment || _inExecComment || _dollarTag;
}

bool SqlStreamSplitter::idle() const { return !insideToken() && _buf.trimmed().isEmpty(); }

std::optional<QString> SqlStreamSplitter::_matchDollarTag(QStringView text, qsizetype i) {
    if (i >= text.size() || text.at(i) != u'$') return std::nullopt;
    for (qsizetype j = i + 1; j < text.size() && j - i - 1 <= 59; ++j) {
        const QChar c = text.at(j);
        if (c == u'$') return text.mid(i, j - i + 1).toString();
        const bool ident = (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
        if (!ident || j - i - 1 == 59) return std::nullopt;
    }
    return std::nullopt;
}

namespace {

// From the end: a statement being collected almost always ends in a visible character.
bool bufferBlank(const QString &s) {
    for (qsizetype i = s.size() - 1; i >= 0; --i)
        if (!s.at(i).isSpace()) return false;
    return true;
}

bool startsDelimiterLine(QStringView rest) {
    return rest.size() >= 10 && rest.left(9).compare(QLatin1String("DELIMITER"), Qt::CaseInsensitive) == 0 && rest.at(9).isSpace();
}

} // namespace

QStringList SqlStreamSplitter::add(QStringView chunk) {
    QStringList out;
    if (!_bomChecked) {
        _bomChecked = true;
        if (chunk.startsWith(QChar(0xFEFF))) chunk = chunk.mid(1);
    }
    const qsizetype n = chunk.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = chunk.at(i);
        const QChar next = i + 1 < n ? chunk.at(i + 1) : QChar();
        const bool hasNext = i + 1 < n;
        if (_dollarTag) { // rule 1
            if (c == u'$' && chunk.mid(i).startsWith(*_dollarTag)) {
                _buf += *_dollarTag;
                i += _dollarTag->size();
                _dollarTag.reset();
            } else {
                _buf += c;
                ++i;
            }
            continue;
        }
        if (_inExecComment) { // rule 2
            _buf += c;
            if (c == u'*' && next == u'/') {
                _buf += u'/';
                _inExecComment = false;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (_inLineComment) { // rule 3
            if (c == u'\n') {
                _inLineComment = false;
                _buf += c;
            }
            ++i;
            continue;
        }
        if (_inBlockComment) { // rule 4
            if (c == u'*' && next == u'/') {
                _inBlockComment = false;
                i += 2;
            } else {
                ++i;
            }
            continue;
        }
        if (_inSingle || _inDouble) { // rules 5 and 6
            const QChar quote = _inSingle ? QChar(u'\'') : QChar(u'"');
            if (c == u'\\' && hasNext) {
                _buf += c;
                _buf += next;
                i += 2;
                continue;
            }
            if (c == quote && next == quote) {
                _buf += c;
                _buf += next;
                i += 2;
                continue;
            }
            if (c == quote) {
                _inSingle = _inDouble = false;
                _buf += c;
                ++i;
                continue;
            }
            // A run of ordinary characters at once.
            qsizetype j = i + 1;
            while (j < n && chunk.at(j) != quote && chunk.at(j) != u'\\') ++j;
            _buf += chunk.mid(i, j - i);
            i = j;
            continue;
        }
        if (_inBacktick) { // rule 7
            if (c == u'`') _inBacktick = false;
            _buf += c;
            ++i;
            continue;
        }
        // rule 8: plain text
        if (c == u'-' && next == u'-') {
            _inLineComment = true;
            i += 2;
            continue;
        }
        if (m_hashComments && c == u'#' && (next == u' ' || next == u'\n' || next == u'\t')) {
            _inLineComment = true;
            ++i;
            continue;
        }
        if (c == u'/' && next == u'*') {
            if (i + 2 < n && chunk.at(i + 2) == u'!') {
                _buf += QStringLiteral("/*");
                _inExecComment = true;
            } else {
                _inBlockComment = true;
            }
            i += 2;
            continue;
        }
        if (c == u'\'' || c == u'"' || c == u'`') {
            _inSingle = c == u'\'';
            _inDouble = c == u'"';
            _inBacktick = c == u'`';
            _buf += c;
            ++i;
            continue;
        }
        if (c == u'$') {
            if (std::optional<QString> tag = _matchDollarTag(chunk, i)) {
                _buf += *tag;
                i += tag->size();
                _dollarTag = std::move(tag);
                continue;
            }
        }
        if ((c == u'D' || c == u'd') && bufferBlank(_buf) && startsDelimiterLine(chunk.mid(i))) {
            qsizetype end = chunk.indexOf(u'\n', i);
            if (end < 0) end = n;
            const QString rest = chunk.mid(i + 9, end - i - 9).trimmed().toString();
            if (!rest.isEmpty()) _delimiter = rest;
            i = end < n ? end + 1 : n;
            continue;
        }
        if (chunk.mid(i).startsWith(_delimiter)) {
            const QString statement = _buf.trimmed();
            if (!statement.isEmpty()) out << statement;
            _buf.clear();
            i += _delimiter.size();
            continue;
        }
        _buf += c;
        ++i;
    }
    return out;
}

QStringList SqlStreamSplitter::flush() {
    const QString rest = _buf.trimmed();
    _buf.clear();
    return rest.isEmpty() ? QStringList() : QStringList{rest};
}

} // namespace sql_restore
