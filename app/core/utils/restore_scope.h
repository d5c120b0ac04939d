#pragma once
// Marks the time a backup restore changes the stores. Removals a restore makes (the clearing
// of a replace, a store's list replaced whole) are not the user's: whoever records removals
// (the sync's deletion journal) asks `active()` and leaves them out.
#include <QObject>

class RestoreScope : public QObject {
    Q_OBJECT
public:
    static RestoreScope &instance();

    bool active() const { return m_depth > 0; }
    void begin();
    void end();

    // Begins on construction and ends on destruction; hold one in the restore's continuation.
    class Guard {
    public:
        Guard() { RestoreScope::instance().begin(); }
        ~Guard() { RestoreScope::instance().end(); }
        Guard(const Guard &) = delete;
        Guard &operator=(const Guard &) = delete;
    };

Q_SIGNALS:
    void began();
    void ended();

private:
    int m_depth = 0;
};
