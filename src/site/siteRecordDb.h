// The SQLite plumbing the record's writer and its readers share: a statement
// finalized on every path, and the check that a file is a site record.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>

// "HSRC" in the file header marks a site record; the version its schema.
constexpr int SITE_RECORD_APPLICATION_ID = 0x48535243;
constexpr int SITE_RECORD_VERSION = 1;

// A prepared statement; every outside text reaches it only as a bound value.
class SiteStmt {
  public:
    SiteStmt(sqlite3* db, const char* sql) { rc_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr); }
    ~SiteStmt() { sqlite3_finalize(s_); }
    SiteStmt(const SiteStmt&) = delete;
    SiteStmt& operator=(const SiteStmt&) = delete;
    bool ok() const { return rc_ == SQLITE_OK; }
    SiteStmt& bind(int i, int64_t v) {
        if (s_) sqlite3_bind_int64(s_, i, v);
        return *this;
    }
    SiteStmt& bind(int i, const std::string& v) {
        if (s_) sqlite3_bind_text(s_, i, v.data(), int(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    // SQLITE_ROW, SQLITE_DONE or the error.
    int step() {
        if (!s_) return rc_;
        rc_ = sqlite3_step(s_);
        return rc_;
    }
    // Runs a statement that returns no rows, ready to be bound again.
    bool run() {
        const int rc = step();
        if (s_) {
            sqlite3_reset(s_);
            sqlite3_clear_bindings(s_);
        }
        return rc == SQLITE_DONE;
    }
    int64_t i64(int col) const { return sqlite3_column_int64(s_, col); }
    std::string text(int col) const {
        const unsigned char* t = sqlite3_column_text(s_, col);
        return t ? std::string(reinterpret_cast<const char*>(t),
                               size_t(sqlite3_column_bytes(s_, col)))
                 : std::string();
    }
    bool null(int col) const { return sqlite3_column_type(s_, col) == SQLITE_NULL; }

  private:
    sqlite3_stmt* s_ = nullptr;
    int rc_;
};

// Whether db holds a site record (or, when mayBeNew, nothing yet: *isNew).
// deep also checks every page, which finds a file cut short.
bool siteRecordCheck(sqlite3* db, const std::string& path, bool mayBeNew, bool deep, bool* isNew,
                     std::string* error);
// path opened read-only and checked; nullptr with *error naming it.
sqlite3* siteRecordOpenRead(const std::string& path, bool deep, std::string* error);
// Whether the record has the table (those added since version 1 may be missing).
bool siteRecordHasTable(sqlite3* db, const std::string& table);
