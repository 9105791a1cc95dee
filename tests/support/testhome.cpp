/*
 * Builds a separate program home for each test in a temporary folder. When the run or the test
 * asks for the server engine, the home's database file is replaced by a fresh PostgreSQL database.
 * serverTemplate copies the laid-out home's file once into a template database, one for each
 * template file content. moveToServer then gives each home a CREATE DATABASE … TEMPLATE copy,
 * which ServerDatabase drops when the home is destroyed. The constructor fixes the clock, resets
 * the session and scripts the dialogs, and the destructor undoes all of these after closing the
 * connection.
 */
#include "testhome.h"

#include "data/home.h"
#include "data/ini.h"
#include "data/rutin.h"
#include "data/schemaops.h"
#include "pgserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <libpq-fe.h>
#include <stdexcept>

namespace zk::test {

bool onServer() {
    // Any other value, or no variable at all, means the file engine.
    return qEnvironmentVariable("ZELKOR_TEST_ENGINE") == QLatin1String("postgresql");
}

namespace {

// Bumped when the server's structure statements change, so that a kept template is made again.
const char kServerTemplateGeneration[] = "2";

void adminExec(PGconn* c, const QString& sql) {
    PGresult* r = PQexec(c, sql.toUtf8().constData());
    const ExecStatusType st = PQresultStatus(r);
    const QString err = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
    PQclear(r);
    // Throws with the statement and the server's message unless the command succeeded. The result
    // is cleared before the throw.
    if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
        throw std::runtime_error(QStringLiteral("%1: %2").arg(sql, err).toStdString());
}

bool databaseExists(PGconn* c, const QString& name) {
    const QByteArray n = name.toUtf8();
    const char* values[] = {n.constData()};
    // The name is passed as a parameter, not spliced into the SQL. The result is true only for
    // exactly one matching row, and false when the query fails.
    PGresult* r = PQexecParams(c, "SELECT 1 FROM pg_database WHERE datname = $1", 1, nullptr, values, nullptr,
                               nullptr, 0);
    const bool yes = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
    PQclear(r);
    return yes;
}

// The template home's data as a database on the server, made once per cluster (under a lock, as test
// processes run side by side) from the home's file; test databases are copies of it.
QString serverTemplate(const PgServer& admin, const QString& homeFile) {
    // The template file's bytes plus the generation are hashed, so the name changes whenever
    // either one changes and a stale template is never reused. If the file cannot be read, its
    // bytes are empty and only the generation counts.
    const QByteArray id =
        readBytes(templateDir(binDir()) + QStringLiteral("/Data/fogadat.dat")) + kServerTemplateGeneration;
    const QString name =
        QStringLiteral("zk_tpl_") + QCryptographicHash::hash(id, QCryptographicHash::Md5).toHex().left(16);
    QString err;
    PGconn* c = pgConnect(admin, &err);
    if (!c) throw std::runtime_error(err.toStdString());
    // Silences notices, such as the one DROP DATABASE IF EXISTS prints when there is nothing to
    // drop.
    PQsetNoticeProcessor(
        c, [](void*, const char*) {}, nullptr);
    try {
        // Test processes running side by side wait here, so only one of them builds a missing
        // template and the others then find it ready.
        adminExec(c, QStringLiteral("SELECT pg_advisory_lock(7021595)"));
        if (!databaseExists(c, name)) {
            // The database is built under a side name and renamed only when complete, so a crash
            // never leaves a half-filled database under the final name. A side copy left over from
            // such a crash is dropped first.
            const QString building = name + QStringLiteral("_b");
            adminExec(c, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(building));
            adminExec(
                c, QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(building));
            {
                // The inner scope closes both connections before the rename, which PostgreSQL
                // refuses while anyone is connected to the database.
                Database from, to;
                from.open(homeFile, DatabasePassword(), Database::Mode::Shared);
                PgServer target = admin;
                target.database = building;
                to.open(pgSettings(target), Database::Mode::Exclusive);
                schema::copyDatabase(from, to);
            }
            adminExec(c, QStringLiteral("ALTER DATABASE \"%1\" RENAME TO \"%2\"").arg(building, name));
        }
        adminExec(c, QStringLiteral("SELECT pg_advisory_unlock(7021595)"));
    } catch (...) {
        // Closing the connection ends the session, and that also releases its advisory lock.
        PQfinish(c);
        throw;
    }
    PQfinish(c);
    return name;
}

} // namespace

struct TestHome::ServerDatabase {
    PgServer admin;
    QString name;
    ~ServerDatabase() {
        if (PGconn* c = pgConnect(admin)) {
            // Failures are ignored: the result is not checked and the destructor throws nothing.
            // WITH (FORCE) disconnects any session still using the database.
            PQclear(PQexec(c, QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)")
                                  .arg(name)
                                  .toUtf8()
                                  .constData()));
            PQfinish(c);
        }
    }
};

