#pragma once
// The label beside a saved connection or SSH host that a company team manages: who owns it
// and what its owner lets the user do. It only displays the ownership fields; it enforces
// nothing. Beside it, ManagedLock: a tiny lock glyph with the same information as tooltip.
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

class ConnectionProfile;

struct TeamAccessLevel {
    QString level; // as the profile stores it
    QString labelKey;
    QString hintKey;
    QColor color;
    QString icon; // Material icon name
};

// The level's row; an absent or unknown level is "full".
const TeamAccessLevel &teamAccessLevel(const std::optional<QString> &level);
// The level's label in the current language (or the given one).
QString teamAccessLabel(const std::optional<QString> &level);
QString teamAccessLabel(const std::optional<QString> &level, const QString &languageCode);
// The organisation's name, or the text of team_owner_company when it has none.
QString teamOwnerLabel(const std::optional<QString> &orgName);
// True when the organisation id is a non-empty text.
bool isTeamManaged(const std::optional<QString> &orgId);

inline const QColor kTeamOrgColor{0x63, 0x66, 0xF1};

class OwnershipBadge : public QWidget {
    Q_OBJECT
public:
    OwnershipBadge(bool teamManaged, std::optional<QString> orgName, std::optional<QString> accessLevel, bool compact = false,
                   QWidget *parent = nullptr);
    // The badge of a profile: team-managed when its orgId is not empty.
    static OwnershipBadge *profile(const ConnectionProfile &profile, bool compact = false, QWidget *parent = nullptr);

    bool teamManaged() const { return m_teamManaged; }
    bool compact() const { return m_compact; }
    // What the chips show (capitals), and their tooltips; empty when not shown.
    QString orgText() const;
    QString levelText() const;
    QString orgHint() const;
    QString levelHint() const;
    QColor levelColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    bool m_teamManaged;
    std::optional<QString> m_orgName;
    std::optional<QString> m_level;
    bool m_compact;
    QWidget *m_orgChip = nullptr;
    QWidget *m_levelChip = nullptr;
};

class ManagedLock : public QWidget {
    Q_OBJECT
public:
    explicit ManagedLock(const ConnectionProfile &profile, int glyphSize = 10, QWidget *parent = nullptr);
    ManagedLock(const std::optional<QString> &orgId, const std::optional<QString> &orgName,
                const std::optional<QString> &accessLevel, int glyphSize = 10, QWidget *parent = nullptr);

    bool shown() const { return m_shown; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_shown;
    int m_size;
};
