// Faults made for real on the processes that keep attempts: killed at random
// moments, a file-size limit that fills the disk, twenty finishing at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <thread>

#include "driver_process.h"
#include "records/attempt_keeper.h"
#include "records/postgres_store.h"
#include "records/sqlite_db.h"
#include "records/store.h"
#include "stalling_proxy.h"
#include "store_fixture.h"

class Faults : public ::testing::TestWithParam<FreshStore::Kind> {
 protected:
  void SetUp() override {
    if (!FreshStore::can_make(GetParam())) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(GetParam());
    open_store(fresh->target(), StoreAccess::kWrite)->create_schema();
    state_home = ::testing::TempDir() + "/state-" + random_uuid();
  }
  void TearDown() override { std::filesystem::remove_all(state_home); }

  std::optional<FreshStore> fresh;
  std::string state_home;
};

INSTANTIATE_FOR_BOTH_STORES(Faults);

// Each kill comes at a random moment after the driver's first attempt is
// kept, however slow the machine is to start it and to connect: by then it
// is saving the next one.
TEST_P(Faults, KilledAtRandomMomentsTheStoreHoldsWholeAttemptsOrNone) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> moment_ms(0, 300);
  for (int run = 0; run < 12; ++run) {
    int out = -1;
    const pid_t pid = spawn_driver({"save-forever", fresh->target()}, state_home, -1, &out);
    char first[5] = {};
    ASSERT_EQ(read(out, first, sizeof first), static_cast<ssize_t>(sizeof first))
        << "the driver kept nothing";
    std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    close(out);
  }
  const auto [attempts, broken] = count_whole(*fresh);
  EXPECT_GE(attempts, 12) << "one kept before each kill";
  EXPECT_EQ(broken, 0) << "an attempt was kept in part";
  if (GetParam() == FreshStore::Kind::kSqlite) {
    SqliteDb db(fresh->target(), SQLITE_OPEN_READWRITE);
    EXPECT_EQ(text_of(db.run("PRAGMA integrity_check").at(0).at(0)), "ok");
  }
}

