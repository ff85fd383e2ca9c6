// The same store cases against both kinds of store, each a real one: a
// SQLite file, and a database on the suite's PostgreSQL server.
#include "records/store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "attempt/attempt_json.h"
#include "attempt/percent.h"
#include "attempt/time_text.h"
#include "command_output.h"
#include "records/attempt_keeper.h"
#include "records/csv_export.h"
#include "records/postgres_store.h"
#include "records/spool.h"
#include "records/sqlite_db.h"
#include "store_fixture.h"

class Store : public ::testing::TestWithParam<FreshStore::Kind> {
 protected:
  void SetUp() override {
    if (!FreshStore::can_make(GetParam())) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(GetParam());
  }

  std::unique_ptr<AttemptStore> ready_store() {
    auto store = open_store(fresh->target(), StoreAccess::kWrite);
    store->create_schema();
    return store;
  }

  std::optional<FreshStore> fresh;
};

INSTANTIATE_FOR_BOTH_STORES(Store);

TEST_P(Store, KeepsAnAttemptWholeWithItsAnswers) {
  const auto store = ready_store();
  const Attempt a = sample_attempt("Ada Lovelace");
  store->save(a);

  const auto kept = store->attempts();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].attempt_id, a.id);
  EXPECT_EQ(kept[0].candidate, "Ada Lovelace");
  EXPECT_EQ(kept[0].started_at, iso_utc_seconds(a.started_at));
  EXPECT_EQ(kept[0].finished_at, iso_utc_seconds(a.finished_at));
  EXPECT_EQ(kept[0].ended_by, "confirm");
  EXPECT_EQ(kept[0].score, 1);
  EXPECT_EQ(kept[0].questions, 3);
  EXPECT_EQ(kept[0].percent, "33.33%");
  EXPECT_EQ(store->answers(a.id), a.answers);
  EXPECT_FALSE(store->answers(a.id).back().chosen.has_value()) << "unanswered is kept as none";
  EXPECT_EQ(kept[0].pass_mark, "");
  EXPECT_EQ(kept[0].passed, "");
}

// A shuffled attempt with a pass mark: its seed, pass mark and outcome, and
// for each answer where it was shown and its options as shown, so it can be
// reviewed as the candidate saw it.
TEST_P(Store, KeepsTheOrderShownAndThePassMark) {
  const auto store = ready_store();
  Attempt a = sample_attempt("Ada Lovelace", 3, 2);
  a.seed = "18446744073709551615";
  a.pass_mark = "66.67";
  a.passed = true;
  a.answers[0].position = 2;
  a.answers[0].shown_position = 0;
  a.answers[2].position = 0;
  a.answers[2].shown_position = 2;
  a.answers[1].options_shown = {"Right", "Wrong", "Ünïcode, \"quoted\""};
  store->save(a);
  Attempt failed = sample_attempt("Charles Babbage");
  failed.pass_mark = "80";
  failed.passed = false;
  store->save(failed);

  const auto kept = store->attempts();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].pass_mark, "66.67");
  EXPECT_EQ(kept[0].passed, "true");
  EXPECT_EQ(kept[1].pass_mark, "80");
  EXPECT_EQ(kept[1].passed, "false");
  EXPECT_EQ(store->answers(a.id), a.answers) << "in the order shown";
  const std::string seed_column = "SELECT seed FROM attempts WHERE attempt_id = '" + a.id + "'";
  if (GetParam() == FreshStore::Kind::kPostgres) {
    EXPECT_EQ(fresh->in_store(seed_column), "18446744073709551615");
  } else {
    SqliteDb db(fresh->target(), SQLITE_OPEN_READONLY);
    EXPECT_EQ(text_of(db.run(seed_column).at(0).at(0)), "18446744073709551615");
  }
}

TEST_P(Store, ARetryNeverCountsTwice) {
  const auto store = ready_store();
  Attempt a = sample_attempt("Grace Hopper");
  store->save(a);
  a.candidate = "Someone Else";  // whatever a retry carries, the first one stands
  store->save(a);
  open_store(fresh->target(), StoreAccess::kWrite)->save(a);
  const auto kept = store->attempts();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].candidate, "Grace Hopper");
  EXPECT_EQ(store->answers(a.id).size(), 3u);
}

TEST_P(Store, TextIsKeptExactlyAsTyped) {
  const auto store = ready_store();
  const std::string names[] = {
      "Robert'); DROP TABLE attempts;--",
      "Seán O\u2019Brien",
      "\u0645\u062d\u0645\u062f \u05d3\u05d5\u05d3",
      "\u5f20\u4f1f",
      "a, b \"c\"\r\nd",
      "$1 %s \\x00 ?",
  };
  for (const auto& name : names) store->save(sample_attempt(name));
  const auto kept = store->attempts();
  ASSERT_EQ(kept.size(), std::size(names));
  std::multiset<std::string> expected(std::begin(names), std::end(names));
  std::multiset<std::string> found;
  for (const auto& k : kept) found.insert(k.candidate);
  EXPECT_EQ(found, expected);
  store->save(sample_attempt("after"));
  EXPECT_EQ(store->attempts().size(), std::size(names) + 1) << "the tables are all still there";
}

TEST_P(Store, AttemptsComeInFinishingOrder) {
  const auto store = ready_store();
  const auto now = std::chrono::system_clock::now();
  std::vector<Attempt> attempts;
  for (const int minutes_ago : {1, 30, 10}) {
    Attempt a = sample_attempt("finished " + std::to_string(minutes_ago) + " minutes ago");
    a.finished_at = now - std::chrono::minutes(minutes_ago);
    store->save(a);
  }
  const auto kept = store->attempts();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0].candidate, "finished 30 minutes ago");
  EXPECT_EQ(kept[1].candidate, "finished 10 minutes ago");
  EXPECT_EQ(kept[2].candidate, "finished 1 minutes ago");
}

TEST_P(Store, MakingTheTablesTwiceChangesNothing) {
  auto store = ready_store();
  store->save(sample_attempt("kept"));
  store->create_schema();
  open_store(fresh->target(), StoreAccess::kWrite)->create_schema();
  EXPECT_EQ(store->attempts().size(), 1u);
}

TEST_P(Store, ANewerSchemaIsRefusedAndNeverWrittenTo) {
  ready_store()->save(sample_attempt("before"));
  if (GetParam() == FreshStore::Kind::kSqlite) {
    SqliteDb(fresh->target(), SQLITE_OPEN_READWRITE)
        .run("PRAGMA user_version = " + std::to_string(kSchemaVersion + 1));
  } else {
    fresh->in_store("UPDATE quiz_schema SET version = " + std::to_string(kServerSchemaVersion + 1));
  }
  try {
    AttemptKeeper recorder(fresh->target(), Spool(fresh->folder().string() + "/spool.sqlite"),
                           [](const std::string&) {});
    FAIL() << "a newer store was taken";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.failure(), StoreFailure::kUnusable);
    EXPECT_NE(std::string(e.what()).find("newer"), std::string::npos) << e.what();
  }
  EXPECT_THROW(open_store(fresh->target(), StoreAccess::kRead)->check_schema(), StoreError);
  if (GetParam() == FreshStore::Kind::kSqlite) {
    SqliteDb db(fresh->target(), SQLITE_OPEN_READWRITE);
    EXPECT_EQ(integer_of(db.run("SELECT count(*) FROM attempts").at(0).at(0)), 1);
    EXPECT_EQ(db.user_version(), kSchemaVersion + 1);
  } else {
    EXPECT_EQ(fresh->in_store("SELECT count(*) FROM attempts"), "1");
  }
}

