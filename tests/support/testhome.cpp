#include "testhome.h"

#include "data/home.h"
#include "data/rutin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <stdexcept>

namespace zk::test {

QString binDir() {
    return QCoreApplication::applicationDirPath();
}

QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeBytes(const QString& path, const QByteArray& data) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

TestHome::TestHome(bool openDb, Database::Mode mode, const QDateTime& now) {
    if (!m_dir.isValid()) throw std::runtime_error("no temporary directory");
    Clock::setFixed(now);
    AppState::instance().resetSession();
    ui::startScript();
    QString err;
    if (!layoutHome(m_dir.path(), templateDir(binDir()), &err)) throw std::runtime_error(err.toStdString());
    AppState::instance().setHomeDir(m_dir.path());
    if (openDb) reopen(mode);
}

void TestHome::reopen(Database::Mode mode) {
    Database::main().close();
    Database::main().open(dbPath(), DatabasePassword(), mode);
}

TestHome::~TestHome() {
    Database::main().close();
    AppState::instance().resetSession();
    Clock::reset();
    ui::script().reset();
}

} // namespace zk::test
