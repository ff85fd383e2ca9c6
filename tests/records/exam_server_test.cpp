// The exam server on a real cluster, called as a desk's role calls it: the
// role may run the desks' functions and touch no table; the server draws,
// times and scores each sitting by its own key and clock.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <map>
#include <nlohmann/json.hpp>

#include "attempt/uuid.h"
#include "command_output.h"
#include "records/postgres_store.h"
#include "store_fixture.h"

namespace {

using nlohmann::json;

// The grants the README gives a desks' role.
std::vector<std::string> desk_grants(const std::string& database, const std::string& role) {
  return {"GRANT CONNECT ON DATABASE " + database + " TO " + role,
          "GRANT USAGE ON SCHEMA public TO " + role, "GRANT SELECT ON quiz_schema TO " + role,
          "GRANT EXECUTE ON FUNCTION quiz_exam(text), quiz_begin_sitting(text, text, text, text),"
          " quiz_record_choice(uuid, integer, integer, bigint), quiz_sitting(uuid),"
          " quiz_submit(uuid, boolean), quiz_heartbeat(uuid) TO " +
              role};
}

// Four questions whose right option is "right"; published with a code.
json exam_json(const std::string& exam_id, const std::optional<std::string>& pass_mark) {
  json questions = json::array();
  for (int q = 1; q <= 4; ++q) {
    questions.push_back({{"prompt", "Question " + std::to_string(q) + "?"},
                         {"options", {"right", "wrong one", "wrong two"}},
                         {"answer", "right"}});
  }
  return {{"exam_id", exam_id},
          {"title", "Fire safety 2027"},
          {"show_answers", "all"},
          {"time_limit", 10},
          {"pass_mark", pass_mark ? json(*pass_mark) : json(nullptr)},
          {"shuffle", "none"},
          {"bank_sha256", std::string(64, 'b')},
          {"bank_file", "fire.gift"},
          {"questions", questions},
          {"access_code", "ember-42"}};
}

// A statement's outcome as the desk sees it.
struct Called {
  bool ok;
  std::string value;              // the first value, or the error's message
  std::string state;              // SQLSTATE on error
  std::vector<std::string> rows;  // each row's values joined by '|'
};

class ExamServer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!FreshStore::postgres_available()) GTEST_SKIP() << FreshStore::kNoServer;
    fresh.emplace(FreshStore::Kind::kPostgres);
    admin_store = std::make_unique<PostgresStore>(fresh->target());
    admin_store->create_schema();
    database = fresh->target().substr(7);
    FreshStore::admin("CREATE ROLE " + role + " LOGIN PASSWORD 'desk-password'");
    for (const auto& grant : desk_grants(database, role)) fresh->in_store(grant);
    desk =
        PQconnectdb(("dbname=" + database + " user=" + role + " password=desk-password").c_str());
    ASSERT_EQ(PQstatus(desk), CONNECTION_OK) << PQerrorMessage(desk);
  }
  void TearDown() override {
    if (desk != nullptr) PQfinish(desk);
    admin_store.reset();
    if (fresh) {
      FreshStore::admin("DROP OWNED BY " + role, database);
      fresh.reset();
      FreshStore::admin("DROP ROLE IF EXISTS " + role);
    }
  }

  Called as_desk(const std::string& sql, const std::vector<std::string>& values = {}) {
    return as(desk, sql, values);
  }
  static Called as(PGconn* connection, const std::string& sql,
                   const std::vector<std::string>& values = {}) {
    std::vector<const char*> params;
    for (const auto& v : values) params.push_back(v.c_str());
    PGresult* r = PQexecParams(connection, sql.c_str(), static_cast<int>(params.size()), nullptr,
                               params.data(), nullptr, nullptr, 0);
    Called called;
    called.ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    if (called.ok) {
      if (PQntuples(r) > 0) called.value = PQgetvalue(r, 0, 0);
      for (int row = 0; row < PQntuples(r); ++row) {
        std::string line;
        for (int column = 0; column < PQnfields(r); ++column) {
          line += std::string(column > 0 ? "|" : "") + PQgetvalue(r, row, column);
        }
        called.rows.push_back(line);
      }
    } else {
      const char* message = PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY);
      const char* state = PQresultErrorField(r, PG_DIAG_SQLSTATE);
      called.value = message ? message : "";
      called.state = state ? state : "";
    }
    PQclear(r);
    return called;
  }

  json begin(const std::string& who, const std::string& code = "ember-42") {
    const Called begun =
        as_desk("SELECT quiz_begin_sitting($1, $2, $3, 'desk-1')", {"Fire safety 2027", who, code});
    EXPECT_TRUE(begun.ok) << begun.value;
    return begun.ok ? json::parse(begun.value) : json();
  }
  Called choose(const std::string& id, int position, int option, int sequence) {
    return as_desk(
        "SELECT quiz_record_choice($1, $2, $3, $4)",
        {id, std::to_string(position), std::to_string(option), std::to_string(sequence)});
  }
  // A ticket for each candidate named (no ids), as --tickets issues them.
  std::map<std::string, std::string> tickets_for(const std::vector<std::string>& names,
                                                 bool reissue = false) {
    json roster = json::array();
    for (const auto& name : names) roster.push_back({{"candidate", name}});
    std::map<std::string, std::string> issued;
    admin_store->each_issued_ticket("Fire safety 2027", roster.dump(), reissue,
                                    [&](const AttemptStore::TextRow& row) {
                                      issued[row.at(0).value_or("")] = row.at(2).value_or("");
                                    });
    return issued;
  }
  json submit(const std::string& id) {
    const Called done = as_desk("SELECT quiz_submit($1, false)", {id});
    EXPECT_TRUE(done.ok) << done.value;
    return done.ok ? json::parse(done.value) : json();
  }

  std::optional<FreshStore> fresh;
  std::unique_ptr<PostgresStore> admin_store;
  std::string database;
  std::string role = "desk_" + random_uuid().substr(0, 8);
  PGconn* desk = nullptr;
  const std::string first_id = std::string(64, '1');
};

// A desk reads no table and writes none; the key reaches it only in a
// result of an exam that shows answers.
TEST_F(ExamServer, ADeskRoleCallsItsFunctionsAndTouchesNoTable) {
  ASSERT_EQ(admin_store->publish(exam_json(first_id, "50").dump()), PublishOutcome::kNew);
  for (const std::string& sql : {
           std::string("SELECT questions FROM published_exams"),
           std::string("SELECT * FROM sittings"),
           std::string("SELECT * FROM sitting_choices"),
           std::string("SELECT * FROM attempts"),
           std::string("INSERT INTO sitting_choices VALUES (gen_random_uuid(), 0, 0, 1, now())"),
           std::string("UPDATE published_exams SET time_limit = 600"),
           std::string("SELECT quiz_now()"),
           std::string("SELECT quiz_percent(1, 2)"),
       }) {
    const Called called = as_desk(sql);
    EXPECT_FALSE(called.ok) << sql;
    EXPECT_EQ(called.state, "42501") << sql << ": " << called.value;  // permission denied
  }
  const Called told = as_desk("SELECT quiz_exam('Fire safety 2027')");
  ASSERT_TRUE(told.ok) << told.value;
  EXPECT_EQ(told.value.find("right\""), std::string::npos) << told.value;
  const json sitting = begin("Ada");
  EXPECT_EQ(sitting.dump().find("answer"), std::string::npos) << sitting.dump();
  EXPECT_EQ(sitting["questions"].size(), 4u);
  EXPECT_EQ(sitting["questions"][0]["options"], json({"right", "wrong one", "wrong two"}));
}