// The store cannot take the attempt when the exam ends: it waits in the
// spool, and the next start sends it, once.
TEST_P(Store, AnAttemptTheStoreCannotTakeIsSpooledAndSentOnceLater) {
  ready_store();
  const std::string spool_path = ::testing::TempDir() + "/spool-" + random_uuid() + ".sqlite";
  // A real refused connection: nothing listens on port 1.
  const auto unreachable = [](const std::string&) {
    return open_store("host=127.0.0.1 port=1 dbname=none connect_timeout=2", StoreAccess::kWrite);
  };
  std::vector<std::string> warnings;
  AttemptKeeper down(
      fresh->target(), Spool(spool_path), [&](const std::string& w) { warnings.push_back(w); },
      unreachable);
  EXPECT_EQ(warnings.size(), 1u) << "an unreachable store is a warning, not an end";
  const Attempt first = sample_attempt("first");
  const Attempt second = sample_attempt("second");
  EXPECT_EQ(down.keep(first), std::string(AttemptKeeper::kSpooledLine));
  EXPECT_EQ(down.keep(second), std::string(AttemptKeeper::kSpooledLine));
  struct stat info {};
  ASSERT_EQ(stat(spool_path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // Each spool write is on the disk when it returns: read back from the
  // connection the spool uses (2 is FULL).
  EXPECT_EQ(integer_of(open_spool(spool_path)->run("PRAGMA synchronous").at(0).at(0)), 2);

  AttemptKeeper up(fresh->target(), Spool(spool_path), [](const std::string&) {});
  EXPECT_EQ(up.send_spooled(), 2);
  EXPECT_EQ(up.send_spooled(), 0);
  const auto kept = open_store(fresh->target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].attempt_id, first.id);
  EXPECT_EQ(kept[1].attempt_id, second.id);
  EXPECT_EQ(up.keep(sample_attempt("third")), std::nullopt);
  EXPECT_EQ(open_store(fresh->target(), StoreAccess::kRead)->attempts().size(), 3u);
  std::filesystem::remove(spool_path);
}

// The store fails in the middle of sending the spool: the attempt it did
// not take stays in the spool (the server going away: for a later start) or
// is set aside there (refused by the file), and is never dropped.
TEST_P(Store, AnAttemptTheStoreFailsMidSendStaysInTheSpool) {
  ready_store();
  const std::string spool_path = ::testing::TempDir() + "/spool-" + random_uuid() + ".sqlite";
  const auto unreachable = [](const std::string&) {
    return open_store("host=127.0.0.1 port=1 dbname=none connect_timeout=2", StoreAccess::kWrite);
  };
  AttemptKeeper down(
      fresh->target(), Spool(spool_path), [](const std::string&) {}, unreachable);
  const Attempt first = sample_attempt("first");
  const Attempt second = sample_attempt("second");
  ASSERT_EQ(down.keep(first), std::string(AttemptKeeper::kSpooledLine));
  ASSERT_EQ(down.keep(second), std::string(AttemptKeeper::kSpooledLine));

  // A real failure of the store, on the second attempt only.
  bool waits = false;
  if (GetParam() == FreshStore::Kind::kPostgres) {
    fresh->in_store(
        "CREATE FUNCTION going_away() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN"
        " IF NEW.candidate = 'second' THEN RAISE EXCEPTION 'the server is going away'"
        " USING ERRCODE = '57P01'; END IF; RETURN NEW; END $$");
    fresh->in_store(
        "CREATE TRIGGER going_away BEFORE INSERT ON attempts FOR EACH ROW EXECUTE "
        "FUNCTION going_away()");
    waits = true;
  } else {
    SqliteDb(fresh->target(), SQLITE_OPEN_READWRITE)
        .run(
            "CREATE TRIGGER refuse_second BEFORE INSERT ON attempts WHEN NEW.candidate = "
            "'second' BEGIN SELECT RAISE(ABORT, 'refused'); END");
  }
  AttemptKeeper up(fresh->target(), Spool(spool_path), [](const std::string&) {});
  EXPECT_EQ(up.send_spooled(), 1);
  const auto kept = open_store(fresh->target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].attempt_id, first.id);
  SqliteDb spool(spool_path, SQLITE_OPEN_READWRITE);
  const auto count = [&](const char* table) {
    return integer_of(spool.run(std::string("SELECT count(*) FROM ") + table).at(0).at(0));
  };
  EXPECT_EQ(count("pending"), waits ? 1 : 0);
  EXPECT_EQ(count("set_aside"), waits ? 0 : 1);
  const auto left = Spool(spool_path).pending(spool_keys(fresh->target()));
  if (waits) {
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].attempt_id, second.id);
  }
  std::filesystem::remove(spool_path);
}

// The journal of a sitting under way sits beside the spool, under the
// store's key: the last one written is the one found, for this store only,
// and keeping its attempt (in the store or, failing that, the spool) ends it.
TEST_P(Store, TheSittingsJournalIsFoundForItsStoreAndEndsWhenTheAttemptIsKept) {
  ready_store();
  const std::string spool_path =
      ::testing::TempDir() + "/spool-journal-" + random_uuid() + ".sqlite";
  AttemptKeeper desk(fresh->target(), Spool(spool_path), [](const std::string&) {});
  EXPECT_EQ(desk.unfinished_sitting(), std::nullopt) << "no spool file yet";
  const Attempt kept = sample_attempt("kept");
  desk.begin_sitting(kept.id, "skeleton 1", "progress 1");
  desk.write_progress(kept.id, "progress 2");
  const auto found = desk.unfinished_sitting();
  ASSERT_TRUE(found);
  EXPECT_EQ(found->attempt_id, kept.id);
  EXPECT_EQ(found->skeleton, "skeleton 1");
  EXPECT_EQ(found->progress, "progress 2");

  FreshStore other(FreshStore::Kind::kSqlite);
  AttemptKeeper elsewhere(other.target(), Spool(spool_path), [](const std::string&) {});
  EXPECT_EQ(elsewhere.unfinished_sitting(), std::nullopt) << "another store's sitting";

  EXPECT_EQ(desk.keep(kept), std::nullopt);
  EXPECT_EQ(desk.unfinished_sitting(), std::nullopt);
  // Stopped between keeping the attempt and removing its journal: that
  // sitting is over, and its journal goes instead of being offered.
  desk.begin_sitting(kept.id, "skeleton 1", "progress 3");
  EXPECT_EQ(desk.unfinished_sitting(), std::nullopt);
  EXPECT_THROW(desk.write_progress(kept.id, "progress 3"), StoreError) << "written after the end";

  const Attempt spooled = sample_attempt("spooled");
  const auto unreachable = [](const std::string&) {
    return open_store("host=127.0.0.1 port=1 dbname=none connect_timeout=2", StoreAccess::kWrite);
  };
  AttemptKeeper down(
      fresh->target(), Spool(spool_path), [](const std::string&) {}, unreachable);
  down.begin_sitting(spooled.id, "skeleton", "progress");
  EXPECT_EQ(down.keep(spooled), std::string(AttemptKeeper::kSpooledLine));
  EXPECT_EQ(down.unfinished_sitting(), std::nullopt);
  down.begin_sitting(spooled.id, "skeleton", "progress");
  EXPECT_EQ(down.unfinished_sitting(), std::nullopt) << "its attempt waits in the spool";
  const Attempt unkept = sample_attempt("unkept");
  down.begin_sitting(unkept.id, "skeleton", "progress");
  const auto offered = down.unfinished_sitting();
  ASSERT_TRUE(offered) << "a store out of reach cannot say it is kept";
  EXPECT_EQ(offered->attempt_id, unkept.id);
  std::filesystem::remove(spool_path);
}

