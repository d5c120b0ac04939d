#include "presentation/widgets/code_editor_control/line_ending_map.h"

#include <algorithm>

QString LineEndingMap::load(const QString &host) {
    m_breaks.clear();
    // Every break already "\n" (most files): the text as it is, without a copy.
    if (!host.contains(QLatin1Char('\r')) && !host.contains(QChar::ParagraphSeparator)) {
        m_breaks.assign(size_t(host.count(QLatin1Char('\n'))), Break::Lf);
        m_new = Break::Lf;
        m_crlfAt.clear();
        m_notLf = 0;
        return host;
    }
    QString out;
    out.reserve(host.size());
    const qsizetype n = host.size();
    const QChar *p = host.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = p[i];
        if (c == QLatin1Char('\r')) {
            const bool crlf = i + 1 < n && p[i + 1] == QLatin1Char('\n');
            m_breaks.push_back(crlf ? Break::CrLf : Break::Cr);
            if (crlf) ++i;
            out += QLatin1Char('\n');
        } else if (c == QLatin1Char('\n')) {
            m_breaks.push_back(Break::Lf);
            out += c;
        } else if (c == QChar::ParagraphSeparator) {
            m_breaks.push_back(Break::ParagraphSeparator);
            out += QLatin1Char('\n');
        } else {
            out += c;
        }
    }
    m_new = m_breaks.empty() ? Break::Lf : m_breaks.front();
    index(out);
    return out;
}

void LineEndingMap::follow(const QString &before, const QString &after, int hint) {
    const int nb = int(before.size()), na = int(after.size());
    int prefix = 0;
    const int maxPrefix = qMin(qMin(nb, na), qMax(0, hint));
    while (prefix < maxPrefix && before[prefix] == after[prefix]) ++prefix;
    int suffix = 0;
    while (suffix < nb - prefix && suffix < na - prefix && before[nb - 1 - suffix] == after[na - 1 - suffix]) ++suffix;
    const int firstBreak = int(QStringView(before).left(prefix).count(QLatin1Char('\n')));
    edit(prefix, firstBreak, QStringView(before).mid(prefix, nb - prefix - suffix), QStringView(after).mid(prefix, na - prefix - suffix));
}

void LineEndingMap::edit(int position, int breaksBefore, QStringView removed, QStringView inserted) {
    const qsizetype removedBreaks = removed.count(QLatin1Char('\n'));
    const qsizetype addedBreaks = inserted.count(QLatin1Char('\n'));
    const auto at = m_breaks.begin() + qMin<qsizetype>(qMax(0, breaksBefore), qsizetype(m_breaks.size()));
    const auto to = at + qMin<qsizetype>(removedBreaks, m_breaks.end() - at);
    m_notLf -= std::count_if(at, to, [](Break b) { return b != Break::Lf; });
    m_breaks.insert(m_breaks.erase(at, to), size_t(addedBreaks), m_new);
    if (m_new != Break::Lf) m_notLf += addedBreaks;

    // The CRLF offsets: those inside the removed span go, later ones move by the size change,
    // and the new breaks are CRLFs when that is the text's form.
    const int end = position + int(removed.size());
    const int delta = int(inserted.size() - removed.size());
    auto first = std::lower_bound(m_crlfAt.begin(), m_crlfAt.end(), position);
    auto last = std::lower_bound(first, m_crlfAt.end(), end);
    const auto keep = m_crlfAt.erase(first, last);
    const qsizetype insertAt = keep - m_crlfAt.begin();
    if (delta != 0)
        for (auto it = keep; it != m_crlfAt.end(); ++it) *it += delta;
    if (m_new == Break::CrLf && addedBreaks > 0) {
        std::vector<int> added;
        added.reserve(size_t(addedBreaks));
        for (qsizetype i = 0; i < inserted.size(); ++i)
            if (inserted[i] == QLatin1Char('\n')) added.push_back(position + int(i));
        m_crlfAt.insert(m_crlfAt.begin() + insertAt, added.begin(), added.end());
    }
}

QString LineEndingMap::newToHost(QStringView text) const {
    QString out = text.toString();
    switch (m_new) {
    case Break::Lf: break;
    case Break::CrLf: out.replace(QLatin1Char('\n'), QLatin1String("\r\n")); break;
    case Break::Cr: out.replace(QLatin1Char('\n'), QLatin1Char('\r')); break;
    case Break::ParagraphSeparator: out.replace(QLatin1Char('\n'), QChar::ParagraphSeparator); break;
    }
    return out;
}

void LineEndingMap::index(const QString &text) {
    // The document and the map always agree on the number of breaks; pad or cut if not.
    const int breaks = int(text.count(QLatin1Char('\n')));
    m_breaks.resize(size_t(breaks), m_new);
    m_crlfAt.clear();
    m_notLf = 0;
    int k = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('\n')) continue;
        const Break b = m_breaks[size_t(k++)];
        if (b != Break::Lf) ++m_notLf;
        if (b == Break::CrLf) m_crlfAt.push_back(int(i));
    }
}

QString LineEndingMap::toHost(const QString &text) const {
    if (isIdentity()) return text;
    QString out;
    out.reserve(text.size() + qsizetype(m_crlfAt.size()));
    size_t k = 0;
    for (const QChar c : text) {
        if (c != QLatin1Char('\n')) {
            out += c;
            continue;
        }
        switch (k < m_breaks.size() ? m_breaks[k] : m_new) {
        case Break::Lf: out += QLatin1Char('\n'); break;
        case Break::CrLf: out += QLatin1String("\r\n"); break;
        case Break::Cr: out += QLatin1Char('\r'); break;
        case Break::ParagraphSeparator: out += QChar::ParagraphSeparator; break;
        }
        ++k;
    }
    return out;
}

int LineEndingMap::toHost(int offset) const {
    if (offset < 0) return offset;
    // Every CRLF before the offset is one unit longer in the host's text.
    return offset + int(std::lower_bound(m_crlfAt.begin(), m_crlfAt.end(), offset) - m_crlfAt.begin());
}

int LineEndingMap::toEditor(int hostOffset) const {
    if (hostOffset < 0) return hostOffset;
    // The i-th CRLF's "\r" is at host offset m_crlfAt[i] + i; count those passed whole.
    size_t lo = 0, hi = m_crlfAt.size();
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        if (m_crlfAt[mid] + int(mid) + 2 <= hostOffset)
            lo = mid + 1;
        else
            hi = mid;
    }
    int offset = hostOffset - int(lo);
    // Between "\r" and "\n": the break itself.
    if (lo < m_crlfAt.size() && hostOffset == m_crlfAt[lo] + int(lo) + 1) offset = m_crlfAt[lo];
    return offset;
}
