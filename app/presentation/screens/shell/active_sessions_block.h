#pragma once
// The live-session block of the home pages (one card per open database session, SSH host with
// terminal tabs, SFTP client and vibe session, each to resume or close it) and the strip of
// recent SSH hosts. Both follow the registry of live sessions.
#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>

class ActiveSessionProvider;

// One live-session card: glyph tile, title over subtitle, RESUME and a power control.
class ActiveSessionRow : public QWidget {
    Q_OBJECT
public:
    ActiveSessionRow(QColor accent, QString icon, QString title, QString subtitle, std::function<void()> onOpen,
                     std::function<void()> onClose, QWidget *parent = nullptr);
    const QString &title() const { return m_title; }
    const QString &subtitle() const { return m_subtitle; }
    void resume();
    void closeSession();

private:
    QString m_title, m_subtitle;
    std::function<void()> m_onOpen, m_onClose;
};

namespace LiveCards {
// "Vibe · Error" / "Vibe · Connecting…" / "Vibe · user@host" / "Vibe · Disconnected".
QString vibeSubtitle(const QString &error, bool connecting, bool connected, const QString &user, const QString &host);
// "PostgreSQL" or "PostgreSQL · public".
QString dbSubtitle(const QString &engine, const std::optional<QString> &schema);
// "SSH · 2/3 tab connected".
QString sshSubtitle(int connected, int tabs);

// A card slot: the card from `builder`, or nothing (logged) when the builder throws.
QWidget *safeCard(const std::function<QWidget *()> &builder, QWidget *parent);
} // namespace LiveCards

class ActiveSessionsBlock : public QWidget {
    Q_OBJECT
public:
    explicit ActiveSessionsBlock(int paddingH = 20, QWidget *parent = nullptr);
    // The keys of the cards shown, in order ("db_<id>", "ssh_<id>", "sftp_<id>", "vibe_<id>").
    const QStringList &keys() const { return m_keys; }
    QList<ActiveSessionRow *> cards() const;
    void rebuild();

protected:
    void changeEvent(QEvent *event) override;

private:
    int m_paddingH;
    bool m_queued = false;
    QStringList m_keys;
    QWidget *m_content = nullptr;
};

class RecentSshStrip : public QWidget {
    Q_OBJECT
public:
    explicit RecentSshStrip(QWidget *parent = nullptr);
    QStringList chipLabels() const;
    void tapChip(int position);
    void rebuild();

protected:
    void changeEvent(QEvent *event) override;

private:
    bool m_queued = false;
    QWidget *m_content = nullptr;
};
