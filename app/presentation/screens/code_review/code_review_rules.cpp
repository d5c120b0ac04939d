#include "presentation/screens/code_review/code_review_rules.h"

namespace CodeReviewRules {

QString accountEntry(const GitAccount &account) {
    return account.label() + QStringLiteral(" (") + GitProviders::label(account.provider()) + QLatin1Char(')');
}

QString tileMeta(const GitPullRequest &pr, bool inbox) {
    QString meta = QLatin1Char('#') + QString::number(pr.number) + QStringLiteral(" · ") + pr.author;
    if (inbox && !pr.repoFullName.isEmpty()) meta += QStringLiteral(" · ") + pr.repoFullName;
    if (pr.commentCount >= 1) meta += QStringLiteral(" · 💬 ") + QString::number(pr.commentCount);
    return meta;
}

bool sameRequest(const GitPullRequest &a, const GitPullRequest &b) {
    return a.number == b.number && a.repoFullName == b.repoFullName;
}

QString detailTitle(const GitPullRequest &pr) {
    return QLatin1Char('#') + QString::number(pr.number) + QStringLiteral(" · ") + pr.title;
}

QString detailMeta(const GitPullRequest &pr) {
    return pr.author + QStringLiteral("  ") + pr.sourceBranch + QStringLiteral(" → ") + pr.targetBranch;
}

int lineCount(const QString &patch) { return int(patch.count(QLatin1Char('\n'))) + 1; }

QSet<QString> foldedPaths(const QList<GitPrFile> &files) {
    QSet<QString> out;
    for (const GitPrFile &f : files)
        if (lineCount(f.patch) > kFoldAbove) out.insert(f.path);
    return out;
}

PatchLine patchLineKind(QStringView line) {
    if (line.startsWith(QLatin1Char('+')) && !line.startsWith(QLatin1String("+++"))) return PatchLine::added;
    if (line.startsWith(QLatin1Char('-')) && !line.startsWith(QLatin1String("---"))) return PatchLine::removed;
    if (line.startsWith(QLatin1String("@@"))) return PatchLine::hunk;
    return PatchLine::plain;
}

QColor patchBackground(PatchLine kind, const AppTheme::ColorScheme &c) {
    switch (kind) {
    case PatchLine::added: return AppTheme::withOpacity(green500(), 0.12);
    case PatchLine::removed: return AppTheme::withOpacity(c.error, 0.10);
    case PatchLine::hunk: return AppTheme::withOpacity(c.primary, 0.08);
    case PatchLine::plain: break;
    }
    return QColor();
}

QColor patchForeground(PatchLine kind, const AppTheme::ColorScheme &c) {
    return kind == PatchLine::hunk ? c.primary : QColor();
}

QColor green500() { return QColor::fromRgb(0x4CAF50); }
QColor amber500() { return QColor::fromRgb(0xFFC107); }
QColor orange500() { return QColor::fromRgb(0xFF9800); }

QColor ciColor(CiState state, const AppTheme::ColorScheme &c) {
    switch (state) {
    case CiState::none: return c.outlineVariant;
    case CiState::pending: return amber500();
    case CiState::running: return orange500();
    case CiState::success: return green500();
    case CiState::failed: return c.error;
    case CiState::cancelled: return c.onSurfaceVariant;
    }
    return c.outlineVariant;
}

QString ciTooltip(CiState state) {
    switch (state) {
    case CiState::none: return QStringLiteral("—");
    case CiState::pending: return QStringLiteral("Antre");
    case CiState::running: return QStringLiteral("Berjalan");
    case CiState::success: return QStringLiteral("Lulus");
    case CiState::failed: return QStringLiteral("Gagal");
    case CiState::cancelled: return QStringLiteral("Batal");
    }
    return QStringLiteral("—");
}

QString aiCutMarker() { return QStringLiteral("… (sisa berkas dipotong)"); }

QString aiSystemPrompt() {
    return QStringLiteral(
        "Kamu reviewer kode senior. Tinjau diff pull request berikut. Jawab dalam Bahasa Indonesia, ringkas dan konkret. "
        "Fokus pada: bug nyata, celah keamanan, kasus tepi yang belum ditangani, dan kesalahan penamaan/struktur yang "
        "menyulitkan pemeliharaan. Sebutkan nama berkas dan potongan kodenya. Jangan memuji, jangan mengulang isi diff. "
        "Kalau tidak ada masalah berarti, katakan itu.");
}

QString aiDiffText(const QList<GitPrFile> &files) {
    QString text;
    for (const GitPrFile &f : files) {
        text += QStringLiteral("--- ") + f.path + QStringLiteral(" (+") + QString::number(f.additions) + QStringLiteral("/-") +
                QString::number(f.deletions) + QStringLiteral(")\n") + f.patch + QLatin1Char('\n');
        if (text.size() > kAiDiffLimit) {
            text += aiCutMarker() + QLatin1Char('\n');
            break;
        }
    }
    return text;
}

QString aiUserMessage(const QString &title, const QString &diffText) {
    return QStringLiteral("Judul PR: ") + title + QStringLiteral("\n\nDiff:\n```diff\n") + diffText + QStringLiteral("\n```");
}

QString cutLog(const QString &log) {
    if (log.size() <= kLogKeep) return log;
    qsizetype cut = log.size() - kLogKeep;
    // Never start on the second half of a surrogate pair.
    if (log.at(cut).isLowSurrogate()) ++cut;
    return QStringLiteral("… (") + QString::number(cut) + QStringLiteral(" karakter awal dipotong)\n\n") + log.mid(cut);
}

QString commentTime(const std::optional<QDateTime> &time) {
    if (!time || !time->isValid()) return QString();
    return time->toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")).left(16);
}

QString runMeta(const GitCiRun &run) {
    QString meta = run.branch;
    if (run.duration) meta += QStringLiteral(" · ") + QString::number(run.duration->count() / 1000) + QLatin1Char('s');
    return meta;
}

QStringList mergeMethods() { return {QStringLiteral("merge"), QStringLiteral("squash"), QStringLiteral("rebase")}; }

BranchChoice newPrDefaults(const QString &defaultBranch, const QStringList &branches) {
    BranchChoice choice{QString(), defaultBranch};
    for (const QString &b : branches)
        if (b != defaultBranch) {
            choice.source = b;
            return choice;
        }
    if (!branches.isEmpty()) choice.source = branches.first();
    return choice;
}

bool newPrValid(const QString &title, const QString &source, const QString &target) {
    return !title.trimmed().isEmpty() && !source.isEmpty() && source != target;
}

std::optional<QUrl> browserUrl(const QString &webUrl) {
    const QUrl url(webUrl, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return std::nullopt;
    return url;
}

} // namespace CodeReviewRules