namespace {

// Every statement that changes the journal, seen as it starts on its own
// connection: how many there were, and how many ran on a connection whose
// synchronous setting (read back from that connection) was not FULL.
struct JournalWrites {
  std::string file_suffix;
  int seen = 0, not_full = 0;
};
JournalWrites* watched = nullptr;

int on_statement(unsigned, void*, void* statement, void*) {
  auto* stmt = static_cast<sqlite3_stmt*>(statement);
  const std::string_view sql = sqlite3_sql(stmt) != nullptr ? sqlite3_sql(stmt) : "";
  sqlite3* db = sqlite3_db_handle(stmt);
  const char* file = sqlite3_db_filename(db, "main");
  if (watched == nullptr || file == nullptr ||
      !std::string_view(file).ends_with(watched->file_suffix))
    return 0;
  if (!sql.starts_with("INSERT") && !sql.starts_with("UPDATE") && !sql.starts_with("DELETE"))
    return 0;
  sqlite3_stmt* query = nullptr;
  int level = -1;
  if (sqlite3_prepare_v2(db, "PRAGMA synchronous", -1, &query, nullptr) == SQLITE_OK &&
      sqlite3_step(query) == SQLITE_ROW) {
    level = sqlite3_column_int(query, 0);
  }
  sqlite3_finalize(query);
  ++watched->seen;
  if (level != 2) ++watched->not_full;  // 2 is FULL
  return 0;
}

int watch_connection(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_trace_v2(db, SQLITE_TRACE_STMT, on_statement, nullptr);
  return SQLITE_OK;
}

}  // namespace

// Every connection that writes the journal or the spool, each opened anew,
// runs with synchronous FULL: a write is on the disk when it returns.
TEST(SpoolFile, EveryConnectionThatWritesItIsSynchronousFull) {
  FreshStore store(FreshStore::Kind::kSqlite);
  const std::string suffix = "-durable-" + random_uuid() + ".sqlite";
  JournalWrites writes{suffix};
  watched = &writes;
  sqlite3_auto_extension(reinterpret_cast<void (*)()>(watch_connection));
  {
    AttemptKeeper desk(store.target(), Spool(::testing::TempDir() + "/spool" + suffix),
                       [](const std::string&) {});
    const Attempt attempt = sample_attempt("durable");
    desk.begin_sitting(attempt.id, "skeleton", "progress 1");
    desk.write_progress(attempt.id, "progress 2");
    desk.end_sitting(attempt.id);
    const auto unreachable = [](const std::string&) {
      return open_store("host=127.0.0.1 port=1 dbname=none connect_timeout=2", StoreAccess::kWrite);
    };
    AttemptKeeper down(
        store.target(), Spool(::testing::TempDir() + "/spool" + suffix), [](const std::string&) {},
        unreachable);
    EXPECT_EQ(down.keep(attempt), std::string(AttemptKeeper::kSpooledLine));
    EXPECT_EQ(desk.send_spooled(), 1);
  }
  sqlite3_cancel_auto_extension(reinterpret_cast<void (*)()>(watch_connection));
  watched = nullptr;
  EXPECT_GE(writes.seen, 5) << "begin, progress, end, spooled, sent";
  EXPECT_EQ(writes.not_full, 0);
  std::filesystem::remove(::testing::TempDir() + "/spool" + suffix);
}

// A spooled row that cannot be read, or that the store refuses for good, is
// set aside and named; the rows behind it are sent. Naming the same store
// another way finds its rows.
TEST_P(Store, APoisonedSpoolRowNeverBlocksTheRowsBehindIt) {
  ready_store();
  const std::string spool_path =
      ::testing::TempDir() + "/spool-poisoned-" + random_uuid() + ".sqlite";
  std::vector<std::string> warnings;
  const auto warn = [&](const std::string& w) { warnings.push_back(w); };
  AttemptKeeper down("host=127.0.0.1 port=1 dbname=down", Spool(spool_path), warn);

  const std::string key = spool_keys(fresh->target()).current;
  const Attempt first = sample_attempt("first");
  Attempt refused = sample_attempt("refused");
  refused.ended_by = "exploded";  // the store's CHECK refuses it
  const Attempt last = sample_attempt("last");
  Spool spool(spool_path);
  spool.add(key, first);
  {
    SqliteDb db(spool_path, SQLITE_OPEN_READWRITE);
    db.run("INSERT INTO pending (target, attempt_id, attempt) VALUES (?, 'garbled', '{\"id\":')",
           {key});
  }
  spool.add(key, refused);
  spool.add(key, last);

  // The same store named another way: a SQLite file through a symbolic link,
  // a server with a setting added.
  std::string other_name = fresh->target() + " connect_timeout=3";
  if (GetParam() == FreshStore::Kind::kSqlite) {
    other_name = fresh->folder().string() + "/link.sqlite";
    std::filesystem::create_symlink(fresh->target(), other_name);
  }
  AttemptKeeper up(other_name, Spool(spool_path), warn);
  EXPECT_EQ(up.send_spooled(), 2);
  const auto kept = open_store(fresh->target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].attempt_id, first.id);
  EXPECT_EQ(kept[1].attempt_id, last.id);

  ASSERT_EQ(warnings.size(), 3u) << "one for the server down, one per row set aside";
  EXPECT_NE(warnings[1].find("(garbled)"), std::string::npos) << warnings[1];
  EXPECT_NE(warnings[2].find("(" + refused.id + ")"), std::string::npos) << warnings[2];
  EXPECT_NE(warnings[2].find("set aside in " + spool_path), std::string::npos) << warnings[2];
  SqliteDb db(spool_path, SQLITE_OPEN_READWRITE);
  EXPECT_EQ(db.run("SELECT count(*) FROM pending").at(0).at(0), SqliteDb::Value(0LL));
  EXPECT_EQ(
      text_of(db.run("SELECT group_concat(attempt_id) FROM set_aside ORDER BY seq").at(0).at(0)),
      "garbled," + refused.id);
  EXPECT_EQ(up.send_spooled(), 0);
  std::filesystem::remove(spool_path);
}

// An attempt whose figures disagree with its answers (forged in a spool
// the candidate's account can write) is refused by either store for good,
// and the spool sets it aside with a warning; nothing of it is kept.
TEST_P(Store, AnAttemptWhoseFiguresDisagreeWithItsAnswersIsRefused) {
  const auto store = ready_store();
  struct Forgery {
    const char* what;
    void (*forge)(Attempt&);
  };
  const Forgery forgeries[] = {
      {"every answer wrong, score full", [](Attempt& a) { a.score = a.questions; }},
      {"a wrong answer marked right",
       [](Attempt& a) {
         a.answers[1].is_correct = true;
         a.score = 2;
         a.percent = "66.67%";
       }},
      {"the key made the choice",
       [](Attempt& a) {
         a.answers[1].correct = "Wrong";
         a.answers[1].is_correct = true;
         a.score = 2;
       }},
      {"a percentage of its own", [](Attempt& a) { a.percent = "100.0%"; }},
      {"passed below the pass mark",
       [](Attempt& a) {
         a.pass_mark = "50";
         a.passed = true;
       }},
      {"a pass with no pass mark", [](Attempt& a) { a.passed = true; }},
      {"fewer answers than questions", [](Attempt& a) { a.answers.pop_back(); }},
      {"no questions",
       [](Attempt& a) {
         a.answers.clear();
         a.questions = 0;
         a.score = 0;
         a.percent = "0.0%";
       }},
      {"a negative score",
       [](Attempt& a) {
         a.score = -4000000;
         a.percent = "-133333333.33%";
       }},
      // What names the exam, as no exam file could give it.
      {"an exam with no id", [](Attempt& a) { a.exam = "Fire Safety"; }},
      {"an exam id that is no SHA-256",
       [](Attempt& a) {
         a.exam = "Fire Safety";
         a.exam_id = "'; DROP TABLE attempts; --";
       }},
      {"an exam name of two lines",
       [](Attempt& a) {
         a.exam = "Fire\nSafety";
         a.exam_id = std::string(64, 'e');
       }},
      {"a bank file in another folder", [](Attempt& a) { a.bank_file = "../../etc/passwd"; }},
      {"no attempts allowed", [](Attempt& a) { a.attempts_allowed = 0; }},
  };
  const std::string spool_path =
      ::testing::TempDir() + "/spool-forged-" + random_uuid() + ".sqlite";
  const std::string key = spool_keys(fresh->target()).current;
  Spool spool(spool_path);
  for (const auto& f : forgeries) {
    SCOPED_TRACE(f.what);
    Attempt a = sample_attempt("Forger");  // 3 questions, 1 right
    f.forge(a);
    try {
      store->save(a);
      ADD_FAILURE() << "kept";
    } catch (const StoreError& e) {
      EXPECT_EQ(e.failure(), StoreFailure::kRejected) << e.what();
    }
    spool.add(key, a);
  }
  std::vector<std::string> warnings;
  AttemptKeeper recorder(fresh->target(), Spool(spool_path),
                         [&](const std::string& w) { warnings.push_back(w); });
  EXPECT_EQ(recorder.send_spooled(), 0);
  EXPECT_EQ(warnings.size(), std::size(forgeries));
  EXPECT_TRUE(store->attempts().empty());
  SqliteDb db(spool_path, SQLITE_OPEN_READWRITE);
  EXPECT_EQ(db.run("SELECT count(*) FROM set_aside").at(0).at(0),
            SqliteDb::Value(static_cast<long long>(std::size(forgeries))));
  std::filesystem::remove(spool_path);
}

