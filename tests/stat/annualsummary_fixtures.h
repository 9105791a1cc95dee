#pragma once
// What the annual summary's tests read back: a field's five slots and a code's stored fields.

#include "data/db.h"
#include "stat/annualsummary.h"

#include <QStringList>
#include <initializer_list>
#include <utility>

namespace zk::test {

// The five slots of a field holding these codes from the top.
inline QStringList slotsOf(std::initializer_list<const char*> codes) {
    QStringList s;
    for (const char* c : codes)
        s << QString::fromLatin1(c);
    while (s.size() < stat::kSlotsPerField)
        s << QString();
    return s;
}

// Evesstat and Evesstat_7G of a code.
inline std::pair<int, int> storedFields(Database& db, const QString& kod) {
    const Query q = db.select("SELECT Evesstat, Evesstat_7G FROM Fogbeav WHERE kod=:k", {{"k", kod}});
    return {q.value(0, 0).toInt(), q.value(0, 1).toInt()};
}

} // namespace zk::test
