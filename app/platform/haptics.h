#pragma once
// Haptic feedback on graded answers: light, medium and heavy taps. Desktop Linux has no haptic
// hardware, so the backend in force by default does nothing; tests install a counting one.
#include <array>

namespace Haptics {

enum class Tap { light, medium, heavy };

class Backend {
public:
    virtual ~Backend() = default;
    virtual void tap(Tap strength) = 0;
};

// Counts the taps of each strength (tests).
class CountingBackend : public Backend {
public:
    void tap(Tap strength) override { ++m_counts[int(strength)]; }
    int count(Tap strength) const { return m_counts[int(strength)]; }
    int total() const { return m_counts[0] + m_counts[1] + m_counts[2]; }
    void clear() { m_counts = {}; }

private:
    std::array<int, 3> m_counts{};
};

void tap(Tap strength);
inline void light() { tap(Tap::light); }
inline void medium() { tap(Tap::medium); }
inline void heavy() { tap(Tap::heavy); }

// Not owned; null restores the platform's own (here: none). UI thread only.
void setBackendForTesting(Backend *backend);

} // namespace Haptics