// Text that is not UTF-8 can never cost the attempt on its way to the store
// or the spool: it is kept with U+FFFD in its place.
TEST_P(Store, AnAttemptWithTextThatIsNoUtf8IsStillKept) {
  Attempt odd = sample_attempt("Bad\xffName");
  odd.answers[0].prompt = "Lone \xED\xA0\x80 surrogate";
  const Attempt read_back = attempt_from_json(attempt_to_json(odd));
  EXPECT_EQ(read_back.candidate, "Bad\uFFFDName");
  EXPECT_TRUE(read_back.answers[0].prompt.starts_with("Lone \uFFFD"))
      << read_back.answers[0].prompt;

  ready_store();
  const std::string spool_path = fresh->folder().string() + "/spool-odd.sqlite";
  AttemptKeeper recorder(fresh->target(), Spool(spool_path), [](const std::string&) {});
  EXPECT_EQ(recorder.keep(read_back), std::nullopt);
  const auto kept = open_store(fresh->target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].candidate, "Bad\uFFFDName");
}

// Whatever encoding a PostgreSQL target asks for, texts reach the server as
// the UTF-8 they are.
TEST(PostgresEncoding, ATargetAskingForLatin1StillKeepsUtf8) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  const std::string target = fresh.target() + " client_encoding=LATIN1";
  open_store(target, StoreAccess::kWrite)->create_schema();
  const Attempt attempt = sample_attempt("Zoë Ørsted 李");
  open_store(target, StoreAccess::kWrite)->save(attempt);
  EXPECT_EQ(fresh.in_store("SELECT candidate FROM attempts"), "Zoë Ørsted 李");
  EXPECT_EQ(open_store(target, StoreAccess::kRead)->attempts().at(0).candidate, "Zoë Ørsted 李");
}

// Every answer, one row each, attempts in finishing order and answers by
// position: the chosen option (empty when none was chosen), the right one,
// and the place shown, as the store holds them, read and written as a stream
// in chunks that together are the whole text.
TEST_P(Store, EveryAnswerIsExportedOneRowEach) {
  auto store = ready_store();
  Attempt first = sample_attempt("=Ada", 3, 1);  // a name a spreadsheet would run
  first.finished_at -= std::chrono::minutes(1);
  first.answers[2].shown_position = 0;
  first.answers[0].shown_position = 2;
  first.answers[1].prompt = "Which, \"this\"?";
  Attempt second = sample_attempt("Grace", 2, 2);
  second.exam = "Fire Safety, 2027";
  second.exam_id = std::string(64, 'b');
  store->save(second);
  store->save(first);
  std::string csv;
  int chunks = 0;
  write_answers_csv(*open_store(fresh->target(), StoreAccess::kRead), [&](std::string_view chunk) {
    csv += chunk;
    ++chunks;
  });
  const std::string sha(64, 'a');
  EXPECT_EQ(csv,
            "attempt_id,candidate,bank_sha256,position,shown_position,prompt,chosen,correct,"
            "is_correct,exam,exam_id\r\n" +
                first.id + ",'=Ada," + sha + ",0,2, Question 1?,Right,Right,true,,\r\n" + first.id +
                ",'=Ada," + sha + ",1,1,\"Which, \"\"this\"\"?\",Wrong,Right,false,,\r\n" +
                first.id + ",'=Ada," + sha + ",2,0, Question 3?,,Right,false,,\r\n" + second.id +
                ",Grace," + sha + ",0,0, Question 1?,Right,Right,true,\"Fire Safety, 2027\"," +
                std::string(64, 'b') + "\r\n" + second.id + ",Grace," + sha +
                ",1,1, Question 2?,Right,Right,true,\"Fire Safety, 2027\"," + std::string(64, 'b') +
                "\r\n");
  EXPECT_GE(chunks, 2) << "the header, then the rows";
}

TEST(CsvExport, FollowsRfc4180) {
  const std::string sha(64, 'a');
  const std::vector<AttemptSummary> rows = {
      {"id-1", "Plain Name", "2026-12-15T09:00:00Z", "2026-12-15T09:30:05Z", "confirm", 1, 30,
       "3.33%", sha, "", "", "", "", "false"},
      {"id-2", "Doe, \"JD\"\r\nJr", "2026-12-15T10:00:00Z", "2026-12-15T10:01:00Z", "time", 30, 30,
       "100.0%", sha, "80", "true", "Fire \"Safety\", 2027", sha, "true"},
      {"id-3", "Ada\nLovelace", "2026-12-15T11:00:00Z", "2026-12-15T11:01:00Z", "time", 0, 30,
       "0.0%", sha, "66.67", "false", "", "", "false"},
  };
  const std::string header =
      "attempt_id,candidate,started_at,finished_at,ended_by,score,questions,percent,bank_sha256,"
      "pass_mark,passed,exam,exam_id,over_attempts\r\n";
  EXPECT_EQ(attempts_csv(rows),
            header +
                "id-1,Plain Name,2026-12-15T09:00:00Z,2026-12-15T09:30:05Z,confirm,1,30,3.33%," +
                sha +
                ",,,,,false\r\n"
                "id-2,\"Doe, \"\"JD\"\"\r\nJr\",2026-12-15T10:00:00Z,2026-12-15T10:01:00Z,time,30,"
                "30,100.0%," +
                sha + ",80,true,\"Fire \"\"Safety\"\", 2027\"," + sha +
                ",true\r\n"
                "id-3,\"Ada\nLovelace\",2026-12-15T11:00:00Z,2026-12-15T11:01:00Z,time,0,30,0.0%," +
                sha + ",66.67,false,,,false\r\n");
  EXPECT_EQ(attempts_csv({}), header);
}

// A cell a spreadsheet would run as a formula is written as text.
TEST(CsvExport, FormulaLikeCellsBecomeText) {
  const struct {
    std::string name, cell;
  } cases[] = {
      {"=HYPERLINK(\"http://x\",\"y\")", "\"'=HYPERLINK(\"\"http://x\"\",\"\"y\"\")\""},
      {"+1", "'+1"},
      {"-2+3", "'-2+3"},
      {"@SUM(A1)", "'@SUM(A1)"},
      {"\tTab", "'\tTab"},
      {"\rReturn", "\"'\rReturn\""},
      {"Ann-Marie = 1", "Ann-Marie = 1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string csv =
        attempts_csv({{"id", c.name, "2026-12-15T09:00:00Z", "2026-12-15T09:00:01Z", "confirm", 0,
                       1, "0.0%", "b", "", "", "", "", "false"}});
    EXPECT_NE(csv.find("\nid," + c.cell + ",2026"), std::string::npos) << csv;
  }
}

TEST(TimeText, RoundTripsToTheMicrosecond) {
  const auto time = std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} +
                    std::chrono::hours(9) + std::chrono::microseconds(1'234'567);
  const std::string text = iso_utc_micros(time);
  EXPECT_EQ(text, "2026-12-15T09:00:01.234567Z");
  EXPECT_EQ(iso_utc_seconds(time), "2026-12-15T09:00:01Z");
  EXPECT_EQ(parse_iso_utc(text), time);
  EXPECT_EQ(parse_iso_utc("2026-12-15T09:00:01Z"), std::nullopt);
  EXPECT_EQ(parse_iso_utc("2026-12-15T09:00:01.234567Z trailing"), std::nullopt);
}

