#pragma once
// The request log of a tunnel, painted: one row per entry, newest first, with the method, the
// path (elided), the status pill in its colour, the time to the first response byte, the sizes
// and the local time of the request.
#include <QList>
#include <QWidget>
#include <memory>

#include "domain/services/tunnels/tunnel_first_chunk.h"

class TunnelLogView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 30;
    static constexpr int kMethodWidth = 54, kDurationWidth = 62, kSizesWidth = 78;
    explicit TunnelLogView(QWidget *parent = nullptr);
    void setEntries(QList<std::shared_ptr<TunnelRequestLog>> entries);
    const QList<std::shared_ptr<TunnelRequestLog>> &entries() const { return m_entries; }
    // The texts of a row's six columns (tests).
    QStringList columns(int row) const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QList<std::shared_ptr<TunnelRequestLog>> m_entries;
};
