#pragma once
// Writes that must not lose data: the new content goes to a temporary file that replaces the
// target by a rename; the previous content stays beside it as "<target>.bak".
#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

namespace DurableFile {
QString backupPath(const QString &path);
// Returns false (and the reason in *error) when nothing was replaced.
bool write(const QString &path, const QByteArray &data, QString *error = nullptr, QFileDevice::Permissions permissions = {});
// The target's content, else the backup copy's, else std::nullopt.
std::optional<QByteArray> read(const QString &path);
} // namespace DurableFile
