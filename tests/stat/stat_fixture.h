#pragma once
// A small month for the statistics: two doctors, two surgeries, five cases in November 2026 (two
// of them on one day in one group), insurance and care-history log rows and a screening record.

#include "data/db.h"
#include "stat/statparams.h"

namespace zk::test {

struct StatFixture {
    qlonglong zold = 0, arva = 0;   // patients
    qlonglong case1 = 0, case2 = 0; // 2026.11.10., doctor 12345, surgery 123456789, category 01
    qlonglong case3 = 0;            // 2026.11.11., same group
    qlonglong case4 = 0;            // 2026.11.11., doctor 22222, correction case
    qlonglong caseOutside = 0;      // 2026.12.01.
};
StatFixture buildStatFixture(Database& db);

// November 2026, both doctors and surgeries, every category.
stat::StatParams novemberParams(Database& db);

} // namespace zk::test
