#pragma once
// The load tester's scenario records: an app (Project) holds variables and ordered groups (shown
// as "features"), a group holds ordered request steps. Every text field is a TextBuffer the
// editor binds directly: typing changes the record at once, and a run, an export and toJson read
// the current text.
//
// Ownership: records live in shared pointers. The screen state's lists hold them, and a run
// holds the apps it reads until it ends, so deleting an app or closing the screen during a run
// never frees what the run still reads; a record's buffers go with its last owner.
//
// JSON: app "name", "vars", "groups"; group "name", "steps"; step "name", "method", "url",
// "headers", "body", "extract", "expect", "contains". Missing or null keys take the defaults
// (names "App", "Group", "Step", method "GET", other texts empty); an empty text stays empty;
// a value of the wrong kind makes fromJson throw AppException.
#include <QList>
#include <QObject>
#include <QString>
#include <memory>

#include "core/utils/json.h"
#include "domain/services/load_tester/run_report.h"

namespace loadtest {

class TextBuffer : public QObject {
    Q_OBJECT
public:
    explicit TextBuffer(QString text = {}) : m_text(std::move(text)) {}
    const QString &text() const { return m_text; }
    void setText(const QString &text) {
        if (text == m_text) return;
        m_text = text;
        emit textChanged(m_text);
    }

signals:
    void textChanged(const QString &text);

private:
    QString m_text;
};

struct Step {
    explicit Step(const QString &name = {}, const QString &method = QStringLiteral("GET"));
    TextBuffer name;
    TextBuffer url;
    TextBuffer headers;
    TextBuffer body;
    TextBuffer extract;
    TextBuffer expectStatus;
    TextBuffer contains;
    QString method;
    bool expanded = false;
    // Run counters: cleared and filled by the run engine, copied by the report, never stored.
    QList<int> latencies;
    int ok = 0;
    int networkFail = 0;
    int assertFail = 0;
    StatusCounts statusCodes;

    void resetResults();
    Json toJson() const;
    static std::shared_ptr<Step> fromJson(const Json &j);
};
using StepPtr = std::shared_ptr<Step>;

struct Group {
    explicit Group(const QString &name = {}) : name(name) {}
    TextBuffer name;
    QList<StepPtr> steps;
    bool expanded = false;

    Json toJson() const;
    static std::shared_ptr<Group> fromJson(const Json &j);
};
using GroupPtr = std::shared_ptr<Group>;

struct Project {
    explicit Project(const QString &name = {}, const QString &vars = {}) : name(name), vars(vars) {}
    TextBuffer name;
    TextBuffer vars;
    QList<GroupPtr> groups;
    bool varsExpanded = false;

    Json toJson() const;
    static std::shared_ptr<Project> fromJson(const Json &j);
};
using ProjectPtr = std::shared_ptr<Project>;

// The sample app of a first start: a login whose token the next request sends as a bearer
// token. Built fresh for each call.
ProjectPtr defaultProject();

} // namespace loadtest