TEST_P(Faults, TwentyProcessesFinishingAtOnceKeepTwentyAttempts) {
  std::vector<pid_t> pids;
  std::vector<int> outputs;
  for (int i = 0; i < 20; ++i) {
    int out = -1;
    pids.push_back(spawn_driver({"keep", fresh->target(), "1"}, state_home, -1, &out));
    outputs.push_back(out);
  }
  for (std::size_t i = 0; i < pids.size(); ++i) {
    EXPECT_EQ(read_all(outputs[i]), "sent 0\nkept\n") << "process " << i;
    int status = 0;
    waitpid(pids[i], &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_EQ(count_whole(*fresh), (std::pair<int, int>{20, 0}));
}

// A full disk, made with a limit on the size of the files the process writes.
TEST(DiskFull, TheAttemptIsSpooledOrSaidNeverHalfKept) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  const std::string state_home = fresh.folder().string() + "/state";
  ASSERT_EQ(run_driver({"keep", fresh.target(), "3"}, state_home).status, 0);
  const long size = static_cast<long>(std::filesystem::file_size(fresh.target()));

  // The store cannot grow, but a small spool can be written: spooled.
  DriverRun full = run_driver({"keep", fresh.target(), "1"}, state_home, size);
  EXPECT_EQ(full.status, 0) << full.err;
  EXPECT_EQ(full.out, "sent 0\n" + std::string(AttemptKeeper::kSpooledLine) + "\n");
  EXPECT_EQ(count_whole(fresh), (std::pair<int, int>{3, 0}));

  // Nothing can be written at all: said, and the attempt put out on stderr.
  DriverRun nothing = run_driver({"keep", fresh.target(), "1"}, state_home + "-other", 0);
  EXPECT_EQ(nothing.status, 0) << nothing.err;
  EXPECT_NE(nothing.out.find("could not be kept"), std::string::npos) << nothing.out;
  EXPECT_NE(nothing.err.find("\"candidate\":\"driver\""), std::string::npos) << nothing.err;
  EXPECT_EQ(count_whole(fresh), (std::pair<int, int>{3, 0}));

  // With room again, the next start sends the spooled one, once.
  EXPECT_EQ(run_driver({"keep", fresh.target(), "0"}, state_home).out, "sent 1\n");
  EXPECT_EQ(run_driver({"keep", fresh.target(), "0"}, state_home).out, "sent 0\n");
  EXPECT_EQ(count_whole(fresh), (std::pair<int, int>{4, 0}));
  SqliteDb db(fresh.target(), SQLITE_OPEN_READWRITE);
  EXPECT_EQ(text_of(db.run("PRAGMA integrity_check").at(0).at(0)), "ok");
}

// The role the README gives the desks may add attempts and answers, nothing
// more, and its password comes from a password file, never the command line.
TEST(LeastPrivilege, ADeskRoleKeepsAttemptsAndCanDoNothingElse) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << "no PostgreSQL server";
  FreshStore fresh(FreshStore::Kind::kPostgres);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  const std::string role = "desk_" + random_uuid().substr(0, 8);
  FreshStore::admin("CREATE ROLE " + role + " LOGIN PASSWORD 'desk-password'");
  for (const std::string& grant : {
           "GRANT CONNECT ON DATABASE " + fresh.target().substr(7) + " TO " + role,
           "GRANT USAGE ON SCHEMA public TO " + role,
           "GRANT SELECT ON quiz_schema TO " + role,
           "GRANT INSERT ON attempts, answers TO " + role,
           "GRANT EXECUTE ON FUNCTION quiz_finished_attempts(text, text) TO " + role,
       }) {
    fresh.in_store(grant);
  }
  const std::string folder = ::testing::TempDir() + "/desk-" + random_uuid();
  std::filesystem::create_directories(folder);
  const std::string pgpass = folder + "/pgpass";
  std::ofstream(pgpass) << "*:*:*:" << role << ":desk-password\n";
  std::filesystem::permissions(
      pgpass, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  const std::vector<std::string> desk_env = {"PGPASSWORD", "PGPASSFILE=" + pgpass,
                                             "PGUSER=" + role};

  const DriverRun kept = run_driver({"keep", fresh.target(), "2"}, folder, -1, desk_env);
  EXPECT_EQ(kept.out, "sent 0\nkept\nkept\n") << kept.err;
  EXPECT_EQ(fresh.in_store("SELECT count(*) FROM attempts"), "2");
  // Reading the results back is not the desks' business.
  const DriverRun read = run_driver({"export", fresh.target()}, folder, -1, desk_env);
  EXPECT_EQ(read.status, 1);
  EXPECT_NE(read.err.find("permission denied"), std::string::npos) << read.err;
  // Nor is a result of its own making: the role may insert any row, and
  // the server refuses an attempt whose score its answers do not give.
  const std::string forged =
      "BEGIN; INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
      " bank_sha256, score, questions, percent) VALUES ('6f1e1a4e-0000-4000-8000-00000000000f',"
      " 'Forger', now(), now(), 'confirm', 'x', 2, 2, '100.0%');"
      " INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct)"
      " VALUES ('6f1e1a4e-0000-4000-8000-00000000000f', 0, 'Q1', 'b', 'a', false),"
      " ('6f1e1a4e-0000-4000-8000-00000000000f', 1, 'Q2', 'b', 'a', false); COMMIT;";
  PGconn* desk = PQconnectdb(
      ("dbname=" + fresh.target().substr(7) + " user=" + role + " password=desk-password").c_str());
  ASSERT_EQ(PQstatus(desk), CONNECTION_OK) << PQerrorMessage(desk);
  PGresult* result = PQexec(desk, forged.c_str());
  EXPECT_NE(PQresultStatus(result), PGRES_COMMAND_OK);
  EXPECT_NE(std::string(PQresultErrorMessage(result)).find("disagree with its answers"),
            std::string::npos)
      << PQresultErrorMessage(result);
  PQclear(result);
  PQfinish(desk);
  EXPECT_EQ(fresh.in_store("SELECT count(*) FROM attempts"), "2");
  FreshStore::admin("DROP OWNED BY " + role, fresh.target().substr(7));
  FreshStore::admin("DROP ROLE " + role);
  std::filesystem::remove_all(folder);
}

// Killed in the middle of a transaction, a writer leaves a hot journal that
// must be rolled back before the file can be read: the export still works.
TEST(HotJournal, TheExportReadsAStoreLeftByAKilledWriter) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  const std::string state_home = fresh.folder().string() + "/state";
  ASSERT_EQ(run_driver({"keep", fresh.target(), "2"}, state_home).status, 0);
  int out = -1;
  const pid_t pid = spawn_driver({"hold", fresh.target()}, state_home, -1, &out);
  char buffer[16] = {};
  ASSERT_GT(read(out, buffer, sizeof buffer - 1), 0);  // "holding": mid-transaction
  close(out);
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_GT(std::filesystem::file_size(fresh.target() + "-journal"), 0u) << "no hot journal";

  const DriverRun exported = run_driver({"export", fresh.target()}, state_home);
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "2\n");
}

