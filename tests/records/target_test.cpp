// Targets that can never work are refused at start-up; one that cannot be
// reached now is only a warning.
#include <sys/stat.h>

#include <fstream>

#include "command_output.h"
#include "records/attempt_keeper.h"
#include "records/sqlite_db.h"
#include "records/store.h"
#include "store_fixture.h"

TEST(Target, KindFromItsForm) {
  const struct {
    const char* target;
    TargetKind kind;
  } cases[] = {
      {"postgresql://desk@db.example/exams", TargetKind::kPostgres},
      {"postgres://db/exams", TargetKind::kPostgres},
      {"service=exams", TargetKind::kPostgres},
      {"host=db dbname=exams", TargetKind::kPostgres},
      {"results.sqlite", TargetKind::kSqliteFile},
      {"/var/lib/quiz/results.sqlite", TargetKind::kSqliteFile},
      {"./a=b.sqlite", TargetKind::kSqliteFile},
      {"C=1", TargetKind::kSqliteFile},
  };
  for (const auto& c : cases) EXPECT_EQ(target_kind(c.target), c.kind) << c.target;
}

namespace {

// How opening the target fails, and why (never showing the password).
std::pair<StoreFailure, std::string> failure_opening(const std::string& target) {
  try {
    AttemptKeeper recorder(target, Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                           [](const std::string&) {});
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    return {e.failure(), e.what()};
  }
  ADD_FAILURE() << target << " was taken";
  return {StoreFailure::kUnavailable, ""};
}

}  // namespace

TEST(Target, SqliteFilesThatCanNeverWorkAreRefused) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  const auto folder = fresh.folder();
  std::ofstream(folder / "notes.txt")
      << "not a database, but long enough to be read as one....." << std::string(200, 'x');
  {
    SqliteDb other((folder / "other.sqlite").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    other.run("CREATE TABLE inventory (item TEXT)");
  }
  const std::string cases[] = {
      (folder / "missing" / "results.sqlite").string(),
      folder.string(),
      (folder / "notes.txt").string(),
      (folder / "other.sqlite").string(),
  };
  for (const auto& target : cases) {
    EXPECT_EQ(failure_opening(target).first, StoreFailure::kUnusable) << target;
  }
  // Nothing was made where it was refused.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

// A store file the user may not write is opened read-only by SQLite without
// a word; it is refused at start, not found out at the end. (root writes any
// file, so as root the driver runs as nobody.)
TEST(Target, AStoreFileThatCannotBeWrittenIsRefused) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  std::filesystem::permissions(fresh.folder(), std::filesystem::perms::all);
  std::filesystem::permissions(fresh.target(), std::filesystem::perms::owner_read |
                                                   std::filesystem::perms::group_read |
                                                   std::filesystem::perms::others_read);
  const std::string as_user =
      geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  const std::string out = command_output(as_user + RECORD_DRIVER + " keep '" + fresh.target() +
                                         "' 1 2>&1; echo \"status $?\"");
  EXPECT_NE(out.find(fresh.target() + ": the file cannot be written"), std::string::npos) << out;
  EXPECT_TRUE(out.ends_with("status 1\n")) << out;
}

TEST(Target, ANewSqliteFileIsPrivate) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  AttemptKeeper recorder(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                         [](const std::string&) {});
  struct stat info {};
  ASSERT_EQ(stat(fresh.target().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Target, PostgresTargetsThatCanNeverWorkAreRefused) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << "no PostgreSQL server";
  FreshStore empty(FreshStore::Kind::kPostgres);  // no tables made
  // The target, and what the refusal must say: a password is refused for
  // holding one, before any login is tried.
  const std::pair<std::string, std::string> cases[] = {
      {"postgresql://desk:secret@localhost/exams", "holds a password"},
      {"host=localhost password=secret dbname=exams", "holds a password"},
      {"postgresql://desk:secret@[::1", "malformed"},                // the password never shown
      {"postgresql://desk:secret%zz@localhost/exams", "malformed"},  // libpq quotes the token
      {"dbname=no_such_database_here", ""},
      {"user=no_such_role_here dbname=postgres", ""},
      {empty.target(), ""},
  };
  for (const auto& [target, why] : cases) {
    const auto [failure, message] = failure_opening(target);
    EXPECT_EQ(failure, StoreFailure::kUnusable) << target;
    EXPECT_NE(message.find(why), std::string::npos) << target << ": " << message;
  }
}

TEST(Target, AnUnreachableServerIsOnlyAWarning) {
  std::vector<std::string> warnings;
  AttemptKeeper recorder("host=127.0.0.1 port=1 dbname=exams",
                         Spool(::testing::TempDir() + "/s.sqlite"),
                         [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("kept on this computer"), std::string::npos) << warnings[0];
}
