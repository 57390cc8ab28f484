#pragma once

#include <QDateTime>

namespace vadev {

// When an activation of the main window may start an upgrade check. Closing any dialog activates the main
// window again, so a check per activation would ask the same question again at once after "Later" and send a
// request to the server for every message box. Once a check has reached a decision in this run (no newer
// release, the user declined, an upgrade began), no further check starts; a check that could not reach a
// decision (no server, no valid information file) may be tried again, at most once every 30 minutes.
class UpgradeCheckRule final {
public:
    static constexpr qint64 retrySeconds = 30 * 60;

    bool mayStart(const QDateTime &now) const;
    void started() { m_running = true; }
    // A decision stays for the run; the check itself may still go on (downloading).
    void decided() { m_decided = true; }
    void failed(const QDateTime &now) { m_lastFailure = now; }
    void ended() { m_running = false; }
    bool running() const { return m_running; }
    bool isDecided() const { return m_decided; }

private:
    bool m_running = false;
    bool m_decided = false;
    QDateTime m_lastFailure;
};

inline bool UpgradeCheckRule::mayStart(const QDateTime &now) const
{
    if (m_running || m_decided)
        return false;
    return !m_lastFailure.isValid() || m_lastFailure.secsTo(now) >= retrySeconds || now < m_lastFailure;
}

} // namespace vadev