// The desks' role may make temporary tables and views, and name them as the
// store's: no function reads them. Each sitting below would fail, or count
// something else, if a function found one in place of the store's table.
TEST_F(ExamServer, ADesksTemporaryTablesAndViewsRedirectNoFunction) {
  json exam = exam_json(first_id, "50");
  exam["attempts"] = 1;
  exam["tickets"] = true;
  ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
  std::map<std::string, std::string> ticket = tickets_for({"Ada", "Grace"});
  const char* const tables[] = {"attempts",      "answers",         "published_exams",
                                "sittings",      "sitting_choices", "time_grants",
                                "room_actions",  "quiz_schema",     "tickets",
                                "ticket_secret", "failed_begins",   "begin_lockouts"};
  const struct {
    const char* candidate;
    const char* make;  // a temporary object named %s
  } rounds[] = {{"Ada", "CREATE TEMP TABLE %s (forged text)"},
                {"Grace", "CREATE TEMP VIEW %s AS SELECT 'forged'::text AS forged"}};
  for (const auto& round : rounds) {
    SCOPED_TRACE(round.make);
    for (const char* table : tables) {
      char sql[128];
      std::snprintf(sql, sizeof sql, round.make, table);
      ASSERT_TRUE(as_desk(sql).ok) << sql;
    }
    const std::string id = begin(ticket[round.candidate])["handle"];
    for (int position = 0; position < 4; ++position) {
      ASSERT_TRUE(choose(id, position, 0, position + 1).ok);
    }
    const json result = submit(id);
    EXPECT_EQ(result["score"], 4) << result.dump();
    // The attempts allowed are counted in the store's table.
    const Called again = as_desk("SELECT quiz_begin_sitting($1, $2, 'ember-42', 'desk-1')",
                                 {"Fire safety 2027", ticket[round.candidate]});
    EXPECT_EQ(again.state, "QZ001") << again.value;
    PQfinish(desk);  // a new session: the next round's objects only
    desk =
        PQconnectdb(("dbname=" + database + " user=" + role + " password=desk-password").c_str());
    ASSERT_EQ(PQstatus(desk), CONNECTION_OK) << PQerrorMessage(desk);
  }
  EXPECT_EQ(fresh->in_store("SELECT string_agg(candidate || ' ' || score, ', ' ORDER BY candidate)"
                            " FROM attempts"),
            "Ada 4, Grace 4");
}

// Every function of the store runs with its search_path pinned, temporary
// objects last, and none may be called by every role: each is granted by
// role as the README says.
TEST_F(ExamServer, EveryFunctionIsPinnedAndNoneIsEveryones) {
  EXPECT_EQ(fresh->in_store(
                "SELECT coalesce(string_agg(p.oid::regprocedure::text, ', '), 'none')"
                " FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                " WHERE n.nspname = 'public' AND p.proname LIKE 'quiz\\_%'"
                " AND NOT coalesce('search_path=public, pg_temp' = ANY (p.proconfig), false)"),
            "none");
  EXPECT_EQ(fresh->in_store("SELECT coalesce(string_agg(p.oid::regprocedure::text, ', '), 'none')"
                            " FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace"
                            " WHERE n.nspname = 'public' AND p.proname LIKE 'quiz\\_%'"
                            " AND has_function_privilege('public', p.oid, 'EXECUTE')"),
            "none");
}

// A typed name proves nothing and may be sat again and again: its result
// is the score alone, whatever the exam was published to show.
TEST_F(ExamServer, ASittingByATypedNameGivesNoAnswerAway) {
  ASSERT_EQ(admin_store->publish(exam_json(first_id, "50").dump()), PublishOutcome::kNew);
  const Called told = as_desk("SELECT quiz_exam('Fire safety 2027')");
  EXPECT_EQ(json::parse(told.value)["show_answers"], "score-only") << told.value;
  const std::string id = begin("Ada")["handle"];
  ASSERT_TRUE(choose(id, 0, 0, 1).ok);
  ASSERT_TRUE(choose(id, 1, 1, 2).ok);
  const json result = submit(id);
  EXPECT_EQ(result["score"], 1);
  EXPECT_TRUE(result["key"].is_null()) << result;
  for (const json& answer : result["answers"])
    EXPECT_FALSE(answer.contains("is_correct")) << result;
}

// The handle a desk holds its sitting by is its own secret: the attempt id
// the room lists opens nothing, and the server keeps the handle hashed. A
// choice numbered far past the desk's last cannot pin itself against later ones.
TEST_F(ExamServer, OnlyTheDeskThatBeganASittingHoldsIt) {
  ASSERT_EQ(admin_store->publish(exam_json(first_id, "50").dump()), PublishOutcome::kNew);
  const json sitting = begin("Ada");
  const std::string id = sitting["attempt_id"], handle = sitting["handle"];
  ASSERT_NE(handle, id);
  for (const std::string& sql :
       {std::string("SELECT quiz_record_choice($1, 0, 0, 1)"),
        std::string("SELECT quiz_sitting($1)"), std::string("SELECT quiz_heartbeat($1)"),
        std::string("SELECT quiz_submit($1, false)")}) {
    const Called called = as_desk(sql, {id});
    EXPECT_EQ(called.value, "The server holds no such sitting.") << sql;
  }
  const std::string dump = command_output("pg_dump --data-only -d " + database);
  EXPECT_NE(dump.find(id), std::string::npos);
  EXPECT_EQ(dump.find(handle), std::string::npos) << "the handle is kept in clear";

  EXPECT_EQ(choose(handle, 0, 0, 1001).value,
            "The choice's number is past any the desk could have given.");
  ASSERT_TRUE(choose(handle, 0, 0, 1000).ok);
  ASSERT_TRUE(choose(handle, 0, 1, 1001).ok);
  EXPECT_EQ(submit(handle)["answers"][0]["chosen"], 1);
}

