#pragma once
// A PostgreSQL cluster of one test's own (tools/pgtest.sh), so that the test can stop and start its
// server without disturbing the tests that share the run's cluster. The test program defines
// ZELKOR_SOURCE_DIR.

#include "pgserver.h"

#include <QFile>
#include <QHash>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace zk::test {

class OwnCluster {
  public:
    OwnCluster() {
        if (!m_dir.isValid()) return;
        // Run as root, the server runs as an unprivileged user who must reach its folder.
        QFile::setPermissions(m_dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::ExeOther);
        m_path = m_dir.path() + QStringLiteral("/pg");
        QProcess p;
        p.start(QStringLiteral("bash"), {script(), QStringLiteral("start"), m_path});
        if (!p.waitForFinished(120000) || p.exitCode() != 0) {
            m_error = QString::fromUtf8(p.readAllStandardError());
            return;
        }
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        static const QRegularExpression line(QStringLiteral("^export (ZELKOR_PG_\\w+)=(.*)$"),
                                             QRegularExpression::MultilineOption);
        for (auto it = line.globalMatch(out); it.hasNext();) {
            const auto m = it.next();
            m_env.insert(m.captured(1).toUtf8(), m.captured(2).toUtf8());
        }
        m_server.host = QString::fromUtf8(m_env.value("ZELKOR_PG_HOST"));
        m_server.port = m_env.value("ZELKOR_PG_PORT").toInt();
        m_server.user = QString::fromUtf8(m_env.value("ZELKOR_PG_USER"));
        m_server.password = QString::fromUtf8(m_env.value("ZELKOR_PG_PASSWORD"));
        m_server.database = QString::fromUtf8(m_env.value("ZELKOR_PG_DB"));
        m_server.caFile = QString::fromUtf8(m_env.value("ZELKOR_PG_CA"));
        m_ok = m_server.port > 0;
    }
    ~OwnCluster() {
        for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it)
            qputenv(it.key().constData(), it.value());
        if (!m_path.isEmpty())
            QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("stop"), m_path});
    }
    bool ok() const { return m_ok; }
    QString error() const { return m_error; }
    const PgServer& server() const { return m_server; }
    // Test homes made from now on get their databases on this cluster (until it is gone).
    void serveTestHomes() {
        for (auto it = m_env.cbegin(); it != m_env.cend(); ++it) {
            if (!m_saved.contains(it.key())) m_saved.insert(it.key(), qgetenv(it.key().constData()));
            qputenv(it.key().constData(), it.value());
        }
    }
    bool halt() {
        return QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("halt"), m_path}) == 0;
    }
    bool resume() {
        return QProcess::execute(QStringLiteral("bash"), {script(), QStringLiteral("resume"), m_path}) == 0;
    }

  private:
    static QString script() { return QStringLiteral(ZELKOR_SOURCE_DIR "/tools/pgtest.sh"); }
    QTemporaryDir m_dir;
    QString m_path;
    PgServer m_server;
    QHash<QByteArray, QByteArray> m_env;
    QHash<QByteArray, QByteArray> m_saved;
    QString m_error;
    bool m_ok = false;
};

} // namespace zk::test
