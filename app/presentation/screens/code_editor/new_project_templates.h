#pragma once
// The project templates of the new-project wizard, compiled in: twelve records in display order
// (laravel first, custom last), each with its scaffolding command as the wizard shows it, its
// accent, its option and version choices and the starter repositories it can clone instead.
// The saved starters of the user (preference "custom_bp_" + id) use the same Boilerplate record;
// their stored form is "name|||url|||description".
#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>

namespace NewProject {

struct Boilerplate {
    QString name;
    QString url; // an HTTPS clone address
    QString description;
    bool operator==(const Boilerplate &o) const { return name == o.name && url == o.url && description == o.description; }
};

struct Framework {
    QString id; // also the suffix of the preference key "custom_bp_"
    QString name;
    QString description;
    QString defaultName;
    QString command; // as the header and the preview show it; empty for "custom"
    QString icon;    // Material icon name
    QRgb color = 0;
    QStringList options;  // the first is preselected
    QStringList versions; // newest first, the first ends in "(Latest)"
    QList<Boilerplate> boilerplates;

    QColor accent() const { return QColor::fromRgba(color); }
};

const QList<Framework> &frameworks();
// The template of the id; null for an unknown id.
const Framework *findFramework(const QString &id);

inline QString savedStartersKey(const QString &frameworkId) { return QStringLiteral("custom_bp_") + frameworkId; }
// One stored entry split at "|||": name, url and description (missing parts empty, further
// parts ignored).
Boilerplate parseSavedStarter(const QString &entry);
QString savedStarterEntry(const Boilerplate &b);
// The list with the starter appended, unless an entry's url part already equals its url.
QStringList withSavedStarter(QStringList entries, const Boilerplate &b);
// The list without every entry of that name and url.
QStringList withoutSavedStarter(QStringList entries, const Boilerplate &b);
// The url with the first "https://github.com/" shortened to "github: ".
QString shortUrl(const QString &url);
// A version chip's label: every parenthesised part and the blanks before it removed, trimmed.
QString versionChipLabel(const QString &version);

} // namespace NewProject