// The server keeps a name in one form: a name that only looks like another
// is the same candidate, or refused; so is a desk's name.
TEST_F(ExamServer, NamesThatLookAlikeAreOneCandidateOrRefused) {
  json exam = exam_json(first_id, "50");
  exam["attempts"] = 1;
  ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
  const json sitting = begin("  Zo\u0065\u0308   Lovelace ");  // e + combining diaeresis
  EXPECT_EQ(sitting["candidate"], "Zo\u00EB Lovelace");
  submit(sitting["handle"]);
  const std::string refused_look_alike =
      "holds a control or invisible character, a direction control or a no-break space.";
  const struct {
    std::string who, desk;
    std::string said;
  } cases[] = {
      {"Zo\u00EB Lovelace", "desk-1",
       "Zo\u00EB Lovelace has 1 finished attempt of this exam, and it allows 1: it cannot be sat "
       "again."},
      {"Zo\u00EB  Lovelace ", "desk-1",
       "Zo\u00EB Lovelace has 1 finished attempt of this exam, and it allows 1: it cannot be sat "
       "again."},
      {"Zo\u00EB\u00A0Lovelace", "desk-1", "A candidate's name " + refused_look_alike},
      {"Zo\u00EB\u200BLovelace", "desk-1", "A candidate's name " + refused_look_alike},
      {"\u202EZo\u00EB Lovelace", "desk-1", "A candidate's name " + refused_look_alike},
      {"Ada", "desk\u202E-1", "The desk's name " + refused_look_alike},
      {"Ada", "desk\x1b]0;title\x07", "The desk's name " + refused_look_alike},
      {"Ada", "desk-1\n", "The desk's name " + refused_look_alike},
      {"   ", "desk-1", "A candidate's name is needed."},
  };
  for (const auto& c : cases) {
    const Called begun = as_desk("SELECT quiz_begin_sitting($1, $2, 'ember-42', $3)",
                                 {"Fire safety 2027", c.who, c.desk});
    EXPECT_EQ(begun.state, "QZ001") << c.who;
    EXPECT_EQ(begun.value, c.said) << c.who;
  }
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM sittings"), "1");
}

// The score is the server's own count: right, wrong, right, nothing; a
// choice sent again with an older number leaves the later one; a second
// submit returns the same result and keeps one attempt.
TEST_F(ExamServer, TheServerScoresByItsOwnKeyAndKeepsOneAttempt) {
  json exam = exam_json(first_id, "50");
  exam["tickets"] = true;
  ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
  const std::string id = begin(tickets_for({"Ada"})["Ada"])["handle"];
  ASSERT_TRUE(choose(id, 0, 0, 1).ok);
  ASSERT_TRUE(choose(id, 1, 1, 3).ok);
  ASSERT_TRUE(choose(id, 1, 0, 2).ok);  // older: ignored
  ASSERT_TRUE(choose(id, 2, 0, 4).ok);
  const Called wrong = choose(id, 9, 0, 5);
  EXPECT_EQ(wrong.state, "QZ001") << wrong.value;
  const json result = submit(id);
  EXPECT_EQ(result["score"], 2);
  EXPECT_EQ(result["questions"], 4);
  EXPECT_EQ(result["percent"], "50.0%");
  EXPECT_EQ(result["passed"], true);
  EXPECT_EQ(result["key"], json({"right", "right", "right", "right"}));
  EXPECT_EQ(result["answers"][1]["chosen"], 1);
  EXPECT_EQ(result["answers"][3]["chosen"], nullptr);
  EXPECT_EQ(submit(id), result);
  EXPECT_EQ(fresh->in_store("SELECT count(*) || ' ' || min(score) || ' ' || min(percent) || ' ' ||"
                            " min(ended_by) || ' ' || min(exam_id) FROM attempts"),
            "1 2 50.0% confirm " + first_id);
  EXPECT_EQ(fresh->in_store("SELECT string_agg(coalesce(chosen, '-'), ',' ORDER BY position)"
                            " FROM answers"),
            "right,wrong one,right,-");
  const Called late = choose(id, 3, 0, 6);
  EXPECT_EQ(late.state, "QZ002") << late.value;
}

// The clock is the server's: moved past the deadline by the function the
// server's owner holds, a choice is refused and the submit counts what came
// before, ended by time.
TEST_F(ExamServer, AChoiceAfterTheServersDeadlineIsRefused) {
  ASSERT_EQ(admin_store->publish(exam_json(first_id, std::nullopt).dump()), PublishOutcome::kNew);
  const json sitting = begin("Ada");
  const std::string id = sitting["handle"];
  EXPECT_GT(sitting["ms_left"].get<long long>(), 9 * 60 * 1000);
  EXPECT_LE(sitting["ms_left"].get<long long>(), 10 * 60 * 1000);
  ASSERT_TRUE(choose(id, 0, 0, 1).ok);
  fresh->in_store(
      "CREATE OR REPLACE FUNCTION quiz_now() RETURNS timestamptz LANGUAGE sql VOLATILE"
      " AS $$ SELECT clock_timestamp() + interval '10 minutes 1 second' $$");
  const Called late = choose(id, 1, 0, 2);
  EXPECT_FALSE(late.ok);
  EXPECT_EQ(late.state, "QZ002");
  EXPECT_EQ(late.value, "The time limit had passed: the choice was not counted.");
  const json result = submit(id);
  EXPECT_EQ(result["score"], 1);
  EXPECT_EQ(result["ended_by"], "time");
  EXPECT_EQ(result["passed"], nullptr);
  EXPECT_EQ(fresh->in_store("SELECT finished_at = started_at + interval '10 minutes'"
                            " FROM attempts"),
            "t");
}

// The access code is kept hashed and asked of every sitting; a republished
// exam is a new version whose sittings carry its id, the earlier attempts
// keeping theirs; the attempts the exam allows are counted by the server.
TEST_F(ExamServer, TheAccessCodeAndARepublishedExam) {
  json exam = exam_json(first_id, "50");
  exam["attempts"] = 1;
  ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM published_exams"
                            " WHERE access_code_sha256 IS NOT NULL"
                            " AND position('ember' IN access_code_sha256) = 0"),
            "1");
  const Called wrong =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-41', 'd')");
  // An answer, not an error, so that the server keeps its count of it.
  ASSERT_TRUE(wrong.ok);
  EXPECT_EQ(json::parse(wrong.value), json({{"refused", "The access code is not right."}}));
  const Called none = as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', NULL, 'd')");
  EXPECT_EQ(none.value, wrong.value);
  const Called unknown = as_desk("SELECT quiz_begin_sitting('Fire drill', 'Ada', 'ember-42', 'd')");
  EXPECT_EQ(unknown.value, "No exam named \"Fire drill\" is published on the server.");
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM sittings"), "0");

  submit(begin("Ada")["handle"]);
  const Called again =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-42', 'd')");
  EXPECT_EQ(again.value,
            "Ada has 1 finished attempt of this exam, and it allows 1: it cannot be sat again.");

  const std::string second_id(64, '2');
  exam = exam_json(second_id, "75");
  exam["access_code"] = "cinder-7";
  ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
  // The same version is kept once; a copy of its file without the code
  // leaves the room's code as it was, unless asked to remove it.
  EXPECT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kCodeSetAnew);
  exam.erase("access_code");
  EXPECT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kCodeKept);
  EXPECT_EQ(as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Bo', NULL, 'd')").value,
            R"({"refused" : "The access code is not right."})");
  exam["clear_access_code"] = true;
  EXPECT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kCodeCleared);
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM published_exams WHERE exam_id = '" + second_id +
                            "' AND access_code_sha256 IS NULL"),
            "1");
  submit(begin("Ada", "cinder-7")["handle"]);
  EXPECT_EQ(fresh->in_store("SELECT string_agg(exam_id || ' ' || coalesce(pass_mark, '-'), ','"
                            " ORDER BY finished_at) FROM attempts"),
            first_id + " 50," + second_id + " 75");
}

