// Schema of the embedded store and the first-start administrator.
#include <sodium.h>

#include <cstdlib>

#include "domain/accounts.hpp"
#include "service/app.hpp"

namespace cloud {

// Brings the embedded store to the shape the service expects and makes sure it has an
// administrator. init_schema creates missing tables and indexes, then adds columns that older
// database files lack, all under one hold of the store lock; running it again on a current store
// changes nothing. ensure_admin reads and fills the users table, so init_schema has to run first.
// It returns at once if an administrator is already there; otherwise it settles on a password,
// hashes it and inserts the account.
void init_schema(Db& db) {
    auto lock = db.lock();
    // IF NOT EXISTS skips a table that is already there without comparing columns, so a column
    // added to this text reaches existing files only through an ALTER step like those below. email
    // and phone are nullable and UNIQUE: SQLite treats NULLs as distinct, so many accounts may
    // lack one of them, while a given value appears once. The ON DELETE CASCADE clauses act only
    // on a connection with foreign keys switched on.
    db.exec(R"SQL(
CREATE TABLE IF NOT EXISTS users (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  username TEXT NOT NULL UNIQUE,
  email TEXT UNIQUE,
  phone TEXT UNIQUE,
  nickname TEXT NOT NULL DEFAULT '',
  avatar TEXT NOT NULL DEFAULT '',
  password_hash TEXT NOT NULL,
  is_admin INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'active',
  status_reason TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  last_login_at INTEGER,
  balance INTEGER NOT NULL DEFAULT 0,
  resource_pack INTEGER NOT NULL DEFAULT 0,
  monthly_quota INTEGER NOT NULL DEFAULT 0,
  monthly_consumed INTEGER NOT NULL DEFAULT 0,
  plan_type TEXT NOT NULL DEFAULT '',
  plan_name TEXT NOT NULL DEFAULT '',
  plan_start INTEGER,
  plan_expires INTEGER,
  order_quantity INTEGER NOT NULL DEFAULT 1,
  total_earned INTEGER NOT NULL DEFAULT 0,
  quota_reset_at INTEGER
);
CREATE TABLE IF NOT EXISTS sessions (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  created_at INTEGER NOT NULL,
  expires_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS login_failures (
  name TEXT PRIMARY KEY,
  count INTEGER NOT NULL,
  first_at INTEGER NOT NULL,
  locked_until INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS reset_tokens (
  token_hash TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS tasks (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  task_no TEXT NOT NULL,
  task_type TEXT NOT NULL,
  billing_type TEXT NOT NULL,
  endpoint TEXT NOT NULL,
  model TEXT NOT NULL DEFAULT '',
  model_id INTEGER,
  prompt TEXT NOT NULL DEFAULT '',
  params TEXT NOT NULL DEFAULT '{}',
  status TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  started_at INTEGER,
  finished_at INTEGER,
  result_paths TEXT NOT NULL DEFAULT '[]',
  result_base64 TEXT NOT NULL DEFAULT '[]',
  direct_download INTEGER NOT NULL DEFAULT 1,
  error_message TEXT NOT NULL DEFAULT '',
  cost_points INTEGER NOT NULL DEFAULT 0,
  charged_monthly INTEGER NOT NULL DEFAULT 0,
  charged_pack INTEGER NOT NULL DEFAULT 0,
  charged_balance INTEGER NOT NULL DEFAULT 0,
  refunded INTEGER NOT NULL DEFAULT 0,
  batch_id TEXT,
  delay_ms INTEGER NOT NULL DEFAULT 0,
  faults TEXT NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS tasks_user ON tasks(user_id, id DESC);
CREATE INDEX IF NOT EXISTS tasks_batch ON tasks(batch_id);
CREATE TABLE IF NOT EXISTS batches (
  id TEXT PRIMARY KEY,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS ledger (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  amount INTEGER NOT NULL,
  task_id INTEGER,
  task_type TEXT NOT NULL DEFAULT '',
  model TEXT NOT NULL DEFAULT '',
  resolution TEXT NOT NULL DEFAULT '',
  points_before INTEGER NOT NULL DEFAULT 0,
  points_after INTEGER NOT NULL DEFAULT 0,
  balance_after INTEGER NOT NULL DEFAULT 0,
  remark TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS ledger_user ON ledger(user_id, id DESC);
CREATE TABLE IF NOT EXISTS orders (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  order_no TEXT NOT NULL UNIQUE,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  plan_id INTEGER,
  plan_name TEXT NOT NULL DEFAULT '',
  plan_type TEXT NOT NULL,
  quantity INTEGER NOT NULL DEFAULT 1,
  amount REAL NOT NULL,
  points_award INTEGER NOT NULL DEFAULT 0,
  payment_method TEXT NOT NULL,
  status TEXT NOT NULL,
  qr_url TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL,
  paid_at INTEGER
);
CREATE TABLE IF NOT EXISTS resources (
  kind TEXT NOT NULL,
  id INTEGER NOT NULL,
  data TEXT NOT NULL,
  secret TEXT,
  created_at INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (kind, id)
);
CREATE TABLE IF NOT EXISTS id_counters (
  kind TEXT PRIMARY KEY,
  next INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS exports (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  task_id INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  format TEXT NOT NULL,
  size INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  path TEXT NOT NULL DEFAULT '',
  created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS idempotent_answers (
  user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
  key TEXT NOT NULL,
  answer TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (user_id, key)
);
CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);
)SQL");
    // Columns added after the first release of the store.
    bool has_reset = false;
    // table_info returns one row per column, with the column's name at index 1. A new file already
    // has quota_reset_at from the CREATE above, so this ALTER runs only for an older users table.
    auto cols = db.prepare("PRAGMA table_info(users)");
    while (cols.step())
        if (cols.text(1) == "quota_reset_at") has_reset = true;
    if (!has_reset) db.exec("ALTER TABLE users ADD COLUMN quota_reset_at INTEGER");
    bool has_key = false;
    // idem_key is not in the CREATE TABLE text for tasks, so this step adds it to a brand-new file
    // as well as to an old one.
    auto task_cols = db.prepare("PRAGMA table_info(tasks)");
    while (task_cols.step())
        if (task_cols.text(1) == "idem_key") has_key = true;
    // SQLite accepts NOT NULL on an added column only together with a non-null default; rows
    // already present then read as ''.
    if (!has_key) db.exec("ALTER TABLE tasks ADD COLUMN idem_key TEXT NOT NULL DEFAULT ''");
    // Must come after the ALTER, since the index names idem_key. It is not unique: a user's tasks
    // without a key all share ''.
    db.exec("CREATE INDEX IF NOT EXISTS tasks_key ON tasks(user_id, idem_key)");
}

void ensure_admin(App& app) {
    auto& db = *app.db;
    {
        auto lock = db.lock();
        auto st = db.prepare("SELECT COUNT(*) FROM users WHERE is_admin = 1");
        // COUNT(*) yields exactly one row even for an empty table, so the result of step() needs
        // no check.
        st.step();
        if (st.i64(0) > 0) return;
    }
    std::string password;
    bool generated = false;
    // A variable that is set but empty counts as unset and leads to a generated password.
    if (const char* env = std::getenv("PRAVEN_ADMIN_PASSWORD"); env && *env) {
        password = env;
    } else {
        // Upper, lower and digits, so it satisfies the password rule as well.
        password = "Pv" + random_hex(8) + "A7";
        generated = true;
    }
    // Hashed between the two lock scopes, so other users of the store do not wait for it.
    auto hash = hash_password(password);
    {
        auto lock = db.lock();
        // The two placeholders take the hash and the creation time, in that order. Columns left
        // out get their defaults: status 'active', email and phone NULL. With is_admin = 1 the
        // count above is 1 on the next call, which then returns early.
        auto st = db.prepare(
            "INSERT INTO users (username, nickname, password_hash, is_admin, created_at, balance, total_earned) "
            "VALUES ('admin', '管理员', ?, 1, ?, 1000000, 1000000)");
        st.args(hash, now_ms()).run();
    }
    if (generated)
        app.log("administrator account 'admin' created; its password (shown only now): " + password);
    else
        app.log("administrator account 'admin' created with the password from PRAVEN_ADMIN_PASSWORD");
}

}  // namespace cloud
