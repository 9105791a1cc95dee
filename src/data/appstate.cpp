/*
 * Keeps the fixed time that Clock hands out instead of the system time, the single AppState object
 * and its normalised program directory; resetSession returns the per-login fields to their
 * starting values.
 */
#include "data/appstate.h"

#include <QDir>

namespace zk {

namespace {
QDateTime g_fixed;
}

QDateTime Clock::now() {
    // A default QDateTime is invalid, so until setFixed is called, or after reset, the real
    // current time is used.
    return g_fixed.isValid() ? g_fixed : QDateTime::currentDateTime();
}
void Clock::setFixed(const QDateTime& t) {
    g_fixed = t;
}
void Clock::reset() {
    g_fixed = QDateTime();
}

AppState& AppState::instance() {
    static AppState s;
    return s;
}

void AppState::setHomeDir(const QString& dir) {
    // For example "/opt/zk/../zk" becomes "/opt/zk/", so homePath can append a relative name
    // directly.
    m_home = QDir::cleanPath(QDir(dir).absolutePath());
    if (!m_home.endsWith(u'/')) m_home += u'/';
}

void AppState::resetSession() {
    currentUser.clear();
    loginPassword.clear();
    serviceLogin = false;
    sharingMode = QStringLiteral("3");
    firstActivation = true;
    screeningReminder = true;
    talveUser.clear();
    talvePassword.clear();
    proxyHost.clear();
    proxyUser.clear();
    proxyPassword.clear();
    lastInsurance = {};
}

} // namespace zk
