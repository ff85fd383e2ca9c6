// A room of desks finishing at once: each desk a thread with its own spool,
// keeping its attempt through the program's own recorder at a random moment
// within the spread, and, when the server could not take it, sending it
// again in the background as the desk does (backoff with full jitter) until
// it is kept. Prints the desks, the attempts stored, when the last was
// stored after the last submit, and the retries, beside the bare INSERT
// floor; exit status 1 when an attempt is missing, kept twice, or later
// than two minutes after the last submit.
//
// quiz_burst DESKS SPREAD_SECONDS DESK_TARGET WATCH_CONNINFO DESK_PASSWORD
#include <libpq-fe.h>
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "desk/spool_resend.h"
#include "records/attempt_keeper.h"
#include "sample_attempt.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string first_value(PGconn* conn, const char* sql) {
  PGresult* result = PQexec(conn, sql);
  std::string value = PQresultStatus(result) == PGRES_TUPLES_OK && PQntuples(result) > 0
                          ? PQgetvalue(result, 0, 0)
                          : "";
  PQclear(result);
  return value;
}

double seconds(Clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr,
                 "usage: quiz_burst DESKS SPREAD_SECONDS DESK_TARGET WATCH_CONNINFO "
                 "DESK_PASSWORD\n");
    return 2;
  }
  const int desks = std::atoi(argv[1]);
  const auto spread = std::chrono::seconds(std::atoi(argv[2]));
  const std::string target = argv[3];
  PGconn* watch = PQconnectdb(argv[4]);  // the administrator's, beside the desks
  if (PQstatus(watch) != CONNECTION_OK) {
    std::fprintf(stderr, "quiz_burst: %s", PQerrorMessage(watch));
    return 1;
  }
  setenv("PGPASSWORD", argv[5], 1);  // the desks' role's, as a password file would give it
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);

  const auto folder =
      std::filesystem::temp_directory_path() / ("quiz-burst-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  std::atomic<int> first_try{0}, retries{0}, failed{0};
  std::atomic<long long> last_submit_ns{0};
  std::mutex why_mutex;
  std::map<std::string, int> why;
  const auto begun = Clock::now();
  std::vector<std::thread> room;
  std::mt19937_64 seeds(2027);
  for (int desk = 0; desk < desks; ++desk) {
    const auto moment =
        std::chrono::milliseconds(std::uniform_int_distribution<long long>(0, spread / 1ms)(seeds));
    room.emplace_back([&, desk, moment] {
      try {
        // The store opened as the recorder opens it; why it could not be, counted.
        const auto opener = [&](const std::string& t) -> std::unique_ptr<AttemptStore> {
          try {
            return open_store(t, StoreAccess::kWrite);
          } catch (const StoreError& e) {
            const std::lock_guard lock(why_mutex);
            ++why[std::string(e.what()).substr(0, 90)];
            throw;
          }
        };
        AttemptKeeper recorder(
            target, Spool((folder / ("desk-" + std::to_string(desk))).string()),
            [](const std::string&) {}, opener, AttemptKeeper::StoreCheck::kLater);
        const Attempt attempt = sample_attempt("desk " + std::to_string(desk), 30, 20);
        std::this_thread::sleep_until(begun + moment);
        const long long at = (Clock::now() - begun) / 1ns;
        for (long long seen = last_submit_ns; seen < at;) {
          if (last_submit_ns.compare_exchange_weak(seen, at)) break;
        }
        if (!recorder.keep(attempt)) {
          ++first_try;
          return;
        }
        SpoolResend resend([&] { recorder.send_spooled(); },
                           [&] { return static_cast<int>(recorder.spooled()); });
        while (!resend.done() && Clock::now() - begun < spread + 150s) {
          std::this_thread::sleep_for(50ms);
        }
        retries += resend.tries();
        if (!resend.done()) ++failed;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "desk %d: %s\n", desk, e.what());
        ++failed;
      }
    });
  }
  // Watched from beside: when the store holds every desk's attempt.
  std::optional<Clock::duration> all_stored;
  const auto give_up = begun + spread + 150s;
  while (Clock::now() < give_up) {
    if (std::atoi(first_value(watch, "SELECT count(*) FROM attempts").c_str()) >= desks) {
      all_stored = Clock::now() - begun;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  for (auto& desk : room) desk.join();
  const int stored = std::atoi(first_value(watch, "SELECT count(*) FROM attempts").c_str());
  const int distinct =
      std::atoi(first_value(watch, "SELECT count(DISTINCT candidate) FROM attempts").c_str());
  const auto last_submit = std::chrono::nanoseconds(last_submit_ns.load());
  std::printf(
      "desks %d, attempts stored %d (%d candidates), kept at the first try %d, retries %d\n", desks,
      stored, distinct, first_try.load(), retries.load());
  for (const auto& [message, count] : why) std::printf("  %d times: %s\n", count, message.c_str());
  bool within = false;
  if (all_stored) {
    const double after = seconds(*all_stored - last_submit);
    within = after <= 120;
    std::printf("last submit at %.1f s; the last attempt stored %.1f s after it\n",
                seconds(last_submit), std::max(after, 0.0));
  } else {
    std::printf("last submit at %.1f s; not every attempt was stored\n", seconds(last_submit));
  }
  // The floor: the same attempts, inserted bare through one connection.
  first_value(watch, "CREATE TEMP TABLE floor_attempts AS SELECT * FROM attempts LIMIT 0");
  first_value(watch, "CREATE TEMP TABLE floor_answers AS SELECT * FROM answers LIMIT 0");
  const auto floor_start = Clock::now();
  for (int desk = 0; desk < desks; ++desk) {
    const Attempt a = sample_attempt("floor", 30, 20);
    std::string sql =
        "BEGIN; INSERT INTO floor_attempts (attempt_id, candidate, started_at, finished_at,"
        " ended_by, bank_sha256, score, questions, percent) VALUES ('" +
        a.id + "', 'floor', now(), now(), 'confirm', 'x', 20, 30, '66.67%');";
    for (std::size_t q = 0; q < a.answers.size(); ++q) {
      sql +=
          "INSERT INTO floor_answers (attempt_id, position, prompt, chosen, correct_answer,"
          " is_correct) VALUES ('" +
          a.id + "', " + std::to_string(q) + ", 'Q', 'a', 'a', true);";
    }
    sql += "COMMIT;";
    PQclear(PQexec(watch, sql.c_str()));
  }
  const std::string floored = first_value(watch, "SELECT count(*) FROM floor_attempts");
  std::printf("floor: %s attempts inserted bare through one connection in %.2f s\n",
              floored.c_str(), seconds(Clock::now() - floor_start));
  PQfinish(watch);
  std::filesystem::remove_all(folder);
  const bool whole = stored == desks && distinct == desks && failed == 0 && within;
  if (!whole) std::printf("FAILED: %d desks gave up\n", failed.load());
  return whole ? 0 : 1;
}
