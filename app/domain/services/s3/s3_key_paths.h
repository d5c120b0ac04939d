#pragma once
// Where a download of an object key lands under a local folder. Keys are outside input: "../x",
// "a/../../x" and "/abs" are all valid S3 keys, so a key is refused rather than written outside
// the folder the download was started for.
#include <QString>
#include <optional>

namespace S3KeyPaths {

// The key without `prefix` when it starts with it, else its last "/"-separated segment.
QString relativePath(const QString &key, const QString &prefix);

// `root` joined with the relative path of `key`, in native separators; nullopt when that path
// is empty, absolute, names a folder (ends in "/"), holds a ".." segment or a NUL, or when the
// joined path, made canonical (links of its existing part resolved), leaves the canonical root.
std::optional<QString> downloadTarget(const QString &key, const QString &prefix, const QString &root);

// True when `path`, made canonical as above, lies strictly inside `root`.
bool insideRoot(const QString &path, const QString &root);

} // namespace S3KeyPaths
