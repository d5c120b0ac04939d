#pragma once
// The key-value preference store: string, string list, bool and int entries under
// snake_case keys. Backed by an INI file in the config folder; every read picks up what
// another application process wrote, every write is flushed at once.
#include <QMutex>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class Preferences {
public:
    // The store of this installation (config folder). Tests may point it elsewhere.
    static Preferences &instance();
    static void setInstanceFile(const QString &iniPath); // for tests; replaces the instance

    explicit Preferences(const QString &iniPath);

    // A missing or unreadable value gives std::nullopt.
    std::optional<QString> getString(const QString &key);
    std::optional<QStringList> getStringList(const QString &key);
    std::optional<bool> getBool(const QString &key);
    std::optional<int> getInt(const QString &key);
    // The same integer entries, read and written at 64 bits (times in milliseconds).
    std::optional<qint64> getInt64(const QString &key);

    QString getString(const QString &key, const QString &def) { return getString(key).value_or(def); }
    bool getBool(const QString &key, bool def) { return getBool(key).value_or(def); }
    int getInt(const QString &key, int def) { return getInt(key).value_or(def); }

    // false when the file could not be written; the value stays in this process's cache and
    // reaches the file with the next write that succeeds.
    bool setString(const QString &key, const QString &value);
    bool setStringList(const QString &key, const QStringList &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, int value);
    bool setInt64(const QString &key, qint64 value);
    void remove(const QString &key);
    bool contains(const QString &key);
    QStringList keys();

    QString fileName() const;
    // The entry's value as the file holds it (the text after "key=" on its line, before any
    // parsing), so a value the parser reads only in part can be kept whole.
    std::optional<QString> rawEntry(const QString &key);
    // True when the entry's text in the file is what writing its value as read gives (false:
    // the reader took only part of it) or when there is no such entry.
    bool entryRoundTrips(const QString &key);
    // Keeps the file as it is now under fileName() + ".unreadable" through the durable write
    // (whose own backup keeps the copy before). False when it could not be read or written.
    bool keepFileCopy();

    // Tests: called with the key of every read and write (an empty key for keys()), before it runs.
    void setAccessSpy(std::function<void(const QString &key, bool write)> spy);

private:
    QVariant read(const QString &key);
    bool write(const QString &key, const QVariant &value);
    void reopen();

    QMutex m_mutex;
    std::unique_ptr<QSettings> m_settings;
    std::function<void(const QString &, bool)> m_spy;
    bool m_unwritten = false; // the last write failed
};