void TestHome::moveToServer() {
    const auto admin = pgServerFromEnv();
    if (!admin) throw std::runtime_error(kNoPgServer);
    const QString tpl = serverTemplate(*admin, dbPath());
    auto server = std::make_unique<ServerDatabase>();
    server->admin = *admin;
    // Id128 gives 32 hex digits with no braces or dashes, so each name is unique and needs no
    // escaping inside the quotes.
    server->name = QStringLiteral("zk_t_") + QUuid::createUuid().toString(QUuid::Id128);
    QString err;
    PGconn* c = pgConnect(*admin, &err);
    if (!c) throw std::runtime_error(err.toStdString());
    try {
        adminExec(c, QStringLiteral("CREATE DATABASE \"%1\" TEMPLATE \"%2\"").arg(server->name, tpl));
    } catch (...) {
        PQfinish(c);
        throw;
    }
    PQfinish(c);
    // m_server is set only after CREATE has succeeded, so the destructor drops only a database
    // that exists.
    m_server = std::move(server);
    const QString section = QStringLiteral("Database");
    const ConnectionSettings s = pgSettings(*admin);
    // Each setting goes to the Database section of the home's settings, and the first write that
    // fails throws its message.
    for (const auto& [key, value] : {std::pair{"engine", QStringLiteral("postgresql")},
                                     {"host", s.host},
                                     {"port", QString::number(s.port)},
                                     {"database", m_server->name},
                                     {"user", s.user},
                                     {"password", s.password},
                                     {"cafile", s.caFile}})
        if (!IniWriteChecked(section, QString::fromLatin1(key), value, &err))
            throw std::runtime_error(err.toStdString());
    // Nothing may reach the file by mistake.
    QFile::remove(dbPath());
}

QString binDir() {
    return QCoreApplication::applicationDirPath();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    // A missing or unreadable file gives empty bytes, not an error.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    // True only when the file opened and every byte was written. An existing file is truncated.
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

TestHome::TestHome(bool openDb, Database::Mode mode, const QDateTime& now, TestEngine engine) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
    // The clock and session are reset before anything reads them. moveToServer comes only after
    // layoutHome, because it copies the laid-out database file and then removes it.
    Clock::setFixed(now);
    AppState::instance().resetSession();
    ui::startScript();
    QString err;
    if (!layoutHome(m_dir.path(), templateDir(binDir()), &err)) throw std::runtime_error(err.toStdString());
    AppState::instance().setHomeDir(m_dir.path());
    // FromRun follows the run's setting, while File never moves the home, whatever the run says.
    if (engine == TestEngine::Server || (engine == TestEngine::FromRun && onServer())) moveToServer();
    if (openDb) reopen(mode);
}

void TestHome::reopen(Database::Mode mode) {
    // Closing first lets a test switch between shared and exclusive mode on the same home.
    Database::main().close();
    OpenHomeDatabase(Database::main(), dbPath(), mode);
}

TestHome::~TestHome() {
    // The connection is closed before m_server.reset drops its database. The temporary folder is
    // removed afterwards, when m_dir is destroyed.
    Database::main().close();
    m_server.reset();
    AppState::instance().resetSession();
    Clock::reset();
    ui::script().reset();
}

} // namespace zk::test
