// Faults made for real on the processes that keep attempts: killed at random
// moments, a file-size limit that fills the disk, twenty finishing at once.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

#include "records/recorder.h"
#include "records/sqlite_db.h"
#include "records/store.h"
#include "store_fixture.h"

namespace {

struct DriverRun {
  int status = -1;
  std::string out, err;
};

std::string read_all(int fd) {
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
  close(fd);
  return text;
}

// Starts the driver with XDG_STATE_HOME set (where its spool goes) and, if
// given, a limit on the size of any file it writes.
pid_t spawn_driver(const std::vector<std::string>& args, const std::string& state_home,
                   long file_size_limit = -1, int* out_fd = nullptr, int* err_fd = nullptr) {
  int out[2], err[2];
  if (pipe(out) != 0 || pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    close(out[0]);
    close(err[0]);
    setenv("XDG_STATE_HOME", state_home.c_str(), 1);
    if (file_size_limit >= 0) {
      // A write past the limit fails with EFBIG instead of killing the process.
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{static_cast<rlim_t>(file_size_limit),
                         static_cast<rlim_t>(file_size_limit)};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    std::vector<char*> argv;
    std::string binary = RECORD_DRIVER;
    argv.push_back(binary.data());
    std::vector<std::string> copies = args;
    for (auto& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(binary.c_str(), argv.data());
    _exit(127);
  }
  close(out[1]);
  close(err[1]);
  if (out_fd != nullptr) {
    *out_fd = out[0];
  } else {
    close(out[0]);
  }
  if (err_fd != nullptr) {
    *err_fd = err[0];
  } else {
    close(err[0]);
  }
  return pid;
}

DriverRun run_driver(const std::vector<std::string>& args, const std::string& state_home,
                     long file_size_limit = -1) {
  DriverRun run;
  int out = -1, err = -1;
  const pid_t pid = spawn_driver(args, state_home, file_size_limit, &out, &err);
  std::thread error_reader([&] { run.err = read_all(err); });
  run.out = read_all(out);
  error_reader.join();
  int status = 0;
  waitpid(pid, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// Attempts in the store, and how many of them lack any of their 30 answers.
std::pair<int, int> count_whole(const FreshStore& fresh) {
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  const auto attempts = store->attempts();
  int broken = 0;
  for (const auto& a : attempts) broken += store->answers(a.attempt_id).size() != 30;
  return {static_cast<int>(attempts.size()), broken};
}

}  // namespace

class Faults : public ::testing::TestWithParam<FreshStore::Kind> {
 protected:
  void SetUp() override {
    if (GetParam() == FreshStore::Kind::kPostgres && !FreshStore::postgres_available()) {
      GTEST_SKIP() << "no PostgreSQL server (make test starts one)";
    }
    fresh.emplace(GetParam());
    open_store(fresh->target(), StoreAccess::kWrite)->create_schema();
    state_home = ::testing::TempDir() + "/state-" + random_uuid();
  }
  void TearDown() override { std::filesystem::remove_all(state_home); }

  std::optional<FreshStore> fresh;
  std::string state_home;
};

INSTANTIATE_TEST_SUITE_P(BothKinds, Faults,
                         ::testing::Values(FreshStore::Kind::kSqlite, FreshStore::Kind::kPostgres),
                         [](const auto& info) { return std::string(kind_name(info.param)); });

TEST_P(Faults, KilledAtRandomMomentsTheStoreHoldsWholeAttemptsOrNone) {
  std::mt19937 random(20261215);
  std::uniform_int_distribution<int> moment_ms(30, 400);
  for (int run = 0; run < 12; ++run) {
    const pid_t pid = spawn_driver({"save-forever", fresh->target()}, state_home);
    std::this_thread::sleep_for(std::chrono::milliseconds(moment_ms(random)));
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  const auto [attempts, broken] = count_whole(*fresh);
  EXPECT_GT(attempts, 12) << "the driver should have kept some before each kill";
  EXPECT_EQ(broken, 0) << "an attempt was kept in part";
  if (GetParam() == FreshStore::Kind::kSqlite) {
    SqliteDb db(fresh->target(), SQLITE_OPEN_READONLY);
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
  EXPECT_EQ(full.out, "sent 0\n" + std::string(Recorder::kSpooledLine) + "\n");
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
  SqliteDb db(fresh.target(), SQLITE_OPEN_READONLY);
  EXPECT_EQ(text_of(db.run("PRAGMA integrity_check").at(0).at(0)), "ok");
}
