// The exam server's replies as the desk reads them, without a server: what
// each says, and a reply that is not what it should be read as nothing.
#include "desk/server_replies.h"

#include <gtest/gtest.h>

// Feeds JSON written by hand to the functions that turn the server's replies into the desk's own
// types. Exam facts and results are parsed from text and come back empty when the reply is
// malformed; the parts of a sitting are read from JSON already parsed. A result also needs the
// questions that were shown, because the reply gives choices as indexes into their options.
TEST(ServerReplies, AnExamsFactsWithAndWithoutWhatIsOptional) {
  const auto full = exam_facts_from(
      R"({"title":"Fire","organisation":"Acme","intro":"Read it.","show_answers":"score-only",
          "questions":8,"time_limit":20,"pass_mark":"62.5","access_code":true})");
  ASSERT_TRUE(full);
  EXPECT_EQ(full->title, "Fire");
  EXPECT_EQ(full->organisation, "Acme");
  EXPECT_EQ(full->intro, "Read it.");
  // "score-only" reads as false: the answers are not to be shown.
  EXPECT_FALSE(full->show_answers);
  EXPECT_EQ(full->questions, 8);
  EXPECT_EQ(full->minutes, 20);
  ASSERT_TRUE(full->pass_mark);
  EXPECT_TRUE(full->access_code);

  // A field that is missing and one that is null both read as nothing. Without a word on showing
  // answers, they are shown.
  const auto bare = exam_facts_from(R"({"title":"Fire","questions":3,"time_limit":null})");
  ASSERT_TRUE(bare);
  EXPECT_TRUE(bare->show_answers);
  EXPECT_EQ(bare->organisation, std::nullopt);
  EXPECT_EQ(bare->minutes, std::nullopt);
  EXPECT_EQ(bare->pass_mark, std::nullopt);
  EXPECT_FALSE(bare->access_code);

  // Title and questions are required and their types are strict: a number for the title or "3" in
  // quotes for the count spoils the whole reply.
  for (const char* broken : {"", "[]", "{\"title\":\"Fire\"}", "{\"title\":7,\"questions\":3}",
                             "{\"title\":\"Fire\",\"questions\":\"3\"}"}) {
    EXPECT_EQ(exam_facts_from(broken), std::nullopt) << broken;
  }
}

TEST(ServerReplies, ASittingsQuestionsHandleTimeAndChoices) {
  const auto sitting = nlohmann::json::parse(
      R"({"attempt_id":"a1","handle":"h1","ms_left":61000,
          "questions":[{"prompt":"Q1?","options":["x","y"]},{"prompt":"Q2?","options":["z"]}],
          "choices":[{"position":0,"chosen":1},{"position":1,"chosen":null}]})");
  // Takes the array of questions itself, while the functions below take the whole sitting.
  const auto questions = questions_from(sitting.at("questions"));
  ASSERT_EQ(questions.size(), 2u);
  EXPECT_EQ(questions[0].options, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(questions[0].answer, "") << "the desk never holds the key";
  EXPECT_EQ(handle_of(sitting), "h1");
  // Without a handle of its own a sitting goes by its attempt id.
  EXPECT_EQ(handle_of(nlohmann::json::parse(R"({"attempt_id":"a1"})")), "a1");
  EXPECT_EQ(ms_left_from(sitting), 61000);
  // A null means no time limit, which must stay apart from 0 ms left.
  EXPECT_EQ(ms_left_from(nlohmann::json::parse(R"({"ms_left":null})")), std::nullopt);
  // A question confirmed with nothing chosen stays in the map with an empty value; one not yet
  // confirmed would have no entry at all.
  EXPECT_EQ(choices_of(sitting), (std::map<int, std::optional<int>>{{0, 1}, {1, std::nullopt}}));
  EXPECT_TRUE(choices_of(nlohmann::json::parse("{}")).empty());
}

TEST(ServerReplies, AResultWithTheKeyOrMarkedOnlyRightOrWrong) {
  const std::vector<Question> shown = {
      {"Q1?", {"a", "b"}, ""}, {"Q2?", {"c", "d"}, ""}, {"Q3?", {"e", "f"}, ""}};
  // With the key, each question gets its right answer whatever was chosen: the second was answered
  // "d" and still names "c".
  const auto keyed = result_from(
      R"({"percent":"33.33%","passed":false,"key":["b","c","e"],
          "answers":[{"chosen":1,"is_correct":true},{"chosen":1,"is_correct":false},
                     {"chosen":null,"is_correct":false}]})",
      shown);
  ASSERT_TRUE(keyed);
  EXPECT_EQ(keyed->keyed[0].answer, "b");
  EXPECT_EQ(keyed->keyed[1].answer, "c");
  EXPECT_EQ(keyed->counted, (std::map<int, std::optional<int>>{{0, 1}, {1, 1}, {2, std::nullopt}}));
  EXPECT_EQ(keyed->percent, "33.33%");
  // False and empty are different: false is an attempt that failed, empty one without a verdict,
  // as in the reply below.
  EXPECT_EQ(keyed->passed, false);

  // Without the key (score-only), only a right choice names its answer; a
  // wrong one names none of the options, nor does a choice out of range.
  const auto marked = result_from(
      R"({"percent":"33.33%","passed":null,"key":null,
          "answers":[{"chosen":0,"is_correct":true},{"chosen":1,"is_correct":false},
                     {"chosen":-1,"is_correct":true}]})",
      shown);
  ASSERT_TRUE(marked);
  EXPECT_EQ(marked->keyed[0].answer, "a");
  EXPECT_EQ(marked->keyed[1].answer, "");
  // Index -1 is marked right but points at no option; it must be checked before it is used to look
  // up the text.
  EXPECT_EQ(marked->keyed[2].answer, "");
  EXPECT_EQ(marked->passed, std::nullopt);

  // The third lacks its answers and the fourth gives the percent as a number where text is
  // expected.
  for (const char* broken : {"", "{}", R"({"percent":"1%","passed":null,"key":null})",
                             R"({"percent":1,"passed":null,"key":null,"answers":[]})"}) {
    EXPECT_EQ(result_from(broken, shown), std::nullopt) << broken;
  }
}
