#pragma once
// Bulk work on the file (the report month): while it runs the page cache may hold `kib` KiB, so that
// the pages a long statement reads and writes are decrypted once instead of again whenever the default
// cache (2 MB) lets them go; afterwards (or at release()) the cache is cut back to its size. Nothing on
// a server, nor for a kib of 0.

#include "data/db.h"

namespace zk {

class LargeCache {
  public:
    static constexpr int kDefaultKiB = 64 * 1024;

    explicit LargeCache(Database& db, int kib = kDefaultKiB) : m_db(db) {
        if (kib <= 0 || !m_db.isOpen() || m_db.isServer()) return;
        try {
            const QVariant before = m_db.scalar(QStringLiteral("PRAGMA cache_size"));
            m_db.exec(QStringLiteral("PRAGMA cache_size=%1").arg(-kib));
            m_before = before;
        } catch (const DbError&) { // the work runs with the cache it has
        }
    }
    ~LargeCache() {
        try {
            release();
        } catch (...) {
        }
    }
    LargeCache(const LargeCache&) = delete;
    LargeCache& operator=(const LargeCache&) = delete;

    // The cache back to its size now.
    void release() {
        if (!m_before.isValid()) return;
        const QVariant before = m_before;
        m_before = QVariant();
        if (m_db.isOpen() && !m_db.isServer())
            m_db.exec(QStringLiteral("PRAGMA cache_size=%1").arg(before.toLongLong()));
    }

    // Whether a table filled by one statement (consecutive keys) holds at most `rows` rows, judged from
    // its first and last key without reading it; false on a server.
    static bool holdsAtMost(Database& db, const QString& table, qint64 rows) {
        if (!db.isOpen() || db.isServer()) return false;
        const QVariant last = db.scalar(QStringLiteral("SELECT max(rowid) FROM ") + table);
        if (last.isNull()) return true;
        const qint64 first = db.scalar(QStringLiteral("SELECT min(rowid) FROM ") + table).toLongLong();
        return last.toLongLong() - first < rows;
    }

  private:
    Database& m_db;
    QVariant m_before; // invalid when nothing was changed
};

} // namespace zk
