#pragma once
// The views of the page editor's rich blocks: toggle, table, columns, code, math, bookmark and
// table of contents. The editor makes one for a block's row and keeps it while the row's kind
// stays; each view builds its state from the block once, writes the block's `data` (or
// `language`) back through its host and then calls the host's save scheduler. A later change of
// `data` by anyone else is not read again while the view lives.
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>

#include "domain/models/note.h"

class BlockFocusNode;
class MarkdownEditingController;
class QBoxLayout;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QSslCertificate;
class QTextEdit;
class QToolButton;
class QVBoxLayout;
class WebView;

// What the editor hands a view.
struct RichBlockHost {
    QString id;
    std::function<void(const QString &data)> setData;
    std::function<void(const QString &language)> setLanguage;
    std::function<void()> changed; // the editor's save scheduler
    // The editor's field on the block's controller and focus node; with `blockKeys` it carries
    // the editor's key handling.
    std::function<QTextEdit *(QWidget *parent, bool blockKeys)> makeField;
    // Lets the fields inside a widget go of the shared documents before it is deleted.
    std::function<void(QWidget *)> releaseFields;
    std::function<void()> remove;                 // the bookmark card's Delete
    std::function<void(const QString &)> openUrl; // the note link opener (http, https, mailto)
    std::function<void(const QString &id)> jump;  // the table of contents' entries
};

// --- toggle -----------------------------------------------------------------------------------

class ToggleArrow;

class NoteToggleBlock : public QWidget {
    Q_OBJECT
public:
    NoteToggleBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent = nullptr);
    bool isOpen() const { return m_open; }
    void setOpen(bool open);
    QTextEdit *titleField() const { return m_title; }
    QTextEdit *bodyField() const { return _bodyCtrl; }
    QToolButton *arrow() const;

private:
    RichBlockHost m_host;
    bool m_open = true; // every new view starts open
    ToggleArrow *m_arrow;
    QTextEdit *m_title;
    QTextEdit *_bodyCtrl;
    QWidget *m_bodyRow;
};

// --- table ------------------------------------------------------------------------------------

class NoteTableBlock : public QWidget {
    Q_OBJECT
public:
    NoteTableBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent = nullptr);
    void _addRow();
    void _addColumn();
    void _deleteRow(int row);
    void _deleteColumn(int column);
    void _write();
    const QList<QStringList> &cells() const { return _cells; }
    QLineEdit *cellField(int row, int column) const;
    QList<QToolButton *> deleteRowButtons() const;
    QList<QToolButton *> deleteColumnButtons() const;
    QPushButton *addRowButton() const { return m_addRow; }
    QPushButton *addColumnButton() const { return m_addColumn; }

private:
    void rebuild();
    RichBlockHost m_host;
    QList<QStringList> _cells;
    QWidget *m_grid = nullptr;
    QVBoxLayout *m_gridSlot;
    QList<QList<QLineEdit *>> m_fields;
    QPushButton *m_addRow;
    QPushButton *m_addColumn;
};

// --- columns ----------------------------------------------------------------------------------

class NoteColumnsBlock : public QWidget {
    Q_OBJECT
public:
    NoteColumnsBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent = nullptr);
    void _setColumnCount(int count);
    void _write();
    const QStringList &columns() const { return _cols; }
    QList<QPlainTextEdit *> fields() const { return m_fields; }
    bool sideBySide() const;
    QPushButton *chip(int count) const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void arrange();
    QWidget *_field(int index);
    RichBlockHost m_host;
    QStringList _cols;
    QBoxLayout *m_row;
    QList<QPlainTextEdit *> m_fields;
    QList<QWidget *> m_boxes;
    QHash<int, QPushButton *> m_chips;
    QPointer<QWidget> m_watchedWindow;
};

// --- code -------------------------------------------------------------------------------------

class NoteCodeBlock : public QWidget {
    Q_OBJECT
public:
    // The ten language ids, in menu order.
    static const QStringList &languages();
    // The drop-down's value for a stored language: lower-cased and trimmed when it is one of the
    // ten, else "plaintext".
    static QString languageOf(const std::optional<QString> &stored);

    NoteCodeBlock(const NoteBlock &block, MarkdownEditingController *controller, BlockFocusNode *node, bool dark,
                  RichBlockHost host, QWidget *parent = nullptr);
    bool inEditMode() const { return m_edit; }
    QComboBox *languageBox() const { return m_language; }
    QToolButton *copyButton() const { return m_copy; }
    QTextEdit *field() const { return m_field; }
    // The highlighted source of view mode, null in edit mode.
    QTextEdit *viewer() const { return m_viewer; }
    void _onFocusChange();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuild();
    RichBlockHost m_host;
    QPointer<MarkdownEditingController> m_ctrl;
    QPointer<BlockFocusNode> m_node;
    bool m_dark;
    QString m_languageValue;
    bool m_edit = true;
    QComboBox *m_language;
    QToolButton *m_copy;
    QVBoxLayout *m_bodySlot;
    QWidget *m_body = nullptr;
    QPointer<QTextEdit> m_field;
    QPointer<QTextEdit> m_viewer;
};

