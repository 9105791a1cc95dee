#include "testhome.h"

#include "data/home.h"
#include "data/rutin.h"

#include <QCoreApplication>
#include <stdexcept>

namespace zk::test {

QString binDir() { return QCoreApplication::applicationDirPath(); }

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