// A store made by release 1.0 (schema 1, kept as a dump): a SQLite file
// is upgraded in place on first use, keeping what it holds.
TEST(StoreUpgrade, ASqliteStoreOfRelease1IsUpgradedInPlace) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  // The store is made from its dump, kept as text beside the tests.
  ASSERT_EQ(command_output("sqlite3 '" + fresh.target() +
                           "' < " QUIZ_FIXTURES "/store-1.0.sql && echo made"),
            "made\n");
  std::vector<std::string> before;
  {
    SqliteDb db(fresh.target(), SQLITE_OPEN_READONLY);
    EXPECT_EQ(db.user_version(), 1);
    for (const auto& row : db.run("SELECT attempt_id FROM attempts ORDER BY finished_at, rowid")) {
      before.push_back(text_of(row[0]));
    }
  }
  ASSERT_EQ(before.size(), 2u);
  // The export's first use upgrades it.
  const auto exported = open_store(fresh.target(), StoreAccess::kRead);
  exported->check_schema();
  EXPECT_EQ(exported->attempts().size(), 2u);
  EXPECT_EQ(SqliteDb(fresh.target(), SQLITE_OPEN_READONLY).user_version(), kSchemaVersion);
  AttemptKeeper recorder(fresh.target(), Spool(fresh.folder().string() + "/spool.sqlite"),
                         [](const std::string&) {});
  Attempt passed = sample_attempt("after the upgrade");
  passed.pass_mark = "50";
  passed.passed = false;
  EXPECT_EQ(recorder.keep(passed), std::nullopt);
  Attempt abandoned = sample_attempt("left unfinished");
  abandoned.ended_by = "abandoned";
  EXPECT_EQ(recorder.keep(abandoned), std::nullopt);
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  const auto after = store->attempts();
  ASSERT_EQ(after.size(), 4u);
  EXPECT_EQ(after[0].attempt_id, before[0]);
  EXPECT_EQ(after[0].pass_mark, "");
  EXPECT_EQ(after[2].passed, "false");
  EXPECT_EQ(after[3].ended_by, "abandoned");
  {
    // The answers still name their attempts, and the table keeps its index.
    SqliteDb db(fresh.target(), SQLITE_OPEN_READONLY);
    EXPECT_TRUE(db.run("PRAGMA foreign_key_check").empty());
    EXPECT_EQ(integer_of(db.run("SELECT count(*) FROM sqlite_master WHERE name = "
                                "'attempts_by_finish'")
                             .at(0)
                             .at(0)),
              1);
  }
  const auto old_answers = store->answers(before[0]);
  ASSERT_EQ(old_answers.size(), 30u);
  for (const auto& answer : old_answers) {
    EXPECT_EQ(answer.shown_position, answer.position) << "shown in the bank's order then";
  }
}

// Stores of the later schemas, as their releases made them (kept as dumps):
// a SQLite file is upgraded in place on first use, keeping every attempt as
// it was (seed, pass mark, outcome, an abandoned one, the order shown), and
// then takes an abandoned attempt of a named exam and refuses one whose
// figures disagree.
TEST(StoreUpgrade, SqliteStoresOfSchemas2To4AreUpgradedInPlace) {
  for (const int version : {2, 3, 4}) {
    SCOPED_TRACE("schema " + std::to_string(version));
    FreshStore fresh(FreshStore::Kind::kSqlite);
    ASSERT_EQ(command_output("sqlite3 '" + fresh.target() + "' < " QUIZ_FIXTURES "/store-" +
                             std::to_string(version) + ".sql && echo made"),
              "made\n");
    AttemptKeeper recorder(fresh.target(), Spool(fresh.folder().string() + "/spool.sqlite"),
                           [](const std::string&) {});
    EXPECT_EQ(SqliteDb(fresh.target(), SQLITE_OPEN_READONLY).user_version(), kSchemaVersion);
    Attempt abandoned = sample_attempt("left unfinished");
    abandoned.ended_by = "abandoned";
    abandoned.exam = "Fire Safety 2027";
    abandoned.exam_id = std::string(64, 'e');
    EXPECT_EQ(recorder.keep(abandoned), std::nullopt);

    const auto store = open_store(fresh.target(), StoreAccess::kRead);
    const auto attempts = store->attempts();
    ASSERT_EQ(attempts.size(), version >= 3 ? 3u : 2u);
    EXPECT_EQ(attempts[0].exam, "") << "an attempt of before names no exam";
    EXPECT_EQ(attempts[0].over_attempts, "false");
    EXPECT_EQ(attempts.back().exam, "Fire Safety 2027");
    EXPECT_EQ(attempts.back().exam_id, std::string(64, 'e'));
    const std::string drawn = "22222222-0000-4000-8000-00000000000" + std::to_string(version);
    EXPECT_EQ(attempts[0].attempt_id, drawn);
    EXPECT_EQ(attempts[0].pass_mark, "62.5");
    EXPECT_EQ(attempts[0].passed, "false");
    EXPECT_EQ(attempts[0].percent, "33.3%");
    if (version >= 3) {
      EXPECT_EQ(attempts[1].ended_by, "abandoned");
    }
    EXPECT_EQ(attempts.back().ended_by, "abandoned");
    // The order shown is kept, not reset to the bank's.
    std::map<int, std::pair<int, std::optional<std::string>>> shown_and_chosen;
    for (const auto& a : store->answers(drawn)) {
      shown_and_chosen[a.position] = {a.shown_position, a.chosen};
      EXPECT_EQ(a.options_shown, (std::vector<std::string>{"wrong", "right"}));
    }
    EXPECT_EQ(shown_and_chosen, (std::map<int, std::pair<int, std::optional<std::string>>>{
                                    {0, {2, "right"}}, {1, {0, "wrong"}}, {2, {1, std::nullopt}}}));

    SqliteDb db(fresh.target(), SQLITE_OPEN_READWRITE);
    EXPECT_EQ(
        text_of(db.run("SELECT seed FROM attempts WHERE attempt_id = ?", {drawn}).at(0).at(0)),
        "7");
    EXPECT_TRUE(db.run("PRAGMA foreign_key_check").empty());
    EXPECT_THROW(db.run("INSERT INTO attempts (attempt_id, candidate, started_at, finished_at,"
                        " ended_by, bank_sha256, score, questions, percent) VALUES ('forged',"
                        " 'Mallory', 'x', 'y', 'confirm', 'sha', 4, 3, '133.3%')"),
                 StoreError)
        << "the upgraded file refuses a score above its questions";
  }
}

// A server's tables as release 1.0 made them (schema 1).
constexpr const char* kRelease1Tables = R"(CREATE TABLE quiz_schema (version integer NOT NULL);
    CREATE TABLE attempts (attempt_id uuid PRIMARY KEY, candidate text NOT NULL,
      started_at timestamptz NOT NULL, finished_at timestamptz NOT NULL,
      ended_by text NOT NULL CHECK (ended_by IN ('confirm', 'time')), bank_sha256 text NOT NULL,
      score integer NOT NULL, questions integer NOT NULL, percent text NOT NULL,
      recorded_at timestamptz NOT NULL DEFAULT clock_timestamp());
    CREATE TABLE answers (attempt_id uuid NOT NULL REFERENCES attempts (attempt_id),
      position integer NOT NULL, prompt text NOT NULL, chosen text,
      correct_answer text NOT NULL, is_correct boolean NOT NULL,
      PRIMARY KEY (attempt_id, position));
    CREATE INDEX attempts_by_finish ON attempts (finished_at);
    INSERT INTO quiz_schema VALUES (1);)";