// The grants the README gives an invigilators' role.
std::vector<std::string> invigilator_grants(const std::string& database, const std::string& role) {
  return {"GRANT CONNECT ON DATABASE " + database + " TO " + role,
          "GRANT USAGE ON SCHEMA public TO " + role, "GRANT SELECT ON quiz_schema TO " + role,
          "GRANT EXECUTE ON FUNCTION quiz_room(), quiz_grant_time(text, text, integer, text),"
          " quiz_grant_sitting(uuid, integer, text), quiz_release(uuid, text), "
          "quiz_end_sitting(uuid, text), quiz_room_lockouts(),"
          " quiz_lift_lockout(text, text), quiz_ticket_states(text) TO " +
              role};
}

// The room: the desks' role beside an invigilator's.
class ExamRoom : public ExamServer {
 protected:
  void SetUp() override {
    ExamServer::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    FreshStore::admin("CREATE ROLE " + invigilator_role + " LOGIN PASSWORD 'room-password'");
    for (const auto& grant : invigilator_grants(database, invigilator_role)) {
      fresh->in_store(grant);
    }
    invigilator = PQconnectdb(
        ("dbname=" + database + " user=" + invigilator_role + " password=room-password").c_str());
    ASSERT_EQ(PQstatus(invigilator), CONNECTION_OK) << PQerrorMessage(invigilator);
    ASSERT_EQ(admin_store->publish(exam_json(first_id, "50").dump()), PublishOutcome::kNew);
  }
  void TearDown() override {
    if (invigilator != nullptr) PQfinish(invigilator);
    if (fresh) {
      FreshStore::admin("DROP OWNED BY " + invigilator_role, database);
      FreshStore::admin("DROP ROLE IF EXISTS " + invigilator_role);
    }
    ExamServer::TearDown();
  }

  Called as_invigilator(const std::string& sql, const std::vector<std::string>& values = {}) {
    return as(invigilator, sql, values);
  }
  // The server's clock moved on by an interval.
  void clock_ahead(const std::string& interval) {
    fresh->in_store(
        "CREATE OR REPLACE FUNCTION quiz_now() RETURNS timestamptz LANGUAGE sql VOLATILE"
        " AS $$ SELECT clock_timestamp() + interval '" +
        interval + "' $$");
  }
  // attempt|candidate|desk|answered|questions|state of each sitting in the room.
  std::vector<std::string> room() {
    const Called listed = as_invigilator(
        "SELECT attempt_id, candidate, desk, answered, questions, state FROM quiz_room()");
    EXPECT_TRUE(listed.ok) << listed.value;
    return listed.rows;
  }
  long long seconds_left(const std::string& attempt) {
    return std::stoll(fresh->in_store("SELECT seconds_left FROM quiz_room() WHERE attempt_id = '" +
                                      attempt + "'"));
  }

  std::string invigilator_role = "room_" + random_uuid().substr(0, 8);
  PGconn* invigilator = nullptr;
};

// Each role runs its own functions and nothing else: the invigilator reads
// no table and writes none, and sits no exam; a desk sees no room.
TEST_F(ExamRoom, TheInvigilatorsRoleDoesTheRoomsWorkAndNothingElse) {
  const std::string id = begin("Ada")["attempt_id"];
  for (const std::string& sql : {
           std::string("SELECT * FROM attempts"),
           std::string("SELECT * FROM sittings"),
           std::string("SELECT * FROM room_actions"),
           std::string("SELECT * FROM published_exams"),
           std::string("DELETE FROM room_actions"),
           std::string("UPDATE sittings SET deadline = now() + interval '1 day'"),
           std::string("SELECT quiz_begin_sitting('Fire safety 2027', 'Eve', 'ember-42', 'd')"),
           std::string("SELECT quiz_record_choice('" + id + "', 0, 0, 1)"),
           std::string("SELECT quiz_submit('" + id + "', false)"),
       }) {
    const Called called = as_invigilator(sql);
    EXPECT_EQ(called.state, "42501") << sql << ": " << called.value;
  }
  for (const std::string& sql : {
           std::string("SELECT * FROM quiz_room()"),
           std::string("SELECT quiz_grant_time('Fire safety 2027', 'Ada', 5, NULL)"),
           std::string("SELECT quiz_release('" + id + "', NULL)"),
           std::string("SELECT quiz_end_sitting('" + id + "', NULL)"),
       }) {
    const Called called = as_desk(sql);
    EXPECT_EQ(called.state, "42501") << sql << ": " << called.value;
  }
  EXPECT_EQ(room(), std::vector<std::string>({id + "|Ada|desk-1|0|4|sitting"}));
}