// The network goes silent in the middle of the transaction that keeps the
// attempt: after its deadline the program gives up, the attempt waits in the
// spool, and a later start with a working network sends it, once.
TEST(NetworkStall, MidTransactionTheAttemptIsSpooledWithinItsDeadline) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  StallingProxy proxy(std::stoi(std::getenv("PGPORT")), "INSERT INTO answers");
  const std::string target =
      "host=127.0.0.1 port=" + std::to_string(proxy.port()) + " " + fresh.target();
  const std::string state_home = ::testing::TempDir() + "/stall-" + random_uuid();

  const auto started = std::chrono::steady_clock::now();
  const DriverRun stalled = run_driver({"keep", target, "1"}, state_home);
  const auto took = std::chrono::steady_clock::now() - started;
  EXPECT_TRUE(proxy.stalled_once());
  EXPECT_EQ(stalled.out, "sent 0\n" + std::string(AttemptKeeper::kSpooledLine) + "\n")
      << stalled.err;
  EXPECT_LT(took, std::chrono::seconds(20)) << "a silent network must cost seconds, not more";

  proxy.heal();
  EXPECT_EQ(run_driver({"keep", target, "0"}, state_home).out, "sent 1\n");
  EXPECT_EQ(run_driver({"keep", target, "0"}, state_home).out, "sent 0\n");
  EXPECT_EQ(fresh.in_store("SELECT count(*) FROM attempts"), "1");
  EXPECT_EQ(fresh.in_store("SELECT count(*) FROM answers"), "30");
  std::filesystem::remove_all(state_home);
}

// A server with no connection to spare (a room finishing at once) may take
// the attempt a moment later; a password it refuses never will.
TEST(ServerFull, NoConnectionToSpareIsForLaterAWrongPasswordForGood) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << "no PostgreSQL server";
  FreshStore fresh(FreshStore::Kind::kPostgres);
  const std::string role = "desk_" + random_uuid().substr(0, 8);
  FreshStore::admin("CREATE ROLE " + role + " LOGIN CONNECTION LIMIT 1 PASSWORD 'desk-password'");
  const std::string database = fresh.target().substr(7);
  PGconn* held =
      PQconnectdb(("dbname=" + database + " user=" + role + " password=desk-password").c_str());
  ASSERT_EQ(PQstatus(held), CONNECTION_OK) << PQerrorMessage(held);
  const char* admin_password = std::getenv("PGPASSWORD");
  const std::string restore = admin_password != nullptr ? admin_password : "";
  const auto failure_with = [&](const std::string& password) {
    setenv("PGPASSWORD", password.c_str(), 1);
    std::optional<StoreFailure> failure;
    try {
      PostgresStore store("dbname=" + database + " user=" + role);
    } catch (const StoreError& e) {
      failure = e.failure();
    }
    return failure;
  };
  EXPECT_EQ(failure_with("desk-password"), StoreFailure::kUnavailable);
  EXPECT_EQ(failure_with("not-the-password"), StoreFailure::kUnusable);
  if (admin_password != nullptr) setenv("PGPASSWORD", restore.c_str(), 1);
  PQfinish(held);
  FreshStore::admin("DROP ROLE " + role);
}
