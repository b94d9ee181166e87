/*
 * Keeps a site run's history in an SQLite file and reads it back. open() prepares the file and
 * adds a row for the run, whose id run_ then keys what write() and close() store; write() merges
 * one batch into the tables in a single transaction, and close() stamps the run's end. One
 * connection, db_, carries all of this, so open() has to succeed before a batch can be written.
 * The free functions at the end don't touch that connection: they go through readRows, which opens
 * the file for itself, gathers the rows and closes it again.
 */
#include "siteRecord.h"

#include "siteRecordDb.h"

namespace {

using Stmt = SiteStmt;

// Run only for a new record, so a table added to this text would not reach records that already
// exist; SCHEMA_ADDED is the place for those. In tag_minute the sum and the count are stored and
// the mean is derived, because sums and counts from several batches can be added up while means
// cannot. A NULL out_ms marks a session still open, a NULL ended_ms a run that close() never
// stamped.
const char* const SCHEMA = R"(
CREATE TABLE run (
  id INTEGER PRIMARY KEY,
  site TEXT NOT NULL,
  site_file TEXT NOT NULL,
  started_ms INTEGER NOT NULL,
  ended_ms INTEGER
);
CREATE TABLE reader (
  run INTEGER NOT NULL REFERENCES run(id),
  name TEXT NOT NULL,
  label TEXT NOT NULL,
  PRIMARY KEY (run, name)
);
CREATE TABLE session (
  id INTEGER PRIMARY KEY,
  run INTEGER NOT NULL REFERENCES run(id),
  reader TEXT NOT NULL,
  address TEXT NOT NULL,
  in_ms INTEGER NOT NULL,
  out_ms INTEGER,
  reason TEXT
);
CREATE INDEX session_reader ON session (run, reader);
CREATE TABLE tag_minute (
  run INTEGER NOT NULL REFERENCES run(id),
  reader TEXT NOT NULL,
  substation INTEGER NOT NULL,
  tag INTEGER NOT NULL,
  minute INTEGER NOT NULL,
  reports INTEGER NOT NULL,
  rssi_min INTEGER NOT NULL,
  rssi_max INTEGER NOT NULL,
  rssi_sum INTEGER NOT NULL,
  rssi_mean REAL GENERATED ALWAYS AS (CAST(rssi_sum AS REAL) / reports) VIRTUAL,
  low_battery INTEGER NOT NULL,
  PRIMARY KEY (run, reader, substation, tag, minute)
) WITHOUT ROWID;
CREATE TABLE drop_minute (
  run INTEGER NOT NULL REFERENCES run(id),
  reader TEXT NOT NULL,
  address TEXT NOT NULL,
  reason TEXT NOT NULL,
  minute INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (run, reader, address, reason, minute)
) WITHOUT ROWID;
CREATE TABLE event (
  id INTEGER PRIMARY KEY,
  run INTEGER NOT NULL REFERENCES run(id),
  time_ms INTEGER NOT NULL,
  reader TEXT NOT NULL,
  kind TEXT NOT NULL,
  detail TEXT NOT NULL
);
)";

// Tables added since the first records: made when missing, so an older
// record given again gains them; a reader finds them absent in an older one.
const char* const SCHEMA_ADDED = R"(
CREATE TABLE IF NOT EXISTS kernel_drop_minute (
  run INTEGER NOT NULL REFERENCES run(id),
  minute INTEGER NOT NULL,
  count INTEGER NOT NULL,
  PRIMARY KEY (run, minute)
) WITHOUT ROWID;
)";

// Reads rows of sql (bound to run) into out with take; false naming the file.
template <class Row, class Take>
bool readRows(const std::string& path, const char* sql, int64_t run, std::vector<Row>* out,
              Take take, std::string* error) {
    sqlite3* db = siteRecordOpenRead(path, false, error);
    if (!db) return false;
    // Rows gather here and replace *out only after the query has run to its end, so a file that
    // breaks off halfway leaves the caller's vector as it was.
    std::vector<Row> rows;
    int rc;
    {
        // The inner block ends the statement's life before sqlite3_close, which refuses to close a
        // connection that still has unfinalized statements.
        Stmt s(db, sql);
        s.bind(1, run);
        while ((rc = s.step()) == SQLITE_ROW) rows.push_back(take(s));
    }
    if (rc != SQLITE_DONE) *error = path + ": damaged (cut short?): " + sqlite3_errmsg(db);
    sqlite3_close(db);
    if (rc != SQLITE_DONE) return false;
    *out = std::move(rows);
    return true;
}

}  // namespace

