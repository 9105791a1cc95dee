#pragma once
// Bulk work on the file (the report month): while it runs the page cache may hold `kib` KiB, so that
// the pages a long statement reads and writes are decrypted once instead of again whenever the default
// cache (2 MB) lets them go; afterwards the cache is cut back to its size. Nothing on a server.

#include "data/db.h"

namespace zk {

class LargeCache {
  public:
    explicit LargeCache(Database& db, int kib = 64 * 1024) : m_db(db) {
        if (!m_db.isOpen() || m_db.isServer()) return;
        try {
            const QVariant before = m_db.scalar(QStringLiteral("PRAGMA cache_size"));
            m_db.exec(QStringLiteral("PRAGMA cache_size=%1").arg(-qMax(1, kib)));
            m_before = before;
        } catch (const DbError&) { // the work runs with the cache it has
        }
    }
    ~LargeCache() {
        if (!m_before.isValid()) return;
        try {
            if (m_db.isOpen() && !m_db.isServer())
                m_db.exec(QStringLiteral("PRAGMA cache_size=%1").arg(m_before.toLongLong()));
        } catch (...) {
        }
    }
    LargeCache(const LargeCache&) = delete;
    LargeCache& operator=(const LargeCache&) = delete;

  private:
    Database& m_db;
    QVariant m_before; // invalid when nothing was changed
};

} // namespace zk
