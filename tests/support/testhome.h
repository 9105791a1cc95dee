#pragma once
// A fresh temporary home for one test: laid out from the shipped template, settings written,
// the program's connection open (shared unless asked otherwise), dialogs scripted, clock fixed.

#include "data/appstate.h"
#include "data/db.h"
#include "data/ui.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <memory>

namespace zk::test {

// True when this run's tests use the database server (ZELKOR_TEST_ENGINE=postgresql): each home then
// gets a fresh database on the test server (ZELKOR_PG_*), made from the template home's data, and its
// settings name it; the home has no database file.
bool onServer();

// The engine of one home: as the run says (onServer), or the one a test compares.
enum class TestEngine { FromRun, File, Server };

class TestHome {
  public:
    explicit TestHome(bool openDb = true, Database::Mode mode = Database::Mode::Shared,
                      const QDateTime& now = QDateTime(QDate(2026, 12, 13), QTime(10, 0)),
                      TestEngine engine = TestEngine::FromRun);
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString& rel) const { return m_dir.filePath(rel); }
    QString dbPath() const { return file(QStringLiteral("Data/fogadat.dat")); }
    Database& db() { return Database::main(); }
    void reopen(Database::Mode mode);

  private:
    void moveToServer();
    QTemporaryDir m_dir;
    struct ServerDatabase;
    std::unique_ptr<ServerDatabase> m_server;
};

// Folder of the test executables (template/ and tables/ sit beside it).
QString binDir();

// A file's bytes (empty when it cannot be read); writing creates the missing folders.
QByteArray readBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& data);

} // namespace zk::test

// In a test of what only the encrypted file has (its key, its locks): skipped on the server.
#define ZK_FILE_ENGINE_ONLY()                                                                                \
    if (::zk::test::onServer()) GTEST_SKIP() << "the encrypted database file only"