// Guessing the access code costs the guesser: a desk's fifth wrong code in
// 10 minutes refuses that desk for 10 minutes, whatever it sends (the right
// code gets the same answer as a wrong one), and the fifty-first at an exam
// refuses every begin until the invigilator lifts it. A statement timeout
// of the desk's own changes none of it.
TEST_F(ExamRoom, WrongAccessCodesLockOutTheDeskThenTheExam) {
  const auto begin_at = [&](const std::string& desk, const std::string& code,
                            const std::string& who = "Ada") {
    const Called begun =
        as_desk("SELECT quiz_begin_sitting('Fire safety 2027', $1, $2, $3)", {who, code, desk});
    EXPECT_TRUE(begun.ok) << begun.value;
    const json reply = json::parse(begun.value);
    return reply.contains("refused") ? reply["refused"].get<std::string>() : "began";
  };
  const std::string wrong = "The access code is not right.";
  const std::string desk_locked =
      "Too many wrong access codes or tickets were tried at this desk: no sitting can begin there "
      "for 10 "
      "minutes.";
  for (int guess = 0; guess < 5; ++guess)
    EXPECT_EQ(begin_at("desk-1", "ember-5" + std::to_string(guess)), wrong);
  EXPECT_EQ(begin_at("desk-1", "ember-40"), desk_locked);
  EXPECT_EQ(begin_at("desk-1", "ember-42"), desk_locked) << "the right code tells nothing";
  EXPECT_EQ(begin_at("desk-2", "ember-42", "Bea"), "began");
  clock_ahead("10 minutes 1 second");
  EXPECT_EQ(begin_at("desk-1", "ember-42", "Cy"), "began");

  for (int guess = 0; guess <= 50; ++guess) {
    EXPECT_EQ(begin_at("guess-" + std::to_string(guess), "nope"), wrong) << guess;
  }
  const std::string exam_locked =
      "Too many wrong access codes or tickets were tried at this exam: no sitting can begin there "
      "for 10 "
      "minutes.";
  EXPECT_EQ(begin_at("desk-3", "ember-42", "Di"), exam_locked);
  const Called shown = as_invigilator("SELECT exam, coalesce(desk, '-') FROM quiz_room_lockouts()");
  EXPECT_EQ(shown.rows, std::vector<std::string>({"Fire safety 2027|-"}));
  const Called lifted =
      as_invigilator("SELECT quiz_lift_lockout('Fire safety 2027', 'a class mistyped it')");
  EXPECT_EQ(json::parse(lifted.value)["lifted"], 1) << lifted.value;
  EXPECT_TRUE(as_invigilator("SELECT * FROM quiz_room_lockouts()").rows.empty());
  EXPECT_EQ(begin_at("desk-3", "ember-42", "Di"), "began");
  EXPECT_EQ(begin_at("desk-4", "nope"), wrong);
  EXPECT_EQ(begin_at("desk-4", "ember-42", "Ed"), "began") << "guesses before the lift are gone";
  EXPECT_EQ(fresh->in_store("SELECT action || ' ' || reason FROM room_actions"),
            "lift a class mistyped it");

  // A guesser who cancels each call early (any that the server finishes
  // first still counts) finds nothing and is locked out all the same.
  ASSERT_TRUE(as_desk("SET statement_timeout = '20ms'").ok);
  for (int guess = 0; guess < 200; ++guess) {
    const Called tried =
        as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Eve', $1, 'guesser')",
                {"guess-" + std::to_string(guess)});
    EXPECT_EQ(tried.value.find("attempt_id"), std::string::npos) << tried.value;
  }
  ASSERT_TRUE(as_desk("SET statement_timeout = 0").ok);
  EXPECT_EQ(begin_at("guesser", "ember-42", "Eve"), desk_locked);
}

