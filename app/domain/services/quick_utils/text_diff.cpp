#include "domain/services/quick_utils/text_diff.h"

#include <QHash>
#include <algorithm>
#include <vector>

namespace TextDiff {

QStringList splitLines(const QString &text) { return text.split(QLatin1Char('\n')); }

bool fitsTable(qsizetype restA, qsizetype restB, const DiffLimits &limits) {
    const double cells = double(restA + 1) * double(restB + 1);
    return cells * double(sizeof(int32_t)) <= double(limits.tableBytes);
}

namespace {

enum class DiffOp : char { same, removed, added };

struct Script {
    std::vector<std::pair<DiffOp, int>> ops; // index into A for same/removed, into B for added
};

bool diffCancelled(const std::atomic_bool *cancel) { return cancel && cancel->load(std::memory_order_relaxed); }

// The table and walk over a[from..n) and b[from..m).
bool tableDiff(const std::vector<int> &a, const std::vector<int> &b, int from, Script &out, const std::atomic_bool *cancel) {
    const size_t n = a.size() - size_t(from);
    const size_t m = b.size() - size_t(from);
    const size_t w = m + 1;
    std::vector<int32_t> L((n + 1) * w, 0);
    for (size_t i = n; i-- > 0;) {
        if ((i & 1023) == 0 && diffCancelled(cancel)) return false;
        const int ai = a[from + i];
        for (size_t j = m; j-- > 0;) {
            if (ai == b[from + j]) L[i * w + j] = L[(i + 1) * w + j + 1] + 1;
            else L[i * w + j] = std::max(L[(i + 1) * w + j], L[i * w + j + 1]);
        }
    }
    size_t i = 0, j = 0;
    while (i < n && j < m) {
        if (a[from + i] == b[from + j]) {
            out.ops.push_back({DiffOp::same, int(from + i)});
            ++i, ++j;
        } else if (L[(i + 1) * w + j] < L[i * w + j + 1]) {
            out.ops.push_back({DiffOp::added, int(from + j)});
            ++j;
        } else {
            out.ops.push_back({DiffOp::removed, int(from + i)});
            ++i;
        }
    }
    for (; i < n; ++i) out.ops.push_back({DiffOp::removed, int(from + i)});
    for (; j < m; ++j) out.ops.push_back({DiffOp::added, int(from + j)});
    return true;
}

class MyersDiff {
public:
    MyersDiff(const std::vector<int> &a, const std::vector<int> &b, Script &out, const std::atomic_bool *cancel)
        : m_a(a), m_b(b), m_out(out), m_cancel(cancel) {
        const size_t span = a.size() + b.size() + 3;
        m_vf.assign(2 * span + 1, 0);
        m_vb.assign(2 * span + 1, 0);
        m_off = int(span);
    }
    enum class End { done, tooDifferent, cancelled };

    End run(int a0, int a1, int b0, int b1, int maxD) {
        m_maxD = maxD;
        return compare(a0, a1, b0, b1, true);
    }

private:
    struct Snake {
        int x, y, u, v;
    };

    End compare(int a0, int a1, int b0, int b1, bool top) {
        while (a0 < a1 && b0 < b1 && m_a[size_t(a0)] == m_b[size_t(b0)]) m_out.ops.push_back({DiffOp::same, a0++}), ++b0;
        int suffix = 0;
        while (a0 < a1 && b0 < b1 && m_a[size_t(a1 - 1)] == m_b[size_t(b1 - 1)]) --a1, --b1, ++suffix;
        if (a0 == a1) {
            if (top && b1 - b0 > m_maxD) return End::tooDifferent;
            for (int j = b0; j < b1; ++j) m_out.ops.push_back({DiffOp::added, j});
        } else if (b0 == b1) {
            if (top && a1 - a0 > m_maxD) return End::tooDifferent;
            for (int i = a0; i < a1; ++i) m_out.ops.push_back({DiffOp::removed, i});
        } else {
            Snake s{};
            const End found = middleSnake(a0, a1, b0, b1, top, s);
            if (found != End::done) return found;
            if (const End e = compare(a0, s.x, b0, s.y, false); e != End::done) return e;
            for (int i = s.x; i < s.u; ++i) m_out.ops.push_back({DiffOp::same, i});
            if (const End e = compare(s.u, a1, s.v, b1, false); e != End::done) return e;
        }
        for (int k = 0; k < suffix; ++k) m_out.ops.push_back({DiffOp::same, a1 + k});
        return End::done;
    }

