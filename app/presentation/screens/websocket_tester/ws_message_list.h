#pragma once
// The tester's message list: a lazy list model holding at most `limit` lines (the oldest go
// first) and the delegate that paints each line as a chat bubble or a centred status pill, so
// a busy peer costs one row, not one widget, per message.
#include <QAbstractListModel>
#include <QDateTime>
#include <QList>
#include <QStyledItemDelegate>

struct WsMessage {
    QString text;
    bool isSent = false;
    QDateTime time;
    bool isSystem = false;
    // The delegate's measure of the line (JSON formatting and wrapping are not free): kept for
    // the width it was taken at.
    mutable QString shown;
    mutable bool shownReady = false;
    mutable int hintWidth = -1, hintHeight = 0;
};

class WsMessageModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit WsMessageModel(int limit, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    void append(WsMessage line);
    void clear();
    const WsMessage &at(int row) const { return m_lines.at(row); }
    int limit() const { return m_limit; }

private:
    QList<WsMessage> m_lines;
    int m_limit;
};

class WsBubbleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit WsBubbleDelegate(QObject *parent = nullptr);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where a line's copy icon sits, in the view's coordinates.
    QRect copyRect(const QStyleOptionViewItem &option, const QModelIndex &index) const;

signals:
    void copyRequested(const QString &text);

protected:
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

private:
    QRect bubbleRect(const QStyleOptionViewItem &option, const WsMessage &line) const;
};