// Every candidate has the desks' password, so the server bounds the role:
// --init-store gives it timeouts and a connection limit that leaves room for
// the invigilators (an administrator's own limit stays); with every desk
// connection held, the room still works and one more desk is refused at
// once. A desk begins ten sittings a minute at most.
TEST_F(ExamRoom, TheDesksRoleCannotHoldTheServer) {
  const std::string other = "desk_" + random_uuid().substr(0, 8);
  FreshStore::admin("CREATE ROLE " + other + " LOGIN");
  fresh->in_store("GRANT EXECUTE ON FUNCTION quiz_begin_sitting(text, text, text, text) TO " +
                  other);
  FreshStore::admin("ALTER ROLE " + role + " CONNECTION LIMIT 3");
  admin_store->create_schema();  // --init-store
  const auto connection_limit = [&](const std::string& who) {
    return std::stoi(
        fresh->in_store("SELECT rolconnlimit FROM pg_roles WHERE rolname = '" + who + "'"));
  };
  EXPECT_EQ(connection_limit(role), 3);
  const int max_connections = std::stoi(fresh->in_store("SHOW max_connections"));
  const int reserved = std::stoi(fresh->in_store("SHOW superuser_reserved_connections"));
  EXPECT_EQ(connection_limit(other), max_connections - reserved - 10);
  EXPECT_EQ(connection_limit(invigilator_role), -1);

  const std::string as_role = "dbname=" + database + " user=" + role + " password=desk-password";
  std::vector<PGconn*> held;  // the fixture's desk holds the first
  for (int i = 0; i < 2; ++i) held.push_back(PQconnectdb(as_role.c_str()));
  for (PGconn* c : held) ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  EXPECT_EQ(as(held[0], "SHOW statement_timeout").value, "10s");
  EXPECT_EQ(as(held[0], "SHOW idle_in_transaction_session_timeout").value, "10s");
  PGconn* one_more = PQconnectdb(as_role.c_str());
  EXPECT_NE(PQstatus(one_more), CONNECTION_OK);
  EXPECT_NE(std::string(PQerrorMessage(one_more)).find("too many connections for role"),
            std::string::npos)
      << PQerrorMessage(one_more);
  PQfinish(one_more);
  EXPECT_TRUE(as_invigilator("SELECT * FROM quiz_room()").ok);
  PGconn* second_room = PQconnectdb(
      ("dbname=" + database + " user=" + invigilator_role + " password=room-password").c_str());
  EXPECT_EQ(PQstatus(second_room), CONNECTION_OK) << PQerrorMessage(second_room);
  EXPECT_TRUE(as(second_room, "SELECT quiz_grant_time('Fire safety 2027', 'Ada', 5, NULL)").ok);
  PQfinish(second_room);
  for (PGconn* c : held) PQfinish(c);

  for (int n = 0; n < 10; ++n) {
    const Called begun =
        as_desk("SELECT quiz_begin_sitting('Fire safety 2027', $1, 'ember-42', 'kiosk-1')",
                {"Candidate " + std::to_string(n)});
    ASSERT_TRUE(begun.ok) << begun.value;
  }
  EXPECT_EQ(
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Eve', 'ember-42', 'kiosk-1')").value,
      "This desk began 10 sittings in the last minute: the next may begin in a minute.");
  clock_ahead("61 seconds");
  EXPECT_TRUE(
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Eve', 'ember-42', 'kiosk-1')").ok);
  FreshStore::admin("DROP OWNED BY " + other, database);
  FreshStore::admin("DROP ROLE " + other);
}

// Beginning again never restarts the clock: a second begin while a sitting
// is under way is refused, and one past its deadline that no desk submitted
// is closed by time, kept, and counted, before the next begins.
TEST_F(ExamRoom, BeginningAgainNeverRestartsTheClock) {
  const std::string first = begin("Ada")["attempt_id"];
  const Called again =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-42', 'desk-2')");
  EXPECT_EQ(again.value,
            "Ada has a sitting of this exam under way at desk-1: it goes on there, or at any desk "
            "once the invigilator releases it.");
  clock_ahead("10 minutes 1 second");
  const json next = begin("Ada");
  EXPECT_NE(next["attempt_id"], first);
  EXPECT_EQ(fresh->in_store("SELECT ended_by || ' ' || score FROM attempts WHERE attempt_id = '" +
                            first + "'"),
            "time 0");
}

// An exam with no time limit: its released sitting is taken up as untimed
// as it was, and takes choices for as long as it goes on.
TEST_F(ExamRoom, AReleasedSittingOfAnUntimedExamGoesOnUntimed) {
  json exam = exam_json(std::string(64, '3'), "50");
  exam["title"] = "Untimed drill";
  exam["time_limit"] = nullptr;
  ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
  const Called begun =
      as_desk("SELECT quiz_begin_sitting('Untimed drill', 'Ada', 'ember-42', 'desk-1')");
  ASSERT_TRUE(begun.ok) << begun.value;
  const json sitting = json::parse(begun.value);
  ASSERT_TRUE(choose(sitting["handle"], 0, 0, 1).ok);
  ASSERT_TRUE(as_invigilator("SELECT quiz_release($1, NULL)", {sitting["attempt_id"]}).ok);
  clock_ahead("2 hours");
  const Called taken =
      as_desk("SELECT quiz_begin_sitting('Untimed drill', 'Ada', 'ember-42', 'desk-2')");
  ASSERT_TRUE(taken.ok) << taken.value;
  const json moved = json::parse(taken.value);
  EXPECT_EQ(moved["ms_left"], nullptr);
  const std::string handle = moved["handle"];
  for (int q = 1; q < 4; ++q) ASSERT_TRUE(choose(handle, q, 0, q + 1).ok) << q;
  const json result = submit(handle);
  EXPECT_EQ(result["score"], 4);
  EXPECT_EQ(result["ended_by"], "confirm");
}

// A desk goes silent after three answers; released, its sitting pauses with
// the time it had when last heard from; its candidate takes it up at another
// desk with those answers, and the first desk can add nothing more.
TEST_F(ExamRoom, AReleasedSittingGoesOnAtAnotherDeskWithItsAnswersAndTime) {
  const json sitting = begin("Ada");
  const std::string id = sitting["attempt_id"];
  const std::string first_handle = sitting["handle"];
  for (int q = 0; q < 3; ++q) ASSERT_TRUE(choose(first_handle, q, 1, q + 1).ok);
  clock_ahead("46 seconds");
  EXPECT_EQ(room(), std::vector<std::string>({id + "|Ada|desk-1|3|4|silent"}));
  clock_ahead("4 minutes");
  ASSERT_TRUE(as_invigilator("SELECT quiz_release($1, 'desk 1 froze')", {id}).ok);
  EXPECT_EQ(room(), std::vector<std::string>({id + "|Ada|desk-1|3|4|released"}));
  // Paused at what was left when last heard: 10 minutes less a moment.
  EXPECT_GE(seconds_left(id), 590);
  const Called late = choose(first_handle, 3, 0, 4);
  EXPECT_EQ(late.state, "QZ002") << late.value;

  clock_ahead("10 minutes");  // however long the move takes
  const Called taken =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-42', 'desk-2')");
  ASSERT_TRUE(taken.ok) << taken.value;
  const json moved = json::parse(taken.value);
  EXPECT_EQ(moved["attempt_id"], id);
  const std::string handle = moved["handle"];
  EXPECT_NE(handle, first_handle);
  EXPECT_EQ(moved["choices"].size(), 3u);
  EXPECT_EQ(moved["sequence"], 3);
  EXPECT_GE(moved["ms_left"].get<long long>(), 590 * 1000);
  EXPECT_EQ(room(), std::vector<std::string>({id + "|Ada|desk-2|3|4|sitting"}));

  const Called old_desk = choose(first_handle, 3, 0, 9);
  EXPECT_EQ(old_desk.state, "QZ002");
  EXPECT_EQ(old_desk.value, "This sitting went on at another desk.");
  ASSERT_TRUE(choose(handle, 0, 0, 4).ok) << "a later choice at the new desk replaces one";
  ASSERT_TRUE(choose(handle, 3, 0, 5).ok);
  const json result = submit(handle);
  EXPECT_EQ(result["attempt_id"], id);
  EXPECT_EQ(result["score"], 2);
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM sittings"), "1");
  EXPECT_EQ(fresh->in_store("SELECT action || ' ' || acted_by || ' ' || candidate || ' ' ||"
                            " attempt_id || ' ' || reason FROM room_actions"),
            "release " + invigilator_role + " Ada " + id + " desk 1 froze");
}

// The heartbeat tells a desk where its sitting stands, as a value it can
// act on: under way, released, gone on at another desk (the old desk's
// handle), finished by the invigilator. None of it is an error to retry.
TEST_F(ExamRoom, TheHeartbeatSaysWhereTheSittingStands) {
  const json first = begin("Ada");
  const std::string id = first["attempt_id"], first_handle = first["handle"];
  const auto standing = [&](const std::string& handle) {
    const Called beat = as_desk("SELECT quiz_heartbeat($1)", {handle});
    EXPECT_TRUE(beat.ok) << beat.value;
    const json told = json::parse(beat.value);
    return told.value("state", std::string("-")) + " " +
           (told.contains("ended_by") && told["ended_by"].is_string()
                ? told["ended_by"].get<std::string>()
                : "-");
  };
  EXPECT_EQ(standing(first_handle), "sitting -");
  ASSERT_TRUE(as_invigilator("SELECT quiz_release($1, NULL)", {id}).ok);
  EXPECT_EQ(standing(first_handle), "released -");
  const Called taken =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-42', 'desk-2')");
  ASSERT_TRUE(taken.ok) << taken.value;
  const std::string handle = json::parse(taken.value)["handle"];
  EXPECT_EQ(standing(first_handle), "moved -");
  EXPECT_EQ(standing(handle), "sitting -");
  ASSERT_TRUE(as_invigilator("SELECT quiz_end_sitting($1, NULL)", {id}).ok);
  EXPECT_EQ(standing(handle), "finished invigilator");
  EXPECT_EQ(standing(first_handle), "moved -");
}

// Extra time: granted before a sitting, it is there at its start; granted
// during one, the desk's next word with the server tells it; an exam
// without a limit and nonsense minutes are refused.
TEST_F(ExamRoom, ExtraTimeBeforeAndDuringASitting) {
  const Called before =
      as_invigilator("SELECT quiz_grant_time('Fire safety 2027', 'Ada', 5, 'accommodation')");
  ASSERT_TRUE(before.ok) << before.value;
  EXPECT_EQ(json::parse(before.value)["attempt_id"], nullptr);
  const json sitting = begin("Ada");
  const std::string id = sitting["attempt_id"];
  EXPECT_GT(sitting["ms_left"].get<long long>(), (15 * 60 - 10) * 1000);
  EXPECT_EQ(json::parse(as_invigilator("SELECT quiz_grant_time('Fire safety 2027', 'Ada', 3, '')")
                            .value)["attempt_id"],
            id);
  const Called beat = as_desk("SELECT quiz_heartbeat($1)", {sitting["handle"]});
  ASSERT_TRUE(beat.ok) << beat.value;
  EXPECT_GT(json::parse(beat.value)["ms_left"].get<long long>(), (18 * 60 - 10) * 1000);
  EXPECT_LE(json::parse(beat.value)["ms_left"].get<long long>(), 18 * 60 * 1000);
  EXPECT_GE(json::parse(begin("Bea")["ms_left"].dump()).get<long long>(), 0);
  EXPECT_LE(begin("Cy")["ms_left"].get<long long>(), 10 * 60 * 1000) << "no one else's grant";

  for (const char* minutes : {"0", "-5", "1441"}) {
    const Called odd = as_invigilator(
        "SELECT quiz_grant_time('Fire safety 2027', 'Ada', $1::integer, NULL)", {minutes});
    EXPECT_EQ(odd.state, "QZ001") << minutes;
  }
  json untimed = exam_json(std::string(64, '3'), std::nullopt);
  untimed["title"] = "Open book";
  untimed.erase("time_limit");
  ASSERT_EQ(admin_store->publish(untimed.dump()), PublishOutcome::kNew);
  const Called no_limit = as_invigilator("SELECT quiz_grant_time('Open book', 'Ada', 5, NULL)");
  EXPECT_EQ(no_limit.value, "The exam \"Open book\" has no time limit.");
  EXPECT_EQ(fresh->in_store("SELECT string_agg(action || ' ' || minutes || ' ' ||"
                            " coalesce(attempt_id::text, '-') || ' ' || coalesce(reason, '-'),"
                            " ',' ORDER BY acted_at) FROM room_actions"),
            "grant 5 - accommodation,grant 3 " + id + " -");
}

// Extra time from the room's window goes to the sitting chosen by its id,
// running or released, and to no other; a finished or untimed one refuses.
TEST_F(ExamRoom, ExtraTimeForTheSittingChosen) {
  const json ada = begin("Ada"), bea = begin("Bea");
  const std::string ada_id = ada["attempt_id"], bea_id = bea["attempt_id"];
  ASSERT_TRUE(as_invigilator("SELECT quiz_grant_sitting($1, 7, 'chosen')", {bea_id}).ok);
  const auto ms_left = [&](const json& sitting) {
    return json::parse(as_desk("SELECT quiz_heartbeat($1)", {sitting["handle"]}).value)["ms_left"]
        .get<long long>();
  };
  EXPECT_LE(ms_left(ada), 10 * 60 * 1000);
  EXPECT_GT(ms_left(bea), (17 * 60 - 10) * 1000);
  ASSERT_TRUE(as_invigilator("SELECT quiz_release($1, NULL)", {ada_id}).ok);
  ASSERT_TRUE(as_invigilator("SELECT quiz_grant_sitting($1, 2, NULL)", {ada_id}).ok);
  EXPECT_GT(seconds_left(ada_id), 11 * 60) << "a released sitting keeps what it is granted";

  ASSERT_TRUE(as_invigilator("SELECT quiz_end_sitting($1, NULL)", {bea_id}).ok);
  EXPECT_EQ(as_invigilator("SELECT quiz_grant_sitting($1, 5, NULL)", {bea_id}).value,
            "The sitting " + bea_id + " is finished already.");
  EXPECT_EQ(as_invigilator("SELECT quiz_grant_sitting($1, 0, NULL)", {ada_id}).state, "QZ001");
  EXPECT_EQ(as_desk("SELECT quiz_grant_sitting($1, 5, NULL)", {ada_id}).state, "42501");
  EXPECT_EQ(fresh->in_store("SELECT string_agg(candidate || ' ' || minutes, ',' ORDER BY acted_at)"
                            " FROM room_actions WHERE action = 'grant'"),
            "Bea 7,Ada 2");
}

// The invigilator ends a sitting: it is marked as it stands, kept as ended
// by the invigilator; the desk learns it at its next word and gets the
// result; a finished sitting can be neither ended nor released again. A
// sitting past its deadline that no desk submitted shows as over time.
TEST_F(ExamRoom, AnEndedSittingAndOneOverTime) {
  const json sitting = begin("Ada");
  const std::string id = sitting["attempt_id"], handle = sitting["handle"];
  ASSERT_TRUE(choose(handle, 0, 0, 1).ok);
  const Called ended = as_invigilator("SELECT quiz_end_sitting($1, 'left the room')", {id});
  ASSERT_TRUE(ended.ok) << ended.value;
  EXPECT_EQ(json::parse(ended.value)["ended_by"], "invigilator");
  EXPECT_EQ(json::parse(ended.value)["score"], 1);
  EXPECT_FALSE(json::parse(ended.value).contains("key")) << "the key is no invigilator's";
  EXPECT_EQ(json::parse(as_desk("SELECT quiz_heartbeat($1)", {handle}).value)["submitted"], true);
  EXPECT_EQ(submit(handle)["ended_by"], "invigilator");
  for (const std::string call : {"quiz_end_sitting", "quiz_release"}) {
    const Called again = as_invigilator("SELECT " + call + "($1, NULL)", {id});
    EXPECT_EQ(again.value, "The sitting " + id + " is finished already.") << call;
  }
  const std::string late = begin("Bea")["attempt_id"];
  clock_ahead("11 minutes");
  EXPECT_EQ(room(), std::vector<std::string>(
                        {id + "|Ada|desk-1|1|4|ended", late + "|Bea|desk-1|0|4|over time"}));
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM attempts WHERE ended_by = 'invigilator'"), "1");
}

}  // namespace

