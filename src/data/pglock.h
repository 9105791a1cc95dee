#pragma once
// Exclusive and shared opening of a database on a PostgreSQL server. Every workstation's session
// holds the practice's presence lock: shared for an ordinary open, exclusive for the administrator's.
// The locks are the server's session-level advisory locks, so they belong to the connection, not to a
// file: a workstation that dies loses its session and with it the lock. The server notices a killed
// program at once (its socket closes) and a vanished machine through TCP keep-alives.

#include "data/db.h"

struct pg_conn;

namespace zk::pg {

// The advisory lock's two keys: advisory locks are per database, so practices that share one server
// never meet; within a database the pair stays clear of the keys other programs tend to use.
inline constexpr int kPresenceLockClass = 0x5a4b; // "ZK"
inline constexpr int kPresenceLockObject = 1;
inline constexpr int kReportLockObject = 2; // one report collection at a time
inline constexpr int kChainLockObject = 3;  // one append to the change log at a time (per transaction)

// How long the server waits on a silent workstation before it ends the session (and frees its lock):
// keep-alive probes after this many seconds of silence, three more ten seconds apart.
inline constexpr int kKeepAliveIdleSeconds = 30;

// Takes the presence lock on the session without waiting. Throws DbError with the same texts as the
// lock beside a database file: held by another workstation (code 5, "busy"), or the query failed.
void takePresenceLock(pg_conn* conn, Database::Mode mode);
// How many other sessions hold the presence lock now (shared or exclusive); -1 when unknown.
int presenceHolders(pg_conn* conn);

// The report lock: the work tables of a collection are the practice's, so one workstation collects at a
// time while the others go on working. Throws DbError (code 5, "busy") when another session holds it.
void takeReportLock(pg_conn* conn);
void releaseReportLock(pg_conn* conn);

} // namespace zk::pg
