#pragma once
// The Params, Headers and Body sections of the request pane, each over the active tab. Edits
// of a row's texts or boxes go straight into the rows and only refresh the screen; adding,
// removing and every choice make the section anew (RestClientState::rebuild).
#include <QList>
#include <QWidget>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class RestClientState;
class RestKvTable;

class RestParamsSection : public QWidget {
    Q_OBJECT
public:
    explicit RestParamsSection(RestClientState &state, QWidget *parent = nullptr);
    RestKvTable *table() const { return m_table; }
    QPushButton *importButton() const { return m_import; }

private:
    RestClientState &m_state;
    RestKvTable *m_table;
    QPushButton *m_import;
};

class RestHeadersSection : public QWidget {
    Q_OBJECT
public:
    explicit RestHeadersSection(RestClientState &state, QWidget *parent = nullptr);
    RestKvTable *table() const { return m_table; }
    // "n hidden", shown while a row is switched off.
    QLabel *hiddenLabel() const { return m_hidden; }

private:
    void updateHidden();

    RestClientState &m_state;
    RestKvTable *m_table;
    QLabel *m_hidden;
};

class RestBodySection : public QWidget {
    Q_OBJECT
public:
    explicit RestBodySection(RestClientState &state, QWidget *parent = nullptr);
    // The chips, by kind value and raw sub-type.
    QPushButton *kindChip(const QString &kind) const;
    QPushButton *subTypeChip(const QString &subType) const;
    QPushButton *bulkEditButton() const { return m_bulk; }
    RestKvTable *table() const { return m_table; }
    QPlainTextEdit *rawEditor() const { return m_raw; }
    QPushButton *binaryBox() const { return m_binaryBox; }
    QPushButton *binaryClear() const { return m_binaryClear; }
    void showBulkEditDialog();

private:
    QWidget *buildTypeBar();
    QWidget *buildContent();
    QWidget *buildBinaryPicker();

    RestClientState &m_state;
    QList<QPushButton *> m_kindChips, m_subChips;
    QPushButton *m_bulk = nullptr;
    RestKvTable *m_table = nullptr;
    QPlainTextEdit *m_raw = nullptr;
    QPushButton *m_binaryBox = nullptr;
    QPushButton *m_binaryClear = nullptr;
};
