// Targets that can never work are refused at start-up; one that cannot be
// reached now is only a warning.
#include <sys/stat.h>

#include <fstream>

#include "records/recorder.h"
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

StoreFailure failure_opening(const std::string& target) {
  try {
    Recorder recorder(target, Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                      [](const std::string&) {});
  } catch (const StoreError& e) {
    EXPECT_EQ(std::string(e.what()).find("secret"), std::string::npos) << e.what();
    return e.failure();
  }
  ADD_FAILURE() << target << " was taken";
  return StoreFailure::kUnavailable;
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
    EXPECT_EQ(failure_opening(target), StoreFailure::kUnusable) << target;
  }
  // Nothing was made where it was refused.
  EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}

TEST(Target, ANewSqliteFileIsPrivate) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  Recorder recorder(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                    [](const std::string&) {});
  struct stat info {};
  ASSERT_EQ(stat(fresh.target().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(Target, PostgresTargetsThatCanNeverWorkAreRefused) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << "no PostgreSQL server";
  FreshStore empty(FreshStore::Kind::kPostgres);  // no tables made
  const std::string cases[] = {
      "postgresql://desk:secret@localhost/exams",  // a password on the command line
      "host=localhost password=secret dbname=exams",
      "postgresql://desk:secret@[::1",  // malformed, and the password never shown
      "dbname=no_such_database_here",
      "user=no_such_role_here dbname=postgres",
      empty.target(),
  };
  for (const auto& target : cases) {
    EXPECT_EQ(failure_opening(target), StoreFailure::kUnusable) << target;
  }
}

TEST(Target, AnUnreachableServerIsOnlyAWarning) {
  std::vector<std::string> warnings;
  Recorder recorder("host=127.0.0.1 port=1 dbname=exams", Spool(::testing::TempDir() + "/s.sqlite"),
                    [&](const std::string& w) { warnings.push_back(w); });
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("kept on this computer"), std::string::npos) << warnings[0];
}
