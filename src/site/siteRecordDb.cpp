/*
 * Decides whether an open database is a site record, a still empty file or something else, and
 * opens records for reading on that check. siteRecordOpenRead runs its connection through
 * siteRecordCheck and hands it over, for the caller to close, only when the check succeeds.
 */
#include "siteRecordDb.h"

namespace {

// Gives the first column of the first row. No row also gives 0 with *rc SQLITE_OK, so only *rc
// tells a real 0 from a failed read.
int64_t pragmaInt(sqlite3* db, const char* sql, int* rc) {
    SiteStmt s(db, sql);
    *rc = s.step();
    if (*rc == SQLITE_ROW) {
        *rc = SQLITE_OK;
        return s.i64(0);
    }
    if (*rc == SQLITE_DONE) *rc = SQLITE_OK;
    return 0;
}

}  // namespace

bool siteRecordCheck(sqlite3* db, const std::string& path, bool mayBeNew, bool deep, bool* isNew,
                     std::string* error) {
    int rc = SQLITE_OK;
    const int64_t app = pragmaInt(db, "PRAGMA application_id", &rc);
    int64_t tables = 0;
    if (rc == SQLITE_OK) tables = pragmaInt(db, "SELECT count(*) FROM sqlite_master", &rc);
    // A brand-new database has application id 0 and no tables; it passes only when mayBeNew is
    // set.
    if (rc == SQLITE_NOTADB || (rc == SQLITE_OK && app != SITE_RECORD_APPLICATION_ID &&
                                !(mayBeNew && app == 0 && tables == 0))) {
        *error = path + ": not a site record";
        return false;
    }
    if (rc != SQLITE_OK) {
        *error = path + ": damaged (cut short?): " + sqlite3_errstr(rc);
        return false;
    }
    *isNew = app == 0;
    if (*isNew) return true;
    if (pragmaInt(db, "PRAGMA user_version", &rc) != SITE_RECORD_VERSION || rc != SQLITE_OK) {
        *error = path + ": a site record of another version";
        return false;
    }
    if (deep) {
        SiteStmt s(db, "PRAGMA quick_check");
        rc = s.step();
        // quick_check answers with the single row "ok" when it finds nothing; otherwise its first
        // row goes into the error.
        if (rc != SQLITE_ROW || s.text(0) != "ok") {
            *error = path + ": damaged (cut short?): " +
                     (rc == SQLITE_ROW ? s.text(0) : std::string(sqlite3_errstr(rc)));
            return false;
        }
    }
    return true;
}

sqlite3* siteRecordOpenRead(const std::string& path, bool deep, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        *error = path + ": cannot open: " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands back a handle even when opening fails, so it must be closed here
        // too; closing null does nothing.
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_busy_timeout(db, 2000);
    bool isNew = false;
    if (!siteRecordCheck(db, path, false, deep, &isNew, error)) {
        sqlite3_close(db);
        return nullptr;
    }
    return db;
}

bool siteRecordHasTable(sqlite3* db, const std::string& table) {
    SiteStmt s(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    s.bind(1, table);
    return s.step() == SQLITE_ROW;
}
