#pragma once
// The interface texts of the application in Indonesian ("id") and English ("en"). Screens
// name a text by key; the lookup falls back to English, then to the key itself. The lookup
// does not follow language changes: the root object rebuilds the screens when they happen.
// Chords in the table are written the macOS way ("⌘S") and read as this platform binds them
// (KeyHint::inText: "Ctrl+S" on Linux).
// The running language is told from outside (LocaleProvider calls setLanguage when it loads
// or changes it); this layer reads no store.
#include <QString>
#include <QStringList>

class AppStrings {
public:
    // A key whose text names macOS things (Finder, "your Mac") may have a twin "<key>_linux"
    // with the Linux equivalent; on Linux of() reads the twin, macOS keeps the key's own text.
    static constexpr const char *kPlatformSuffix = "_linux";

    // Text in the running language ("en" until one is set).
    static QString of(const QString &key);
    // Text in the given language; an unknown language gets the English texts.
    static QString of(const QString &key, const QString &languageCode);

    // "n text" for a count of things: the text of `key` + "_one" when n is 1 and the table
    // has that key (English singulars; Indonesian repeats the plural), else the text of `key`.
    static QString count(qint64 n, const QString &key);

    // The running language; any thread may read it while the UI thread sets it.
    static void setLanguage(const QString &languageCode);
    static QString language();

    // The languages of the table, in table order.
    static QStringList languages();
    static int keyCount();
    // Every key in table order (the same order in both languages).
    static const QStringList &keys();
    // Whether the language has its own entry for the key (an empty text counts).
    static bool contains(const QString &key, const QString &languageCode);
};

// The screens' shorthand for AppStrings::of with a literal key.
inline QString tr_(const char *key) { return AppStrings::of(QString::fromLatin1(key)); }
// And for AppStrings::count.
inline QString trCount_(qint64 n, const char *key) { return AppStrings::count(n, QString::fromLatin1(key)); }
