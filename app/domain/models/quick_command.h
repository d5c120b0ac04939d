#pragma once
// One saved quick command: a shell command with a name, a group and an optional folder to
// change into first, run on a saved SSH host. The stored form (toJson, one text per command
// under "quick_commands_v1") is read by the backup file and cloud sync as well: keep its keys,
// their order and the date form as they are.
//
// Dates are ISO-8601 local time without a zone, milliseconds always and three more digits only
// when the microseconds are not zero; the microseconds beyond QDateTime's milliseconds travel
// beside each date.
//
// No Qt widgets here: the fuzz target links this file.
#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

#include "core/utils/json.h"

// The folder as one word of a POSIX shell: a leading "~" or "~/" stays outside the quotes so
// the shell expands it, the rest goes in double quotes with \, " and ` escaped, and every $
// escaped unless it begins $NAME or ${NAME}. A folder picked on a server may hold blanks, ";"
// or "$(…)": quoted so, it is only ever a folder name. Works on the text as given (trim first).
QString quickCommandFolderWord(const QString &folder);
// What a quick command sends: the command alone when the trimmed folder is empty, else
// "cd " + the quoted trimmed folder + " && " + the command.
QString quickCommandLine(const QString &workingDirectory, const QString &command);

struct QuickCommandTime {
    QDateTime time;
    int micros = 0; // 0..999 beyond time's millisecond
    bool operator==(const QuickCommandTime &) const = default;
};

class QuickCommand {
public:
    QString id;
    QString name;
    QString command;
    QString description;
    std::optional<QString> targetProfileId; // carried through, never read here
    QString group = QStringLiteral("General");
    QString workingDirectory;
    int runCount = 0;
    std::optional<QuickCommandTime> lastRun;
    QuickCommandTime updatedAt = {epoch(), 0};

    static QDateTime epoch() { return QDateTime::fromMSecsSinceEpoch(0).toLocalTime(); }

    Json toJson() const;
    QString toJsonString() const;
    // Throws AppException for a record that is no object, has no text id or a value of the
    // wrong kind.
    static QuickCommand fromJson(const Json &j);
    static QuickCommand fromJsonString(const QString &text);

    QString fullCommand() const { return quickCommandLine(workingDirectory, command); }

    struct Changes {
        std::optional<QString> name, command, description, group, workingDirectory;
        std::optional<int> runCount;
        std::optional<QuickCommandTime> lastRun; // none keeps the old one: never cleared
    };
    QuickCommand copyWith(const Changes &changes) const;

    // The 13 built-in templates, in order.
    static QList<QuickCommand> builtInTemplates();

    bool operator==(const QuickCommand &) const = default;
};