// An exam sat by tickets, as desks with the desks' password would try it.
class TicketRoom : public ExamRoom {
 protected:
  void SetUp() override {
    ExamRoom::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    json exam = exam_json(std::string(64, '7'), "50");
    exam["tickets"] = true;
    exam["attempts"] = 1;
    ASSERT_EQ(admin_store->publish(exam.dump()), PublishOutcome::kNew);
    json roster = json::array({{{"candidate", "Ada"}, {"candidate_id", "A1"}},
                               {{"candidate", "Ada"}, {"candidate_id", "A2"}},
                               {{"candidate", "Ben"}}});
    admin_store->each_issued_ticket(
        "Fire safety 2027", roster.dump(), false, [&](const AttemptStore::TextRow& row) {
          ticket[row.at(1).value_or("") + row.at(0).value_or("")] = row.at(2).value_or("");
        });
  }
  // The refusal the server answers with, "began", or the error's message.
  std::string begin_at(const std::string& desk, const std::string& typed,
                       const std::string& code = "ember-42") {
    const Called begun =
        as_desk("SELECT quiz_begin_sitting('Fire safety 2027', $1, $2, $3)", {typed, code, desk});
    if (!begun.ok) return begun.value;
    const json reply = json::parse(begun.value);
    if (reply.contains("refused")) return reply["refused"];
    last = reply;
    return "began";
  }
  std::vector<std::string> states() {
    return as_invigilator(
               "SELECT candidate, coalesce(candidate_id, '-'), state FROM "
               "quiz_ticket_states('Fire safety 2027')")
        .rows;
  }
  std::map<std::string, std::string> ticket;  // by candidate id + name
  json last;                                  // the last sitting begun
};

