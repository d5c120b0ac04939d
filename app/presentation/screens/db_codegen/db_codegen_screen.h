#pragma once
// The code generator: the schema of one table as source code for eight targets
// (Codegen::targets), shown one at a time, copied or saved to a file.
//
// The columns are read once through the caller's session, which the screen never closes or
// releases. Each target's text is generated at most once per column list (the cache); the
// factory's seed password is read from the preferences when that text is made. Messages are
// the tool's fixed Indonesian texts, shown for 2 s.
#include <QFuture>
#include <QHash>
#include <QList>
#include <QString>
#include <QWidget>
#include <memory>
#include <optional>

#include "domain/services/codegen/code_model.h"

class BaseSession;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedLayout;

class DbCodegenScreen : public QWidget {
    Q_OBJECT
public:
    DbCodegenScreen(std::shared_ptr<BaseSession> session, QString database, QString table, bool embedded = true,
                    QWidget *parent = nullptr);

    enum class View { loading, error, empty, body };
    View view() const;
    int selected() const { return m_selected; }
    void select(int target);
    // The target's text, from the cache or generated now; empty outside 0 to 7.
    QString codeFor(int target);
    // The suggested file name of a target.
    QString fileNameFor(int target) const;
    QString shownCode() const;
    QString headerText() const;
    const std::optional<QString> &error() const { return m_error; }
    bool embedded() const { return m_embedded; }
    // How many times a generator ran (the cache's seam for tests).
    int generatorRuns() const { return m_generatorRuns; }

    QFuture<void> copy();
    QFuture<void> save();

signals:
    void loaded();

private:
    void fetch();
    void rebuild();
    void showCode();

    std::shared_ptr<BaseSession> m_session;
    QString m_database;
    QString m_table;
    bool m_embedded;

    bool m_loading = true;
    std::optional<QString> m_error;
    QList<Codegen::Col> m_cols;
    int m_selected = 0;
    QHash<int, QString> m_cache;
    int m_generatorRuns = 0;

    QStackedLayout *m_stack = nullptr;
    QWidget *m_loadingView = nullptr;
    QWidget *m_errorView = nullptr;
    QLabel *m_errorText = nullptr;
    QWidget *m_emptyView = nullptr;
    QWidget *m_body = nullptr;
    QLabel *m_header = nullptr;
    QList<QPushButton *> m_chips;
    QPlainTextEdit *m_code = nullptr;
};
