#pragma once
// The notes file store. All pages, live and trashed, are one AES-256-GCM encrypted file in the
// application-support folder:
//   "notes-v1.enc"         the primary file: {"v":1,"nonce":b64(12 bytes),"data":b64(cipher+tag)}
//   "notes-v1.backup.enc"  the primary as it was before the last save that asked for a backup
//   "notes-v1.enc.tmp"     the new primary while a save writes it (fsynced, then renamed)
//   "notes-assets/"        image files of pages, named "<µs since 1970>_<6 base-36>.<ext|img>"
// The plaintext is {"version":1,"savedAt":UTC "…Z","notes":[…],"trash":[…]}. The key is 32
// random bytes, base64 in the keychain item kKeyItem; a new key is made only when the keychain
// answers that the item is absent, never when it cannot be asked, and never while a notes file
// locked with the missing key is kept (only a save that sets both files aside makes one then).
// Errors (AppException): kInvalidKey, kInvalidEnvelope, kInvalidFormat, kImageMissing, and the
// keychain's or the file system's own. No page text, title or key is ever logged.
// The service holds no state between calls: every call resolves its files anew. File and crypto
// work runs on one SerialWorker per instance; saves must not overlap (NotesProvider chains them).
#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "core/utils/json.h"
#include "domain/models/note.h"
#include "platform/durable_file.h"

#include <functional>

#include "core/utils/app_exception.h"

class SerialWorker;

// importImage of a path where no file is: "Gambar tidak ditemukan", with the path beside it.
class NoteImageMissing : public AppException {
public:
    explicit NoteImageMissing(QString path) : AppException(QStringLiteral("Gambar tidak ditemukan")), m_path(std::move(path)) {}
    const QString &path() const { return m_path; }
    void raise() const override { throw *this; }
    NoteImageMissing *clone() const override { return new NoteImageMissing(*this); }

private:
    QString m_path;
};

struct NotesLoadResult {
    QList<Note> notes;
    QList<Note> trash;
    bool migratedLegacy = false;
    bool recoveredFromBackup = false;
    bool legacySaveFailed = false;
};

class NotesStorageService {
public:
    static constexpr const char *kKeyItem = "pnnlnqft.gzfux.tjukfsk.ehf.d2";
    static constexpr const char *kInvalidKey = "Kunci Notes tidak valid.";
    static constexpr const char *kKeyMissing = "Kunci Notes tidak ditemukan di keychain.";
    static constexpr const char *kInvalidEnvelope = "Envelope enkripsi Notes tidak valid.";
    static constexpr const char *kInvalidFormat = "Format penyimpanan Notes tidak valid.";
    static constexpr const char *kImageMissing = "Gambar tidak ditemukan";
    static constexpr qint64 kMaxExportedImageBytes = 10 * 1024 * 1024;

    // Which unreadable files a save renames aside before it writes (they are never touched
    // again): after a failed load both, after a load that recovered from the backup the primary.
    enum class SetAside { none, primary, primaryAndBackup };

    // `fileSystem` does every step of a save (tests fail or pause them); null: the real disk.
    explicit NotesStorageService(DurableFile::FileSystem *fileSystem = nullptr);
    ~NotesStorageService();

    QFuture<NotesLoadResult> load(const QStringList &legacyTexts);
    QFuture<void> save(const QList<Note> &notes, bool createBackup = true, const QList<Note> &trash = {},
                       SetAside setAside = SetAside::none);

    // {absolute path: {"name", "data": base64}} of the images the pages name that lie inside the
    // image folder; missing files, files over 10 MiB and paths outside the folder are left out;
    // a path there that cannot be read (a folder in its place) fails with the file error.
    QFuture<Json> exportAssets(const QList<Note> &notes);
    // Writes the images of a backup image map under new names; the result is the pages with
    // their image paths pointed at the new files (paths not restored stay as they were).
    QFuture<QList<Note>> restoreAssets(QList<Note> notes, const Json &assets);
    QFuture<QString> importImage(const QString &path);

    QString primaryFile() const;
    QString backupFile() const;
    QString assetDirectory() const;
    // "notes-v1.unreadable-" + UTC time + ".enc": where set-aside files go, beside the others.
    static bool isSetAsideName(const QString &fileName);

    // The readers of one notes file, for the fuzz target: the plaintext document (flags all
    // false) and the envelope under a key. Both throw AppException on bad input.
    static NotesLoadResult parseDocument(const QByteArray &plaintext);
    static QByteArray openEnvelope(const QByteArray &key, const QByteArray &envelope);

    // The new file name for an image of that source name (tests read the rule through it).
    static QString newImageName(const QString &sourceName);
    // Test seam: runs on the worker between writing the temporary file and renaming it.
    void setBeforeRenameHookForTesting(std::function<void()> hook);

private:
    // `mayMakeOne`: an absent key may be made (no notes file is locked with the old one).
    QFuture<QByteArray> key(bool mayMakeOne);
    struct Impl;
    std::shared_ptr<Impl> d;
};