TEST_F(TicketRoom, ATicketIsItsCandidateWhereverItIsTypedAndOnlyAsOftenAsAllowed) {
  const std::string& a1 = ticket["A1Ada"];
  // XXXX-XXXX-XX, from the 32 characters that cannot be read for each other.
  ASSERT_EQ(a1.size(), 12u) << a1;
  for (std::size_t at = 0; at < a1.size(); ++at) {
    const bool dash = at == 4 || at == 9;
    EXPECT_TRUE(dash ? a1[at] == '-'
                     : std::string_view("23456789ABCDEFGHJKLMNPQRSTUVWXYZ").find(a1[at]) !=
                           std::string_view::npos)
        << a1;
  }
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM tickets WHERE ticket_sha256 LIKE '%" +
                            a1.substr(0, 4) + "%' OR candidate_key = '" + a1 + "'"),
            "0")
      << "kept only hashed";
  EXPECT_EQ(begin_at("desk-1", "Ada"), "The ticket is not one of this exam's.")
      << "a name is no ticket";
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM failed_begins"), "1") << "and counts as a guess";

  // Typed as read: lower case, without its dashes.
  std::string typed = a1;
  std::erase(typed, '-');
  for (char& c : typed) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  ASSERT_EQ(begin_at("desk-1", typed), "began");
  EXPECT_EQ(last["candidate"], "Ada");
  const std::string first_handle = last["handle"], attempt = last["attempt_id"];
  ASSERT_TRUE(choose(first_handle, 0, 0, 1).ok);
  EXPECT_EQ(states(), std::vector<std::string>({"Ada|A1|in use", "Ada|A2|issued", "Ben|-|issued"}));

  // Begun again elsewhere: the same sitting, its answers and its clock.
  clock_ahead("3 minutes");
  ASSERT_EQ(begin_at("desk-2", a1), "began");
  EXPECT_EQ(last["attempt_id"], attempt);
  EXPECT_EQ(last["choices"].size(), 1u);
  EXPECT_LE(last["ms_left"].get<long long>(), 7 * 60 * 1000) << "no fresh clock";
  EXPECT_EQ(choose(first_handle, 1, 0, 2).value, "This sitting went on at another desk.");

  // A name two candidates share grants nothing; an id does.
  const Called shared =
      as_invigilator("SELECT quiz_grant_time('Fire safety 2027', 'Ada', 5, NULL)");
  EXPECT_NE(shared.value.find("2 candidates of the roster"), std::string::npos) << shared.value;
  const Called by_id = as_invigilator("SELECT quiz_grant_time('Fire safety 2027', 'A1', 5, NULL)");
  EXPECT_EQ(json::parse(by_id.value)["attempt_id"], attempt) << by_id.value;

  const json result = submit(last["handle"]);
  EXPECT_EQ(result["score"], 1);
  EXPECT_EQ(result["key"].size(), 4u) << "a ticket's own result shows the key";
  EXPECT_EQ(states(), std::vector<std::string>({"Ada|A1|used", "Ada|A2|issued", "Ben|-|issued"}));

  // Used up: the right code and a wrong one are answered alike, and count nothing.
  const std::string used =
      "This ticket is used: its candidate has sat the 1 attempt the exam allows.";
  const std::string failed_before = fresh->in_store("SELECT count(*) FROM failed_begins");
  EXPECT_EQ(begin_at("desk-3", a1), used);
  EXPECT_EQ(begin_at("desk-3", a1, "wrong-code"), used);
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM failed_begins"), failed_before);

  // Reissued, the old ticket opens nothing.
  const std::string old_ben = ticket["Ben"];
  admin_store->each_issued_ticket(
      "Fire safety 2027", R"([{"candidate": "Ben"}])", true,
      [&](const AttemptStore::TextRow& row) { ticket["Ben"] = row.at(2).value_or(""); });
  ASSERT_NE(ticket["Ben"], old_ben);
  EXPECT_EQ(begin_at("desk-4", old_ben), "The ticket is not one of this exam's.");
  EXPECT_EQ(begin_at("desk-4", ticket["Ben"]), "began");
}

// Guessing tickets locks a desk out as wrong codes do; a lockout of the
// whole exam spares whoever holds a valid ticket. The desks' role can
// neither issue tickets nor read them.
TEST_F(TicketRoom, GuessedTicketsLockOutTheGuesserNotTheRoster) {
  // Calls cancelled early find nothing, and lock their desk out.
  ASSERT_TRUE(as_desk("SET statement_timeout = '20ms'").ok);
  for (int guess = 0; guess < 200; ++guess) {
    const Called tried =
        as_desk("SELECT quiz_begin_sitting('Fire safety 2027', $1, 'ember-42', 'guesser')",
                {"GUES-S" + std::to_string(1000 + guess)});
    EXPECT_EQ(tried.value.find("attempt_id"), std::string::npos) << tried.value;
  }
  ASSERT_TRUE(as_desk("SET statement_timeout = 0").ok);
  EXPECT_NE(begin_at("guesser", ticket["A2Ada"]).find("at this desk"), std::string::npos);

  for (int guess = 0; guess < 5; ++guess) {
    EXPECT_EQ(begin_at("desk-9", "AAAA-BBBB-C" + std::to_string(guess + 2)),
              "The ticket is not one of this exam's.");
  }
  const std::string locked = begin_at("desk-9", ticket["Ben"]);
  EXPECT_NE(locked.find("at this desk"), std::string::npos) << locked;
  for (int guess = 0; guess <= 50; ++guess) {
    begin_at("guess-" + std::to_string(guess), "ZZZZ-ZZZZ-" + std::to_string(guess));
  }
  EXPECT_NE(begin_at("desk-5", "ZZZZ-ZZZZ-ZZ").find("at this exam"), std::string::npos);
  EXPECT_EQ(begin_at("desk-5", ticket["Ben"]), "began") << "a valid ticket is no guess";
  // Nor a way round the lockout to guess the code from desk after desk.
  for (int guess = 0; guess < 5; ++guess) {
    EXPECT_EQ(begin_at("roam-" + std::to_string(guess), ticket["A2Ada"], "wrong-code"),
              "The access code is not right.");
  }
  EXPECT_EQ(begin_at("roam-9", ticket["A2Ada"]),
            "Too many wrong access codes were tried with this ticket: it begins nothing for 10 "
            "minutes.");

  for (const std::string& sql :
       {std::string("SELECT * FROM quiz_issue_tickets('Fire safety 2027', "
                    "'[{\"candidate\": \"Eve\"}]', true)"),
        std::string("SELECT * FROM quiz_ticket_states('Fire safety 2027')"),
        std::string("SELECT * FROM tickets"), std::string("SELECT * FROM ticket_secret")}) {
    const Called tried = as_desk(sql);
    EXPECT_FALSE(tried.ok) << sql;
    EXPECT_NE(tried.value.find("permission denied"), std::string::npos) << tried.value;
  }
}
