#pragma once
// The pieces of the worksheet screen: the table chooser, the one tile class behind every
// drag source and drop target (field tiles, pill chips, shelf rows, mark slots, the Filters
// row), and the small dialogs (worksheet name, open list, SQL text).
//
// - A drag is a QDrag with the kDbiDragMime payload; the tile stays in place, dimmed, and a
//   200-wide copy at 90 % follows the pointer. A drop target accepts only that payload.
// - While a QDrag runs, `_DbiTile::dragging()` is true: the screen holds back rebuilding its
//   shelves until the drag has ended, so the tile that started it outlives its drag.
#include <QFrame>
#include <QFuture>
#include <QList>
#include <QStringList>
#include <functional>
#include <optional>

#include "domain/models/dbi_models.h"
#include "presentation/screens/dbi/dbi_shelf_ops.h"
#include "presentation/widgets/card_dialog.h"

class QLineEdit;
class QMimeData;
class QListWidget;
class QVBoxLayout;

class _DbiTile : public QFrame {
    Q_OBJECT
public:
    enum class HoverLook { tint, insertBar };

    explicit _DbiTile(QWidget *parent = nullptr);
    // Makes the tile a drag source carrying `payload`, dimmed to `dimmed` while dragged.
    void setDrag(const _DragData &payload, qreal dimmed);
    void setTap(std::function<void()> onTap);
    void setDrop(HoverLook look, std::function<void(const _DragData &)> onDrop);
    bool hovering() const { return m_hover; }
    static bool dragging();
    // What a drag of this tile carries (a new object for the drag or drop to own); null when
    // the tile is no drag source.
    QMimeData *dragMime() const;

Q_SIGNALS:
    void hoverChanged(bool on);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void setHover(bool on);
    void startDrag();

    std::optional<_DragData> m_payload;
    qreal m_dimmed = 1.0;
    std::function<void()> m_onTap;
    std::function<void(const _DragData &)> m_onDrop;
    HoverLook m_look = HoverLook::tint;
    QPoint m_pressAt;
    bool m_pressed = false;
    bool m_hover = false;
};

// The tables of the database with a search field; "Tidak ada tabel" and "Muat ulang" for an
// empty list, a spinner while it loads. Object names: "dbiTableSearch", "dbiTableList",
// "dbiNoTables", "dbiReloadTables", "dbiTablesLoading".
class _TableChooser : public QWidget {
    Q_OBJECT
public:
    _TableChooser(QStringList tables, bool loading, std::function<void(const QString &)> choose, std::function<void()> reload,
                  QWidget *parent = nullptr);
    QLineEdit *search() const { return m_search; }
    // The names shown now, in list order.
    QStringList shown() const;

private:
    void refilter();

    QStringList m_tables;
    std::function<void(const QString &)> m_choose;
    QLineEdit *m_search = nullptr;
    QListWidget *m_list = nullptr;
};

namespace dbiws {

// "Simpan Worksheet": one field "Nama worksheet"; "Batal" answers nothing, "Simpan" or Enter
// the field's text. Object names: "dbiNameDialog", "dbiNameField", "dialogCancel", "dialogConfirm".
class _NameDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<QString>> ask(QWidget *host);
    explicit _NameDialog(QWidget *host);
    QLineEdit *field() const { return m_field; }

Q_SIGNALS:
    void answered(const std::optional<QString> &text);

private:
    QLineEdit *m_field;
};

// "Buka Worksheet": every saved worksheet, newest first, "name" over "table · kind"; a row
// answers its worksheet, "Tutup" nothing. Object names: "dbiOpenDialog", rows "dbiOpenRow".
class _OpenWorksheetDialog : public CardDialog {
    Q_OBJECT
public:
    static QFuture<std::optional<DbiWorksheet>> ask(QWidget *host, const QList<DbiWorksheet> &saved);
    _OpenWorksheetDialog(QWidget *host, const QList<DbiWorksheet> &saved);

Q_SIGNALS:
    void answered(const std::optional<DbiWorksheet> &worksheet);
};

// "SQL yang dijalankan" with the text selectable and "Tutup". Object name "dbiSqlDialog",
// its text "dbiSqlText".
void showSqlDialog(QWidget *host, const QString &sql);

} // namespace dbiws
