// The exam server on a real cluster, called as a desk's role calls it: the
// role may run the desks' functions and touch no table; the server draws,
// times and scores each sitting by its own key and clock.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <nlohmann/json.hpp>

#include "records/postgres_store.h"
#include "records/uuid.h"
#include "store_fixture.h"

namespace {

using nlohmann::json;

// The grants the README gives a desks' role.
std::vector<std::string> desk_grants(const std::string& database, const std::string& role) {
  return {"GRANT CONNECT ON DATABASE " + database + " TO " + role,
          "GRANT USAGE ON SCHEMA public TO " + role, "GRANT SELECT ON quiz_schema TO " + role,
          "GRANT EXECUTE ON FUNCTION quiz_exam(text), quiz_begin_sitting(text, text, text, text),"
          " quiz_record_choice(uuid, integer, integer, bigint), quiz_sitting(uuid),"
          " quiz_submit(uuid, boolean) TO " +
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
  std::string value;  // the first value, or the error's message
  std::string state;  // SQLSTATE on error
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
    std::vector<const char*> params;
    for (const auto& v : values) params.push_back(v.c_str());
    PGresult* r = PQexecParams(desk, sql.c_str(), static_cast<int>(params.size()), nullptr,
                               params.data(), nullptr, nullptr, 0);
    Called called;
    called.ok = PQresultStatus(r) == PGRES_TUPLES_OK || PQresultStatus(r) == PGRES_COMMAND_OK;
    if (called.ok) {
      if (PQntuples(r) > 0) called.value = PQgetvalue(r, 0, 0);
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
  ASSERT_TRUE(admin_store->publish(exam_json(first_id, "50").dump()));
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

// The score is the server's own count: right, wrong, right, nothing; a
// choice sent again with an older number leaves the later one; a second
// submit returns the same result and keeps one attempt.
TEST_F(ExamServer, TheServerScoresByItsOwnKeyAndKeepsOneAttempt) {
  ASSERT_TRUE(admin_store->publish(exam_json(first_id, "50").dump()));
  const std::string id = begin("Ada")["attempt_id"];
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
  ASSERT_TRUE(admin_store->publish(exam_json(first_id, std::nullopt).dump()));
  const json sitting = begin("Ada");
  const std::string id = sitting["attempt_id"];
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
  ASSERT_TRUE(admin_store->publish(exam.dump()));
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM published_exams"
                            " WHERE access_code_sha256 IS NOT NULL"
                            " AND position('ember' IN access_code_sha256) = 0"),
            "1");
  const Called wrong =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-41', 'd')");
  EXPECT_EQ(wrong.state, "QZ001");
  EXPECT_EQ(wrong.value, "The access code is not right.");
  const Called none = as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', NULL, 'd')");
  EXPECT_EQ(none.state, "QZ001");
  const Called unknown = as_desk("SELECT quiz_begin_sitting('Fire drill', 'Ada', 'ember-42', 'd')");
  EXPECT_EQ(unknown.value, "No exam named \"Fire drill\" is published on the server.");
  EXPECT_EQ(fresh->in_store("SELECT count(*) FROM sittings"), "0");

  submit(begin("Ada")["attempt_id"]);
  const Called again =
      as_desk("SELECT quiz_begin_sitting('Fire safety 2027', 'Ada', 'ember-42', 'd')");
  EXPECT_EQ(again.value,
            "Ada has 1 finished attempt of this exam, and it allows 1: it cannot be sat again.");

  const std::string second_id(64, '2');
  exam = exam_json(second_id, "75");
  exam["access_code"] = "cinder-7";
  ASSERT_TRUE(admin_store->publish(exam.dump()));
  EXPECT_FALSE(admin_store->publish(exam.dump()));  // the same version: kept once
  submit(begin("Ada", "cinder-7")["attempt_id"]);
  EXPECT_EQ(fresh->in_store("SELECT string_agg(exam_id || ' ' || coalesce(pass_mark, '-'), ','"
                            " ORDER BY finished_at) FROM attempts"),
            first_id + " 50," + second_id + " 75");
}

}  // namespace
