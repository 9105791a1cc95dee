#pragma once
// The structure upgrade run at every opening: guarded steps that bring a database of any earlier
// version to the current structure and code-table contents. Each step tests whether its change
// is still missing, so the upgrade can run any number of times.

#include "data/codetables.h"
#include "data/db.h"

namespace zk {

// Thrown when a table could not be created; the message has already been shown to the user.
class UpgradeStopped : public DbError {
  public:
    using DbError::DbError;
};

// Runs the upgrade on Database::main(). Structure steps need the database opened exclusively.
// Throws DbError when the engine rejects a statement (steps done so far stay done; the next run
// repeats the missing ones) and UpgradeStopped when a table could not be created.
// progress receives (percent, visible) for the main window's progress group.
void StructureUpgrade(const ProgressFn& progress = {});

// Start-up marker test: true when the structure is old enough that the upgrade must first run on
// an exclusively reopened database.
bool StructureUpgradeNeeded();
// After that exclusive run: true when the upgrade counts as successful.
bool StructureUpgradeSucceeded();

} // namespace zk