// On a server the upgrade is an administrator's step: a desk meeting the
// old tables says to run it, and --init-store does it once.
TEST(StoreUpgrade, APostgresStoreOfRelease1IsUpgradedByInitStore) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  fresh.in_store(std::string(kRelease1Tables) + R"(
    INSERT INTO attempts VALUES ('6f1e1a4e-0000-4000-8000-000000000001', 'Ada', now(), now(),
      'confirm', 'x', 1, 1, '100.0%');
    INSERT INTO answers VALUES ('6f1e1a4e-0000-4000-8000-000000000001', 0, 'Q?', 'a', 'a', true))");
  try {
    AttemptKeeper desk(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                       [](const std::string&) {});
    ADD_FAILURE() << "a desk took tables of schema 1";
  } catch (const StoreError& e) {
    EXPECT_EQ(e.failure(), StoreFailure::kUnusable);
    EXPECT_NE(std::string(e.what()).find("upgrades them once with quiz --init-store"),
              std::string::npos)
        << e.what();
  }
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();  // --init-store
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();  // twice changes nothing
  EXPECT_EQ(
      fresh.in_store("SELECT string_agg(version::text, ',' ORDER BY version) FROM quiz_schema"),
      "1," + std::to_string(kServerSchemaVersion));
  AttemptKeeper desk(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                     [](const std::string&) {});
  EXPECT_EQ(desk.keep(sample_attempt("after")), std::nullopt);
  Attempt abandoned = sample_attempt("left unfinished");
  abandoned.ended_by = "abandoned";
  EXPECT_EQ(desk.keep(abandoned), std::nullopt);
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  ASSERT_EQ(store->attempts().size(), 3u);
  EXPECT_EQ(store->answers("6f1e1a4e-0000-4000-8000-000000000001").at(0).shown_position, 0);
}

// A server's tables of schema 2: a desk meeting them says to run
// --init-store, which brings them to this schema, keeping every attempt as
// it was; they then take an abandoned attempt and check every one at commit.
TEST(StoreUpgrade, APostgresStoreOfSchema2IsUpgradedByInitStore) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  fresh.in_store(R"(CREATE TABLE quiz_schema (version integer NOT NULL);
    CREATE TABLE attempts (attempt_id uuid PRIMARY KEY, candidate text NOT NULL,
      started_at timestamptz NOT NULL, finished_at timestamptz NOT NULL,
      ended_by text NOT NULL CHECK (ended_by IN ('confirm', 'time')), bank_sha256 text NOT NULL,
      score integer NOT NULL, questions integer NOT NULL, percent text NOT NULL,
      recorded_at timestamptz NOT NULL DEFAULT clock_timestamp(), seed text, pass_mark text,
      passed boolean);
    CREATE TABLE answers (attempt_id uuid NOT NULL REFERENCES attempts (attempt_id),
      position integer NOT NULL, prompt text NOT NULL, chosen text,
      correct_answer text NOT NULL, is_correct boolean NOT NULL, shown_position integer,
      options_shown text, PRIMARY KEY (attempt_id, position));
    CREATE INDEX attempts_by_finish ON attempts (finished_at);
    INSERT INTO quiz_schema VALUES (2);
    INSERT INTO attempts VALUES ('22222222-0000-4000-8000-000000000002', 'Ada', now(), now(),
      'confirm', 'x', 0, 2, '0.0%', DEFAULT, '7', '62.5', false);
    INSERT INTO answers VALUES ('22222222-0000-4000-8000-000000000002', 0, 'Q1?', 'b', 'a',
      false, 1, '["b","a"]'), ('22222222-0000-4000-8000-000000000002', 1, 'Q2?', NULL, 'a',
      false, 0, '["a","b"]'))");
  EXPECT_THROW(AttemptKeeper(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                             [](const std::string&) {}),
               StoreError);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();  // --init-store
  EXPECT_EQ(
      fresh.in_store("SELECT string_agg(version::text, ',' ORDER BY version) FROM quiz_schema"),
      "2," + std::to_string(kServerSchemaVersion));
  AttemptKeeper desk(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                     [](const std::string&) {});
  Attempt abandoned = sample_attempt("left unfinished");
  abandoned.ended_by = "abandoned";
  EXPECT_EQ(desk.keep(abandoned), std::nullopt);
  const auto store = open_store(fresh.target(), StoreAccess::kRead);
  const auto attempts = store->attempts();
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0].pass_mark, "62.5");
  EXPECT_EQ(attempts[0].passed, "false");
  EXPECT_EQ(fresh.in_store("SELECT seed FROM attempts WHERE candidate = 'Ada'"), "7");
  for (const auto& a : store->answers("22222222-0000-4000-8000-000000000002")) {
    EXPECT_EQ(a.shown_position, 1 - a.position) << "the order shown is kept";
  }
  EXPECT_EQ(fresh.in_store("SELECT count(*) FROM pg_trigger WHERE NOT tgisinternal AND "
                           "tgrelid IN ('attempts'::regclass, 'answers'::regclass)"),
            "2")
      << "the attempt check at commit, on both tables";
}

// A server's tables of schema 4 (this schema less what names the exam):
// --init-store adds the exam's columns and the count of attempts, keeping
// what was there; the old attempt names no exam and is not over.
TEST(StoreUpgrade, APostgresStoreOfSchema4IsUpgradedByInitStore) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  // Back to schema 4: the exam server's objects and the exams' columns gone.
  fresh.in_store(R"(DROP FUNCTION quiz_exam(text), quiz_begin_sitting(text, text, text, text),
      quiz_record_choice(uuid, integer, integer, bigint), quiz_sitting(uuid),
      quiz_submit(uuid, boolean), quiz_percent(integer, integer), quiz_published(text),
      quiz_now();
    DROP TABLE tickets, ticket_secret, failed_begins, begin_lockouts, room_actions, time_grants,
      sitting_choices, sittings, published_exams CASCADE;
    DROP FUNCTION quiz_finished_attempts(text, text);
    DROP INDEX attempts_by_exam;
    ALTER TABLE attempts DROP COLUMN exam, DROP COLUMN exam_id, DROP COLUMN bank_file,
      DROP COLUMN over_attempts;
    UPDATE quiz_schema SET version = 4;
    INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by, bank_sha256,
      score, questions, percent) VALUES ('44444444-0000-4000-8000-000000000004', 'Ada', now(),
      now(), 'confirm', 'x', 1, 1, '100.0%');
    INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct)
      VALUES ('44444444-0000-4000-8000-000000000004', 0, 'Q?', 'a', 'a', true))");
  EXPECT_THROW(AttemptKeeper(fresh.target(), Spool(::testing::TempDir() + "/unused-spool.sqlite"),
                             [](const std::string&) {}),
               StoreError);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();  // --init-store
  EXPECT_EQ(
      fresh.in_store("SELECT string_agg(version::text, ',' ORDER BY version) FROM quiz_schema"),
      "4," + std::to_string(kServerSchemaVersion));
  Attempt named = sample_attempt("after");
  named.exam = "Fire Safety 2027";
  named.exam_id = std::string(64, 'e');
  open_store(fresh.target(), StoreAccess::kWrite)->save(named);
  const auto attempts = open_store(fresh.target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(attempts.size(), 2u);
  EXPECT_EQ(attempts[0].exam, "");
  EXPECT_EQ(attempts[0].over_attempts, "false");
  EXPECT_EQ(attempts[1].exam, "Fire Safety 2027");
}

