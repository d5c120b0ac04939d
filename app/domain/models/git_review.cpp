#include "domain/models/git_review.h"

namespace {
struct CiWord {
    const char *text;
    CiState state;
};
constexpr CiWord kCiWords[] = {
    {"success", CiState::success},   {"passed", CiState::success},         {"completed", CiState::success},
    {"failure", CiState::failed},    {"failed", CiState::failed},          {"timed_out", CiState::failed},
    {"startup_failure", CiState::failed}, {"cancelled", CiState::cancelled}, {"canceled", CiState::cancelled},
    {"skipped", CiState::cancelled}, {"in_progress", CiState::running},    {"running", CiState::running},
    {"queued", CiState::pending},    {"pending", CiState::pending},        {"waiting", CiState::pending},
    {"created", CiState::pending},   {"requested", CiState::pending},      {"scheduled", CiState::pending},
    {"manual", CiState::pending},
};
} // namespace

CiState CiStateX::parse(const std::optional<QString> &status, const std::optional<QString> &conclusion) {
    const QString text = (conclusion && !conclusion->isEmpty() ? *conclusion : status.value_or(QString())).toLower();
    for (const CiWord &w : kCiWords)
        if (text == QLatin1String(w.text)) return w.state;
    return CiState::none;
}

QString CiStateX::name(CiState s) {
    switch (s) {
    case CiState::none: return QStringLiteral("none");
    case CiState::pending: return QStringLiteral("pending");
    case CiState::running: return QStringLiteral("running");
    case CiState::success: return QStringLiteral("success");
    case CiState::failed: return QStringLiteral("failed");
    case CiState::cancelled: return QStringLiteral("cancelled");
    }
    return QStringLiteral("none");
}