// Closes without stamping ended_ms: a run dropped without close() keeps NULL there.
SiteRecord::~SiteRecord() {
    if (db_) sqlite3_close(db_);
}

bool SiteRecord::exec(const char* sql, std::string* error) {
    char* msg = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &msg) == SQLITE_OK) return true;
    *error = msg ? msg : sqlite3_errmsg(db_);
    // The message was copied into *error above, so it can go now. sqlite3_free accepts the null
    // left when SQLite gave no text.
    sqlite3_free(msg);
    return false;
}

bool SiteRecord::open(const std::string& path, const Site& site, int64_t startMs,
                      std::string* error) {
    // One thread at a time uses the connection: SQLite's own mutexes are not needed.
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        *error = path + ": cannot open: " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        // SQLite usually hands back a handle even when opening fails, and it must still be closed;
        // closing null does nothing. The message above had to be read from it first.
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // A reader of the record (sqlite3 at the engineer's prompt) may hold it a moment.
    sqlite3_busy_timeout(db_, 200);
    bool isNew = false;
    if (!siteRecordCheck(db_, path, true, true, &isNew, error)) {
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    std::string why;
    // WAL: a killed run leaves every committed second; NORMAL syncs at checkpoints.
    bool ok = exec("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", &why);
    if (ok && isNew) {
        ok = exec("BEGIN", &why) && exec(SCHEMA, &why) &&
             exec(("PRAGMA application_id=" + std::to_string(SITE_RECORD_APPLICATION_ID) +
                   "; PRAGMA user_version=" + std::to_string(SITE_RECORD_VERSION))
                      .c_str(),
                  &why) &&
             exec("COMMIT", &why);
    }
    ok = ok && exec(SCHEMA_ADDED, &why);
    if (ok) {
        ok = exec("BEGIN", &why);
        Stmt r(db_, "INSERT INTO run (site, site_file, started_ms) VALUES (?, ?, ?)");
        ok = ok && r.bind(1, site.name).bind(2, siteFileText(site)).bind(3, startMs).run();
        // Must be read before the reader rows go in, since each of those inserts moves the last
        // rowid on.
        run_ = sqlite3_last_insert_rowid(db_);
        Stmt rd(db_, "INSERT INTO reader (run, name, label) VALUES (?, ?, ?)");
        for (const SiteReader& x : site.readers)
            ok = ok && rd.bind(1, run_).bind(2, x.name).bind(3, x.label).run();
        // exec fills why itself, but a failed bind or insert does not, so the text is then taken
        // from the connection.
        if (!ok && why.empty()) why = sqlite3_errmsg(db_);
        ok = ok && exec("COMMIT", &why);
    }
    if (!ok) {
        *error = path + ": " + why;
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

// All or nothing: after the first failure ok skips the remaining statements and the rollback
// removes what was already written, so a failed batch leaves none of its counts behind.
bool SiteRecord::write(const SiteRecordBatch& b, std::string* error) {
    if (!db_) {
        *error = "the record is not open";
        return false;
    }
    // IMMEDIATE takes the write lock at once, so another writer is met here, after the 200 ms wait
    // at most, and not halfway through the batch. No transaction has begun on failure, hence no
    // rollback.
    if (!exec("BEGIN IMMEDIATE", error)) return false;
    bool ok = true;
    {
        // Most seconds add to rows already there: an UPDATE by the key finds
        // them in one seek, where an upsert seeks for the conflict and again
        // for its update. Rows new this minute take the insert.
        Stmt up(db_,
                "UPDATE tag_minute SET reports = reports + ?6, rssi_min = min(rssi_min, ?7), "
                "rssi_max = max(rssi_max, ?8), rssi_sum = rssi_sum + ?9, "
                "low_battery = low_battery OR ?10 "
                "WHERE run = ?1 AND reader = ?2 AND substation = ?3 AND tag = ?4 AND minute = ?5");
        Stmt tm(db_,
                "INSERT INTO tag_minute (run, reader, substation, tag, minute, reports, rssi_min, "
                "rssi_max, rssi_sum, low_battery) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                "ON CONFLICT DO UPDATE SET reports = reports + excluded.reports, "
                "rssi_min = min(rssi_min, excluded.rssi_min), "
                "rssi_max = max(rssi_max, excluded.rssi_max), "
                "rssi_sum = rssi_sum + excluded.rssi_sum, "
                "low_battery = low_battery OR excluded.low_battery");
        // Serves both statements: the UPDATE's ?1 to ?10 are numbered to match the INSERT's column
        // order. Example: a row with 3 reports, RSSI -70 to -60, sum -195, given 2 more of -72 and
        // -65 (sum -137), becomes 5 reports, -72 to -60, sum -332, mean -66.4. low_battery stays 1
        // for the minute once any batch sets it.
        const auto bound = [this](Stmt& s, const SiteTagMinute& t) -> Stmt& {
            return s.bind(1, run_)
                .bind(2, t.reader)
                .bind(3, t.substation)
                .bind(4, int64_t(t.tag))
                .bind(5, t.minute)
                .bind(6, t.reports)
                .bind(7, t.rssiMin)
                .bind(8, t.rssiMax)
                .bind(9, t.rssiSum)
                .bind(10, t.lowBattery ? 1 : 0);
        };
        for (const SiteTagMinute& t : b.tagMinutes) {
            if (!ok) break;
            ok = bound(up, t).run();
            // Zero changes means the key has no row yet. SQLite counts matched rows even if their
            // values stay the same, so an existing row is never taken for a missing one. Read it
            // straight after the UPDATE, before another statement resets the count.
            if (ok && sqlite3_changes(db_) == 0) ok = bound(tm, t).run();
        }
        Stmt dm(
            db_,
            "INSERT INTO drop_minute (run, reader, address, reason, minute, count) "
            "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT DO UPDATE SET count = count + excluded.count");
        for (const SiteDropMinute& d : b.drops)
            ok = ok && dm.bind(1, run_)
                           .bind(2, d.reader)
                           .bind(3, d.address)
                           .bind(4, d.reason)
                           .bind(5, d.minute)
                           .bind(6, d.count)
                           .run();
        Stmt km(db_,
                "INSERT INTO kernel_drop_minute (run, minute, count) VALUES (?, ?, ?) "
                "ON CONFLICT DO UPDATE SET count = count + excluded.count");
        for (const SiteKernelDropMinute& k : b.kernelDrops)
            ok = ok && km.bind(1, run_).bind(2, k.minute).bind(3, k.count).run();
        Stmt in(db_, "INSERT INTO session (run, reader, address, in_ms) VALUES (?, ?, ?, ?)");
        Stmt out(db_,
                 "UPDATE session SET out_ms = ?, reason = ? WHERE id = (SELECT max(id) FROM "
                 "session WHERE run = ? AND reader = ? AND out_ms IS NULL)");
        // An entry is either a login or a logout, told apart by inMs: 0 or more inserts an open
        // session, a negative value closes the reader's newest open one in this run. Entries are
        // applied in batch order, so a login must precede its own logout. A logout with no open
        // session matches no row.
        for (const SiteSession& s : b.sessions)
            ok = ok &&
                 (s.inMs >= 0
                      ? in.bind(1, run_).bind(2, s.reader).bind(3, s.address).bind(4, s.inMs).run()
                      : out.bind(1, s.outMs)
                            .bind(2, s.reason)
                            .bind(3, run_)
                            .bind(4, s.reader)
                            .run());
        Stmt ev(db_,
                "INSERT INTO event (run, time_ms, reader, kind, detail) VALUES (?, ?, ?, ?, ?)");
        for (const SiteRecordEvent& e : b.events)
            ok = ok && ev.bind(1, run_)
                           .bind(2, e.timeMs)
                           .bind(3, e.reader)
                           .bind(4, e.kind)
                           .bind(5, e.detail)
                           .run();
    }
    if (ok && exec("COMMIT", error)) return true;
    // A failed COMMIT has already filled *error through exec; for a failed statement the
    // connection's message is fetched before ROLLBACK can replace it.
    if (!ok) *error = sqlite3_errmsg(db_);
    // SQLite may have rolled back by itself after errors such as a full disk, and ROLLBACK then
    // fails too; that message must not hide the first one.
    std::string ignored;
    exec("ROLLBACK", &ignored);
    return false;
}

void SiteRecord::close(int64_t endMs) {
    // Makes a second call, or one after a failed open(), do nothing.
    if (!db_) return;
    {
        Stmt e(db_, "UPDATE run SET ended_ms = ? WHERE id = ?");
        e.bind(1, endMs).bind(2, run_).run();
    }
    sqlite3_close(db_);
    db_ = nullptr;
}

bool siteRecordTagMinutes(const std::string& path, int64_t run, std::vector<SiteTagMinute>* rows,
                          std::string* error) {
    // The order follows the table's primary key within one run, so SQLite can walk the rows
    // without sorting them.
    return readRows(
        path,
        "SELECT reader, substation, tag, minute, reports, rssi_min, rssi_max, rssi_sum, "
        "low_battery FROM tag_minute WHERE run = ? ORDER BY reader, substation, tag, minute",
        run, rows,
        [](const Stmt& s) {
            SiteTagMinute t;
            t.reader = s.text(0);
            t.substation = int(s.i64(1));
            // Undoes the widening in write(): a tag such as 4000000000 exceeds a signed 32-bit
            // integer but fits the stored 64-bit one.
            t.tag = uint32_t(s.i64(2));
            t.minute = s.i64(3);
            t.reports = s.i64(4);
            t.rssiMin = int(s.i64(5));
            t.rssiMax = int(s.i64(6));
            t.rssiSum = s.i64(7);
            t.lowBattery = s.i64(8) != 0;
            return t;
        },
        error);
}

bool siteRecordSessions(const std::string& path, int64_t run, std::vector<SiteSession>* rows,
                        std::string* error) {
    return readRows(
        path,
        "SELECT reader, address, in_ms, out_ms, reason FROM session WHERE run = ? ORDER BY id", run,
        rows,
        [](const Stmt& s) {
            SiteSession x;
            x.reader = s.text(0);
            x.address = s.text(1);
            x.inMs = s.i64(2);
            // -1 stands for a session not yet closed. Unlike the entries write() takes, a row read
            // back holds login and logout together.
            x.outMs = s.null(3) ? -1 : s.i64(3);
            x.reason = s.text(4);
            return x;
        },
        error);
}

bool siteRecordDrops(const std::string& path, int64_t run, std::vector<SiteDropMinute>* rows,
                     std::string* error) {
    return readRows(
        path,
        "SELECT reader, address, reason, minute, count FROM drop_minute WHERE run = ? "
        "ORDER BY minute, reader, address, reason",
        run, rows,
        [](const Stmt& s) {
            // Filled by position: the SELECT's column order has to match the order of the struct's
            // fields.
            return SiteDropMinute{s.text(0), s.text(1), s.text(2), s.i64(3), s.i64(4)};
        },
        error);
}

bool siteRecordRuns(const std::string& path, std::map<int64_t, std::string>* runs,
                    std::string* error) {
    // readRows binds its run argument to the first parameter, which here is a lower bound on the
    // id. SQLite numbers these rows from 1, so 0 selects every run.
    std::vector<std::pair<int64_t, std::string>> rows;
    if (!readRows(
            path, "SELECT id, site_file FROM run WHERE id >= ? ORDER BY id", 0, &rows,
            [](const Stmt& s) { return std::make_pair(s.i64(0), s.text(1)); }, error))
        return false;
    // Cleared only after a successful read, so a failure leaves the caller's map alone.
    runs->clear();
    for (auto& r : rows) runs->insert(r);
    return true;
}