// Schema 6 to 7 with an exam under way: the sitting is held by the desk
// that began it, which goes on with the attempt's id.
TEST(StoreUpgrade, AnExamServerOfSchema6IsUpgradedWithItsSittings) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  PostgresStore server(fresh.target());
  server.create_schema();
  const nlohmann::json exam = {
      {"exam_id", std::string(64, 'e')},
      {"title", "Fire"},
      {"show_answers", "all"},
      {"shuffle", "none"},
      {"time_limit", 10},
      {"bank_sha256", "b"},
      {"questions", {{{"prompt", "Q?"}, {"options", {"a", "b"}}, {"answer", "a"}}}}};
  server.publish(exam.dump());
  const std::string id = nlohmann::json::parse(
      server.call_server_function("begin", {"Fire", "Ada", std::nullopt, "desk"}))["attempt_id"];
  fresh.in_store(R"(DROP TABLE tickets, ticket_secret, failed_begins, begin_lockouts, room_actions,
      time_grants CASCADE;
    DROP INDEX sittings_by_start, sittings_open;
    ALTER TABLE sittings DROP COLUMN handle_sha256, DROP COLUMN released_at,
      DROP COLUMN paused_ms, DROP COLUMN former_handle_sha256s, DROP COLUMN candidate_key;
    ALTER TABLE published_exams DROP COLUMN tickets;
    CREATE FUNCTION quiz_failed_begin(published_exams, text) RETURNS void LANGUAGE sql AS '';
    UPDATE quiz_schema SET version = 6)");
  server.create_schema();  // --init-store
  EXPECT_EQ(
      fresh.in_store("SELECT string_agg(version::text, ',' ORDER BY version) FROM quiz_schema"),
      "6," + std::to_string(kServerSchemaVersion));
  EXPECT_EQ(fresh.in_store("SELECT to_regprocedure('quiz_failed_begin(published_exams, text)')"
                           " IS NULL"),
            "t")
      << "an old form of a function stays beside its successor";
  server.call_server_function("choice", {id, "0", "0", "1"});
  EXPECT_EQ(nlohmann::json::parse(server.call_server_function("submit", {id, "false"}))["score"],
            1);
}

// A candidate's finished attempts of an exam are counted by its name, the
// abandoned left out; an attempt sent with the number its exam allows (the
// store could not be asked at Start) is flagged when there were as many
// already, and only then.
TEST_P(Store, AnAttemptPastWhatItsExamAllowsIsFlagged) {
  const auto store = ready_store();
  const auto of_exam = [](const std::string& candidate, const std::string& exam,
                          const std::string& ended_by, std::optional<int> allowed) {
    Attempt a = sample_attempt(candidate);
    a.exam = exam;
    a.exam_id = std::string(64, 'e');
    a.ended_by = ended_by;
    a.attempts_allowed = allowed;
    return a;
  };
  const struct {
    Attempt attempt;
    const char* over;
  } kept[] = {
      {of_exam("Ada", "Fire", "confirm", std::nullopt), "false"},
      {of_exam("Ada", "Fire", "abandoned", 1), "false"},  // never over
      {of_exam("Ada", "Fire", "time", 2), "false"},       // the second of two
      {of_exam("Ada", "Fire", "confirm", 2), "true"},     // a third
      {of_exam("Ada", "First aid", "confirm", 1), "false"},
      {of_exam("Grace", "Fire", "confirm", 1), "false"},
  };
  for (const auto& k : kept) store->save(k.attempt);
  const auto attempts = open_store(fresh->target(), StoreAccess::kRead)->attempts();
  ASSERT_EQ(attempts.size(), std::size(kept));
  for (std::size_t i = 0; i < attempts.size(); ++i) {
    EXPECT_EQ(attempts[i].over_attempts, kept[i].over) << i;
  }
  EXPECT_EQ(store->finished_attempts("Ada", "Fire"), 3);
  EXPECT_EQ(store->finished_attempts("Ada", "First aid"), 1);
  EXPECT_EQ(store->finished_attempts("Ada", "Fire Safety"), 0);
  EXPECT_EQ(store->finished_attempts("ada", "Fire"), 0);
}

namespace {

// A table's text as SQLite keeps it holds its statement's own line breaks
// and indents: compared with every run of blanks as one space.
std::string blanks_collapsed(const std::string& text) {
  std::string collapsed;
  for (const char c : text) {
    const bool blank = c == ' ' || c == '\n' || c == '\t';
    if (!blank) {
      collapsed += c;
    } else if (!collapsed.empty() && collapsed.back() != ' ') {
      collapsed += ' ';
    }
  }
  return collapsed;
}

// What a SQLite file's schema is, whatever text made it: each table's
// columns (name, type, not null, default, key), its indexes' columns, and
// its triggers' conditions; everything sorted.
std::string sqlite_schema_of(const std::string& path) {
  return blanks_collapsed(command_output(
      "sqlite3 '" + path +
      "' \"SELECT m.name || '.' || c.name || ' ' || c.type || ' ' || c.\\\"notnull\\\" || ' ' ||"
      " ifnull(c.dflt_value, '-') || ' ' || c.pk FROM sqlite_master m, pragma_table_info(m.name) c"
      " WHERE m.type = 'table' UNION ALL SELECT 'index ' || m.name || ' ' || i.name"
      " FROM sqlite_master m, pragma_index_info(m.name) i WHERE m.type = 'index'"
      " UNION ALL SELECT 'trigger ' || name || ' ' || tbl_name FROM sqlite_master"
      " WHERE type = 'trigger' UNION ALL SELECT 'table ' || sql FROM sqlite_master"
      " WHERE type = 'table' ORDER BY 1\""));
}

}  // namespace

// A file made fresh and one upgraded from each older schema kept as a dump
// end with the same tables, columns, indexes and triggers.
TEST(StoreUpgrade, SqliteStoresUpgradedFromEverySchemaEqualAFreshOne) {
  FreshStore fresh(FreshStore::Kind::kSqlite);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  const std::string expected = sqlite_schema_of(fresh.target());
  ASSERT_NE(expected.find("attempts.over_attempts INTEGER 1 0 0"), std::string::npos) << expected;
  for (const std::string dump : {"store-1.0", "store-2", "store-3", "store-4"}) {
    SCOPED_TRACE(dump);
    FreshStore old(FreshStore::Kind::kSqlite);
    ASSERT_EQ(command_output("sqlite3 '" + old.target() + "' < " QUIZ_FIXTURES "/" + dump +
                             ".sql && echo made"),
              "made\n");
    open_store(old.target(), StoreAccess::kWrite)->create_schema();
    EXPECT_EQ(sqlite_schema_of(old.target()), expected);
  }
}

namespace {

// What a server's schema is: the columns, constraints, indexes, triggers
// and functions (with their settings) of the public schema, sorted.
std::string postgres_schema_of(const FreshStore& store) {
  return store.in_store(R"(SELECT string_agg(line, E'\n' ORDER BY line) FROM (
      SELECT table_name || '.' || column_name || ' ' || data_type || ' ' || is_nullable || ' ' ||
             coalesce(column_default, '-') AS line
        FROM information_schema.columns WHERE table_schema = 'public'
      UNION ALL SELECT 'constraint ' || conrelid::regclass || ' ' || conname || ' ' ||
             pg_get_constraintdef(oid)
        FROM pg_constraint WHERE connamespace = 'public'::regnamespace
      UNION ALL SELECT 'index ' || indexdef FROM pg_indexes WHERE schemaname = 'public'
      UNION ALL SELECT 'trigger ' || tgname || ' ' || tgrelid::regclass FROM pg_trigger
        WHERE NOT tgisinternal
      UNION ALL SELECT 'function ' || p.oid::regprocedure || ' ' || p.prosecdef || ' ' ||
             coalesce(array_to_string(p.proconfig, ','), '-') || ' ' || md5(p.prosrc)
        FROM pg_proc p WHERE p.pronamespace = 'public'::regnamespace) AS schema)");
}

}  // namespace

