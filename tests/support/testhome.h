#pragma once
// A fresh temporary home for one test: laid out from the shipped template, settings written,
// the program's connection open (shared unless asked otherwise), dialogs scripted, clock fixed.

#include "data/appstate.h"
#include "data/db.h"
#include "data/ui.h"

#include <QDateTime>
#include <QTemporaryDir>

namespace zk::test {

class TestHome {
  public:
    explicit TestHome(bool openDb = true, Database::Mode mode = Database::Mode::Shared,
                      const QDateTime& now = QDateTime(QDate(2026, 12, 13), QTime(10, 0)));
    ~TestHome();

    QString path() const { return m_dir.path(); }
    QString file(const QString& rel) const { return m_dir.filePath(rel); }
    QString dbPath() const { return file(QStringLiteral("Data/fogadat.dat")); }
    Database& db() { return Database::main(); }
    void reopen(Database::Mode mode);

  private:
    QTemporaryDir m_dir;
};

// Folder of the test executables (template/ and tables/ sit beside it).
QString binDir();

// A file's bytes (empty when it cannot be read); writing creates the missing folders.
QByteArray readBytes(const QString& path);
bool writeBytes(const QString& path, const QByteArray& data);

} // namespace zk::test
