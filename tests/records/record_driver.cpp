// A stand-in for the end of an exam, for the tests that make faults for real
// (a process killed, a file-size limit, many processes at once): it keeps
// attempts through the same AttemptKeeper and stores the program uses.
//
//   record_driver keep TARGET COUNT   start as the program does (sending what
//                                     is spooled), then keep COUNT attempts;
//                                     prints "kept" or the result screen's line
//   record_driver save-forever TARGET save 30-question attempts until killed,
//                                     saying "kept" after each
//   record_driver export TARGET       print how many attempts the store holds
//   record_driver hold TARGET         write an attempt in a SQLite store and,
//                                     before committing, wait to be killed
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "records/attempt_keeper.h"
#include "records/sqlite_db.h"
#include "records/store.h"
#include "sample_attempt.h"

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const std::string mode = argv[1];
  const std::string target = argv[2];
  try {
    if (mode == "keep" && argc == 4) {
      AttemptKeeper recorder(target, Spool(Spool::default_path()), [](const std::string& warning) {
        std::fprintf(stderr, "warning: %s\n", warning.c_str());
      });
      std::printf("sent %d\n", recorder.send_spooled());
      for (int i = 0; i < std::atoi(argv[3]); ++i) {
        const auto line = recorder.keep(sample_attempt("driver", 30, 20));
        std::printf("%s\n", line ? line->c_str() : "kept");
      }
      return 0;
    }
    if (mode == "export") {
      std::printf("%zu\n", open_store(target, StoreAccess::kRead)->attempts().size());
      return 0;
    }
    if (mode == "hold") {
      SqliteDb db(target, SQLITE_OPEN_READWRITE);
      // A cache too small for the transaction: its pages spill into the
      // file before the commit, as a large or interrupted commit leaves them.
      db.run("PRAGMA cache_size = 1");
      db.run("BEGIN IMMEDIATE");
      for (int i = 0; i < 200; ++i) {
        db.run(
            "INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,"
            " bank_sha256, score, questions, percent) VALUES (?, ?, 'a', 'b', 'confirm', 'c', 0,"
            " 30, '0.0%')",
            {"held-" + std::to_string(i), std::string(2000, 'x')});
      }
      std::printf("holding\n");
      std::fflush(stdout);
      for (;;) pause();
    }
    if (mode == "save-forever") {
      const auto store = open_store(target, StoreAccess::kWrite);
      store->create_schema();
      for (;;) {
        store->save(sample_attempt("driver", 30, 20));
        std::puts("kept");  // the test kills at a moment counted from the first
        std::fflush(stdout);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "record_driver: %s\n", e.what());
    return 1;
  }
  return 2;
}