// --- math -------------------------------------------------------------------------------------

// The formula shown by KaTeX in a web view whose height follows it; a source KaTeX rejects is
// shown in red instead. The page reads only the installed KaTeX files.
class NoteMathRender : public QWidget {
    Q_OBJECT
public:
    enum class State { pending, rendered, rejected };
    NoteMathRender(const QString &source, bool dark, QWidget *parent = nullptr);
    State state() const { return m_state; }
    // The page the view loads (tests read it).
    static QString pageHtml(const QString &source, const QColor &text, const QColor &background);
    static QStringList katexFiles();

Q_SIGNALS:
    void settled();
    void tapped();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void reject();
    QString m_source;
    State m_state = State::pending;
    WebView *m_view = nullptr;
    QWidget *m_cover = nullptr;
    QLabel *m_error = nullptr;
};

class NoteMathBlock : public QWidget {
    Q_OBJECT
public:
    NoteMathBlock(MarkdownEditingController *controller, BlockFocusNode *node, bool dark, RichBlockHost host,
                  QWidget *parent = nullptr);
    ~NoteMathBlock() override;
    bool isRendered() const { return m_render != nullptr; }
    NoteMathRender *render() const { return m_render; }
    QTextEdit *field() const { return m_field; }
    void _onFocus();
    void _onText();

private:
    void rebuild();
    RichBlockHost m_host;
    QPointer<MarkdownEditingController> m_ctrl;
    QPointer<BlockFocusNode> m_node;
    bool m_dark;
    QVBoxLayout *m_area;
    QWidget *m_content = nullptr;
    QPointer<NoteMathRender> m_render;
    QPointer<QTextEdit> m_field;
    bool m_pendingRebuild = false;
};

// --- bookmark ---------------------------------------------------------------------------------

class NoteBookmarkBlock : public QWidget {
    Q_OBJECT
public:
    NoteBookmarkBlock(const NoteBlock &block, RichBlockHost host, QWidget *parent = nullptr);
    ~NoteBookmarkBlock() override;

    void _load(const std::optional<QString> &data);
    static QString _normalized(const QString &address);
    std::optional<QString> _youTubeId() const;
    static std::optional<QString> youTubeIdOf(const QString &address);
    void _fetchTitle();

    const QString &url() const { return m_url; }
    const std::optional<QString> &title() const { return m_title; }
    QString titleLine() const;
    QString hostLine() const;
    // Whether a thumbnail was asked for and how it ended: empty while none, "image" or "panel".
    QString thumbnailState() const { return m_thumbState; }
    // The body bytes the title fetch has read.
    qint64 bytesRead() const { return m_bytesRead; }
    // Whether the title fetch has ended (or was never started).
    bool fetchDone() const { return m_fetchDone; }

    // Tests: the title fetch's limit, certificate authorities trusted beside the system's.
    static void setFetchLimitForTesting(int ms);
    static void setTrustedCertificatesForTesting(const QList<QSslCertificate> &certificates);
    // The most of a page's body the fetch reads.
    static constexpr qint64 kMaxBody = 1024 * 1024;

Q_SIGNALS:
    // The fetch ended (found or not).
    void fetchEnded();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void redraw();
    void loadThumbnail(const QString &id);
    void finishFetch(QNetworkReply *reply, const QByteArray &body);
    RichBlockHost m_host;
    QString m_url;
    std::optional<QString> m_title;
    QNetworkAccessManager *m_net;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_hostLabel = nullptr;
    QWidget *m_thumb = nullptr;
    QString m_thumbState;
    qint64 m_bytesRead = 0;
    bool m_fetchDone = false;
};

// --- table of contents ------------------------------------------------------------------------

class NoteTocBlock : public QWidget {
    Q_OBJECT
public:
    NoteTocBlock(const QList<NoteBlock> &blocks, std::function<void(const QString &)> jump, QWidget *parent = nullptr);
    // (text, indent in pixels, block id) of every entry.
    struct Entry {
        QString text;
        int indent;
        QString id;
    };
    static QList<Entry> entriesOf(const QList<NoteBlock> &blocks);
    QList<QPushButton *> entryButtons() const;
};

// The sixteen callout icons in grid order.
const QStringList &noteCalloutIcons();
