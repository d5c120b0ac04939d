#pragma once
// The pieces around the manager's panels: the picker's two cards, the transfer queue's chip
// and badge.
#include <QColor>
#include <QFrame>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

#include "presentation/screens/sftp_manager/sftp_manager_types.h"

class QVBoxLayout;

// A card that calls back when tapped.
class TapCard : public QFrame {
public:
    explicit TapCard(std::function<void()> onTap, QWidget *parent = nullptr);

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    std::function<void()> m_onTap;
};

class LocalStorageCard : public TapCard {
public:
    explicit LocalStorageCard(std::function<void()> onTap, QWidget *parent = nullptr);
};

class MiniConnectionCard : public TapCard {
public:
    MiniConnectionCard(const QString &title, const QString &subtitle, std::function<void()> onTap, QWidget *parent = nullptr);
};

// One transfer entry as a 180-pixel chip.
class QueueChip : public QFrame {
public:
    QueueChip(const TransferItem &item, std::function<void()> onRetry, QWidget *parent = nullptr);
    static QColor statusColor(TransferStatus status);
    bool hasRetry() const { return m_retry != nullptr; }

private:
    QWidget *m_retry = nullptr;
};

// A text on a rounded tint of its colour.
QLabel *queueBadge(const QString &text, const QColor &color, QWidget *parent = nullptr);