    // Both ranges non-empty, with no common first or last line: the edit distance is 2 or more.
    End middleSnake(int a0, int a1, int b0, int b1, bool top, Snake &s) {
        const int n = a1 - a0, m = b1 - b0, delta = n - m;
        const bool odd = (delta & 1) != 0;
        const int maxStep = (n + m + 1) / 2;
        int *vf = m_vf.data() + m_off;
        int *vb = m_vb.data() + m_off;
        vf[1] = 0;
        vb[1] = 0;
        for (int d = 0; d <= maxStep; ++d) {
            if (diffCancelled(m_cancel)) return End::cancelled;
            // Without a meeting by now the distance is at least 2d+1.
            if (top && 2 * d - 1 > m_maxD) return End::tooDifferent;
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && vf[k - 1] < vf[k + 1])) ? vf[k + 1] : vf[k - 1] + 1;
                int y = x - k;
                const int x0 = x;
                while (x < n && y < m && m_a[size_t(a0 + x)] == m_b[size_t(b0 + y)]) ++x, ++y;
                vf[k] = x;
                if (odd && k >= delta - (d - 1) && k <= delta + (d - 1) && vf[k] + vb[delta - k] >= n) {
                    if (top && 2 * d - 1 > m_maxD) return End::tooDifferent;
                    s = {a0 + x0, b0 + x0 - k, a0 + x, b0 + y};
                    return End::done;
                }
            }
            for (int k = -d; k <= d; k += 2) {
                int x = (k == -d || (k != d && vb[k - 1] < vb[k + 1])) ? vb[k + 1] : vb[k - 1] + 1;
                int y = x - k;
                const int x0 = x;
                while (x < n && y < m && m_a[size_t(a1 - 1 - x)] == m_b[size_t(b1 - 1 - y)]) ++x, ++y;
                vb[k] = x;
                if (!odd && delta - k >= -d && delta - k <= d && vb[k] + vf[delta - k] >= n) {
                    if (top && 2 * d > m_maxD) return End::tooDifferent;
                    s = {a0 + n - x, b0 + m - y, a0 + n - x0, b0 + m - (x0 - k)};
                    return End::done;
                }
            }
        }
        return End::tooDifferent; // not reached: the paths meet by then
    }

    const std::vector<int> &m_a;
    const std::vector<int> &m_b;
    Script &m_out;
    const std::atomic_bool *m_cancel;
    std::vector<int> m_vf, m_vb;
    int m_off = 0;
    int m_maxD = 0;
};

// Within each run of changes the removals come first.
void removalsFirst(Script &script) {
    auto &ops = script.ops;
    size_t i = 0;
    while (i < ops.size()) {
        if (ops[i].first == DiffOp::same) {
            ++i;
            continue;
        }
        size_t j = i;
        while (j < ops.size() && ops[j].first != DiffOp::same) ++j;
        std::stable_partition(ops.begin() + long(i), ops.begin() + long(j),
                              [](const auto &op) { return op.first == DiffOp::removed; });
        i = j;
    }
}

} // namespace

DiffResult diffTexts(const QString &textA, const QString &textB, const std::atomic_bool *cancel, DiffLimits limits) {
    const QStringList la = splitLines(textA);
    const QStringList lb = splitLines(textB);
    // Lines become ids, so every comparison below is one of two integers.
    QHash<QString, int> ids;
    auto idsOf = [&ids](const QStringList &lines) {
        std::vector<int> out;
        out.reserve(size_t(lines.size()));
        for (const QString &l : lines) {
            auto it = ids.constFind(l);
            if (it == ids.constEnd()) it = ids.insert(l, int(ids.size()));
            out.push_back(it.value());
        }
        return out;
    };
    const std::vector<int> a = idsOf(la);
    const std::vector<int> b = idsOf(lb);

    DiffResult result;
    Script script;
    int prefix = 0;
    while (size_t(prefix) < a.size() && size_t(prefix) < b.size() && a[size_t(prefix)] == b[size_t(prefix)]) {
        script.ops.push_back({DiffOp::same, prefix});
        ++prefix;
    }
    const qsizetype restA = qsizetype(a.size()) - prefix, restB = qsizetype(b.size()) - prefix;
    if (fitsTable(restA, restB, limits)) {
        if (!tableDiff(a, b, prefix, script, cancel)) {
            result.cancelled = true;
            return result;
        }
    } else {
        MyersDiff myers(a, b, script, cancel);
        const MyersDiff::End end = myers.run(prefix, int(a.size()), prefix, int(b.size()), limits.maxEditDistance);
        if (end == MyersDiff::End::cancelled) {
            result.cancelled = true;
            return result;
        }
        if (end == MyersDiff::End::tooDifferent) {
            result.tooDifferent = true;
            return result;
        }
        removalsFirst(script);
    }
    result.rows.reserve(qsizetype(script.ops.size()));
    for (const auto &[op, index] : script.ops) {
        switch (op) {
        case DiffOp::same: result.rows.append({QLatin1Char(' '), la.at(index)}); break;
        case DiffOp::removed:
            result.rows.append({QLatin1Char('-'), la.at(index)});
            ++result.removed;
            break;
        case DiffOp::added:
            result.rows.append({QLatin1Char('+'), lb.at(index)});
            ++result.added;
            break;
        }
    }
    return result;
}

} // namespace TextDiff
