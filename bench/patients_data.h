#pragma once
// Synthetic patient register for the benchmarks: names, towns and valid identifiers.

#include "data/db.h"

namespace zk::bench {

// Inserts count patients (users "dr" and "asszisztens" alternating, one in fifty deleted).
void fillPatients(Database& db, int count);

} // namespace zk::bench