// A server's tables of release 1.0 brought up by --init-store equal those a
// fresh store gets; and a function changed by hand on a store of the latest
// schema is mended by the next --init-store, its grants kept.
TEST(StoreUpgrade, APostgresStoreUpgradedEqualsAFreshOneAndInitStoreMendsItsFunctions) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  const std::string expected = postgres_schema_of(fresh);
  ASSERT_NE(expected.find("function quiz_submit(uuid,boolean) true"), std::string::npos)
      << expected;

  FreshStore old(FreshStore::Kind::kPostgres);
  old.in_store(kRelease1Tables);
  open_store(old.target(), StoreAccess::kWrite)->create_schema();
  EXPECT_EQ(postgres_schema_of(old), expected);

  const std::string role = "quiz_mend_" + std::to_string(::getpid());
  fresh.in_store("CREATE ROLE " + role + "; GRANT EXECUTE ON FUNCTION quiz_percent(integer, " +
                 "integer) TO " + role);
  fresh.in_store(
      R"(CREATE OR REPLACE FUNCTION quiz_percent(score integer, questions integer) RETURNS text
      LANGUAGE sql IMMUTABLE AS $$ SELECT '100.0%' $$)");
  ASSERT_NE(postgres_schema_of(fresh), expected);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();  // --init-store
  EXPECT_EQ(postgres_schema_of(fresh), expected);
  EXPECT_EQ(fresh.in_store("SELECT has_function_privilege('" + role +
                           "', 'quiz_percent(integer, integer)', 'EXECUTE')"),
            "t");
  fresh.in_store("REVOKE ALL ON FUNCTION quiz_percent(integer, integer) FROM " + role +
                 "; DROP ROLE " + role);
}

// The server works out the percentage of an exam it marks as the desk does
// for one it marks itself: every score of every bank size up to 1,000.
TEST(StoreUpgrade, TheServersPercentageIsTheDesksForEveryScore) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  const std::string server = fresh.in_store(
      "SELECT string_agg(quiz_percent(s, n), ',' ORDER BY n, s)"
      " FROM generate_series(1, 1000) AS n, LATERAL generate_series(0, n) AS s");
  std::string desk;
  for (int n = 1; n <= 1000; ++n) {
    for (int s = 0; s <= n; ++s) {
      if (!desk.empty()) desk += ',';
      desk += format_percent(s, n);
    }
  }
  ASSERT_EQ(server.size(), desk.size());
  std::size_t first = 0;
  while (first < desk.size() && server[first] == desk[first]) ++first;
  EXPECT_EQ(first, desk.size()) << "first difference near: server "
                                << server.substr(first > 20 ? first - 20 : 0, 60) << " desk "
                                << desk.substr(first > 20 ? first - 20 : 0, 60);
}

// The SQL files are plain SQL an administrator could apply by hand: run by
// psql in the order --init-store runs them, stopping at the first error,
// they make the very schema the program makes.
TEST(StoreUpgrade, ThePostgresFilesRunByPsqlMakeTheProgramsSchema) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore made(FreshStore::Kind::kPostgres);
  open_store(made.target(), StoreAccess::kWrite)->create_schema();
  FreshStore by_hand(FreshStore::Kind::kPostgres);
  std::string files;
  for (const char* name :
       {"tables", "schema_4_checks", "schema_5_exams", "schema_6_exam_server", "schema_7_room",
        "schema_8_handles", "schema_9_guesses", "schema_10_tickets", "store_functions",
        "exam_server_functions", "desk_roles"}) {
    files += std::string(" -f " QUIZ_SQL "/postgres/") + name + ".sql";
  }
  ASSERT_EQ(command_output("psql -q -X -v ON_ERROR_STOP=1 -d '" + by_hand.target() + "'" + files +
                           " 2>&1 && echo applied"),
            "applied\n");
  by_hand.in_store("INSERT INTO quiz_schema (version) VALUES (" +
                   std::to_string(kServerSchemaVersion) + ")");
  EXPECT_EQ(postgres_schema_of(by_hand), postgres_schema_of(made));
}

// A session's own temporary table named as the store's never stands in for
// it: the count of finished attempts is the store's, and a forged attempt is
// refused at commit though a temporary twin of it agrees with its answers.
TEST(StoreUpgrade, ASessionsTemporaryTablesRedirectNoFunctionOfTheStore) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  // A store made before the functions' search_path was pinned: --init-store mends it.
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  fresh.in_store(R"(ALTER FUNCTION quiz_check_attempt() SET search_path FROM CURRENT;
      ALTER FUNCTION quiz_finished_attempts(text, text) SET search_path FROM CURRENT)");
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();

  const std::string forged_id = "'55555555-0000-4000-8000-000000000005'";
  const std::string outcome = fresh.in_store(R"(
      CREATE TEMP TABLE attempts AS SELECT * FROM public.attempts WHERE false;
      INSERT INTO pg_temp.attempts (attempt_id, candidate, exam, ended_by, score, questions,
        percent) VALUES ()" + forged_id + R"(, 'Ada', 'Fire Safety', 'confirm', 0, 1, '0.0%');
      CREATE TEMP TABLE outcome (what text);
      INSERT INTO outcome SELECT 'counted ' || quiz_finished_attempts('Ada', 'Fire Safety');
      DO $$ BEGIN
        INSERT INTO public.attempts (attempt_id, candidate, started_at, finished_at, ended_by,
          bank_sha256, score, questions, percent) VALUES ()" +
                                             forged_id + R"(, 'Ada', now(),
          now(), 'confirm', 'x', 1, 1, '100.0%');
        INSERT INTO public.answers (attempt_id, position, prompt, chosen, correct_answer,
          is_correct) VALUES ()" + forged_id +
                                             R"(, 0, 'Q?', 'b', 'a', false);
        SET CONSTRAINTS ALL IMMEDIATE;
        INSERT INTO outcome VALUES ('forged attempt kept');
      EXCEPTION WHEN check_violation THEN
        INSERT INTO outcome VALUES ('forged attempt refused');
      END $$;
      SELECT string_agg(what, ', ') FROM outcome)");
  EXPECT_EQ(outcome, "counted 0, forged attempt refused");
}

// A store of an earlier release let every role count attempts; the next
// --init-store takes that from PUBLIC but leaves it to each role that may
// keep attempts, so its desks go on without a new grant.
TEST(StoreUpgrade, InitStoreTakesTheCountFromEveryoneButTheDesks) {
  if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
  FreshStore fresh(FreshStore::Kind::kPostgres);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  const std::string desk = "desk_" + random_uuid().substr(0, 8);
  const std::string reader = "reader_" + random_uuid().substr(0, 8);
  FreshStore::admin("CREATE ROLE " + desk + " NOLOGIN");
  FreshStore::admin("CREATE ROLE " + reader + " NOLOGIN");
  fresh.in_store("GRANT INSERT ON attempts, answers TO " + desk);
  fresh.in_store("GRANT SELECT ON attempts TO " + reader);
  fresh.in_store("GRANT EXECUTE ON FUNCTION quiz_finished_attempts(text, text) TO PUBLIC");
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  const auto may_count = [&](const std::string& role) {
    return fresh.in_store("SELECT has_function_privilege('" + role +
                          "', 'quiz_finished_attempts(text, text)', 'EXECUTE')");
  };
  EXPECT_EQ(may_count("public"), "f");
  EXPECT_EQ(may_count(desk), "t");
  EXPECT_EQ(may_count(reader), "f");
  // Once taken, it stays as the administrator leaves it.
  fresh.in_store("REVOKE EXECUTE ON FUNCTION quiz_finished_attempts(text, text) FROM " + desk);
  open_store(fresh.target(), StoreAccess::kWrite)->create_schema();
  EXPECT_EQ(may_count(desk), "f");
  FreshStore::admin("DROP OWNED BY " + desk + ", " + reader, fresh.target().substr(7));
  FreshStore::admin("DROP ROLE " + desk + ", " + reader);
}
