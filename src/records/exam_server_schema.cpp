/*
 * Holds the server's side of an exam as an ordered list of SQL statements, with the signatures of
 * the functions a desk calls. A sitting is begun, takes choices and is submitted; its row keeps
 * the drawn order as places in the bank, from which later calls rebuild the questions. With shown
 * {"question": 4, "options": [2, 0, 1]}, a choice of 0 means option 2 of bank question 4, all
 * counted from 0. Recording and submitting lock that row first, so a choice is either stored
 * before the marking or refused after it. Submitting writes the marked attempt and its answers,
 * and the result is read back from those.
 */
#include "records/exam_server_schema.h"

namespace {

// Errors meant for the candidate carry SQLSTATE QZ001 (the sitting cannot
// begin, or a call is malformed) and QZ002 (the sitting no longer takes
// this: past its deadline, or submitted); the desk shows their message.
constexpr const char* kStatements[] = {
    // The server's clock, in one place: a test moves it by replacing this.
    R"(CREATE FUNCTION quiz_now() RETURNS timestamptz LANGUAGE sql VOLATILE
         AS $$ SELECT clock_timestamp() $$)",
    R"(CREATE TABLE published_exams (
         exam_id            text PRIMARY KEY,
         title              text NOT NULL,
         organisation       text,
         intro              text,
         certificate_title  text,
         show_answers       text NOT NULL CHECK (show_answers IN ('all', 'score-only')),
         attempts           integer CHECK (attempts > 0),
         time_limit         integer CHECK (time_limit > 0),
         pass_mark          text,
         shuffle            text NOT NULL
                            CHECK (shuffle IN ('none', 'questions', 'options', 'both')),
         draw               integer CHECK (draw > 0),
         bank_sha256        text NOT NULL,
         bank_file          text,
         questions          jsonb NOT NULL CHECK (jsonb_typeof(questions) = 'array'
                                                  AND jsonb_array_length(questions) > 0),
         access_code_salt   text,
         access_code_sha256 text,
         published_at       timestamptz NOT NULL DEFAULT clock_timestamp(),
         published_by       text NOT NULL DEFAULT current_user))",
    R"(CREATE INDEX published_exams_by_title ON published_exams (title, published_at))",
    // shown: each question as shown, by its place in the bank and its
    // options' places; choices by position as shown and option as shown.
    R"(CREATE TABLE sittings (
         attempt_id   uuid PRIMARY KEY,
         exam_id      text NOT NULL REFERENCES published_exams (exam_id),
         candidate    text NOT NULL,
         desk         text,
         started_at   timestamptz NOT NULL,
         deadline     timestamptz,
         shown        jsonb NOT NULL,
         submitted_at timestamptz,
         last_heard   timestamptz NOT NULL))",
    R"(CREATE TABLE sitting_choices (
         attempt_id uuid NOT NULL REFERENCES sittings (attempt_id),
         position   integer NOT NULL,
         chosen     integer,
         seq        bigint NOT NULL,
         chosen_at  timestamptz NOT NULL,
         PRIMARY KEY (attempt_id, position)))",
    R"(CREATE FUNCTION quiz_published(exam_name text) RETURNS published_exams
         LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
       DECLARE
         e published_exams%ROWTYPE;
       BEGIN
         SELECT * INTO e FROM published_exams WHERE title = exam_name
          ORDER BY published_at DESC, exam_id LIMIT 1;
         IF NOT FOUND THEN
           RAISE EXCEPTION 'No exam named "%" is published on the server.', exam_name
             USING ERRCODE = 'QZ001';
         END IF;
         RETURN e;
       END $$)",
    R"(CREATE FUNCTION quiz_ms_left(s sittings) RETURNS bigint
         LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
         SELECT CASE WHEN s.deadline IS NULL THEN NULL
                ELSE greatest(0, floor(extract(epoch FROM s.deadline - quiz_now()) * 1000))::bigint
                END $$)",
    R"(CREATE FUNCTION quiz_shown_questions(e published_exams, s sittings) RETURNS jsonb
         LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
         SELECT coalesce(jsonb_agg(jsonb_build_object(
                  'prompt', e.questions -> (q ->> 'question')::int ->> 'prompt',
                  'options', (SELECT jsonb_agg(e.questions -> (q ->> 'question')::int
                                               -> 'options' -> (o #>> '{}')::int ORDER BY k)
                                FROM jsonb_array_elements(q -> 'options')
                                     WITH ORDINALITY AS opts(o, k)))
                  ORDER BY n), '[]'::jsonb)
           FROM jsonb_array_elements(s.shown) WITH ORDINALITY AS shown(q, n) $$)",
    // What the intro tells before a sitting begins.
    R"(CREATE FUNCTION quiz_exam(exam_name text) RETURNS json
         LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
       DECLARE
         e published_exams := quiz_published(exam_name);
       BEGIN
         RETURN json_build_object(
           'exam_id', e.exam_id, 'title', e.title, 'organisation', e.organisation,
           'intro', e.intro, 'certificate_title', e.certificate_title,
           'show_answers', e.show_answers,
           'questions', least(coalesce(e.draw, jsonb_array_length(e.questions)),
                              jsonb_array_length(e.questions)),
           'time_limit', e.time_limit, 'pass_mark', e.pass_mark,
           'access_code', e.access_code_sha256 IS NOT NULL);
       END $$)",
    R"(CREATE FUNCTION quiz_sitting_json(s sittings) RETURNS json
         LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
         SELECT json_build_object(
           'attempt_id', s.attempt_id, 'exam_id', e.exam_id, 'exam', e.title,
           'candidate', s.candidate, 'ms_left', quiz_ms_left(s),
           'submitted', s.submitted_at IS NOT NULL,
           'questions', quiz_shown_questions(e, s),
           'choices', (SELECT coalesce(json_agg(json_build_object('position', c.position,
                                                                   'chosen', c.chosen)
                                                ORDER BY c.position), '[]'::json)
                         FROM sitting_choices c WHERE c.attempt_id = s.attempt_id))
           FROM published_exams e WHERE e.exam_id = s.exam_id $$)",
    // A sitting begins: the order drawn here, the deadline by the server's clock.
    R"(CREATE FUNCTION quiz_begin_sitting(exam_name text, who text, code text, desk_name text)
         RETURNS json
         LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
       DECLARE
         e published_exams := quiz_published(exam_name);
         s sittings;
         finished bigint;
         bank_size int := jsonb_array_length(e.questions);
         shuffled boolean := e.shuffle IN ('questions', 'both') OR e.draw IS NOT NULL;
         options_shuffled boolean := e.shuffle IN ('options', 'both');
       BEGIN
         IF who IS NULL OR btrim(who) = '' OR length(who) > 200 OR who ~ '[[:cntrl:]]' THEN
           RAISE EXCEPTION 'A candidate''s name is needed.' USING ERRCODE = 'QZ001';
         END IF;
         IF e.access_code_sha256 IS NOT NULL AND (code IS NULL OR
            encode(sha256(convert_to(e.access_code_salt || code, 'UTF8')), 'hex')
              <> e.access_code_sha256) THEN
           PERFORM pg_sleep(1);  -- a guess a second, per connection
           RAISE EXCEPTION 'The access code is not right.' USING ERRCODE = 'QZ001';
         END IF;
         IF e.attempts IS NOT NULL THEN
           finished := quiz_finished_attempts(who, e.title);
           IF finished >= e.attempts THEN
             RAISE EXCEPTION '% has % finished attempt% of this exam, and it allows %: it cannot be sat again.',
               who, finished, CASE WHEN finished = 1 THEN '' ELSE 's' END, e.attempts
               USING ERRCODE = 'QZ001';
           END IF;
         END IF;
         s.attempt_id := gen_random_uuid();
         s.exam_id := e.exam_id;
         s.candidate := who;
         s.desk := left(desk_name, 200);
         s.started_at := quiz_now();
         s.last_heard := s.started_at;
         s.deadline := s.started_at + make_interval(mins => e.time_limit);
         SELECT jsonb_agg(jsonb_build_object('question', q.i, 'options', q.options) ORDER BY q.rank)
           INTO s.shown
           FROM (SELECT i, rank, (SELECT jsonb_agg(k ORDER BY CASE WHEN options_shuffled
                                                               THEN random() ELSE k END)
                                    FROM generate_series(0, jsonb_array_length(
                                           e.questions -> i -> 'options') - 1) AS k) AS options
                   FROM (SELECT i, CASE WHEN shuffled THEN random() ELSE i END AS rank
                           FROM generate_series(0, bank_size - 1) AS i
                          ORDER BY rank LIMIT coalesce(e.draw, bank_size)) AS drawn) AS q;
         INSERT INTO sittings VALUES (s.*);
         RETURN quiz_sitting_json(s);
       END $$)",
    // A choice counts only before the deadline and before the submit; a
    // choice sent again (the desk resends after an outage) never replaces a
    // later one.
    R"(CREATE FUNCTION quiz_record_choice(attempt uuid, shown_position int, option_shown int,
                                          sequence bigint) RETURNS json
         LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
       DECLARE
         s sittings;
         now timestamptz := quiz_now();
       BEGIN
         SELECT * INTO s FROM sittings WHERE attempt_id = attempt FOR UPDATE;
         IF NOT FOUND THEN
           RAISE EXCEPTION 'The server holds no such sitting.' USING ERRCODE = 'QZ001';
         END IF;
         IF s.submitted_at IS NOT NULL THEN
           RAISE EXCEPTION 'The exam was submitted: the choice was not counted.'
             USING ERRCODE = 'QZ002';
         END IF;
         IF now >= s.deadline THEN
           RAISE EXCEPTION 'The time limit had passed: the choice was not counted.'
             USING ERRCODE = 'QZ002';
         END IF;
         IF shown_position IS NULL OR shown_position < 0
            OR shown_position >= jsonb_array_length(s.shown) OR sequence IS NULL
            OR option_shown < 0
            OR option_shown >= jsonb_array_length(s.shown -> shown_position -> 'options') THEN
           RAISE EXCEPTION 'The choice is not one of the sitting''s.' USING ERRCODE = 'QZ001';
         END IF;
         INSERT INTO sitting_choices AS c VALUES (attempt, shown_position, option_shown, sequence, now)
           ON CONFLICT (attempt_id, position) DO UPDATE
           SET chosen = excluded.chosen, seq = excluded.seq, chosen_at = excluded.chosen_at
           WHERE c.seq < excluded.seq;
         UPDATE sittings SET last_heard = now WHERE attempt_id = attempt;
         RETURN json_build_object('ms_left', quiz_ms_left(s));
       END $$)",
    R"(CREATE FUNCTION quiz_sitting(attempt uuid) RETURNS json
         LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
       DECLARE
         s sittings;
       BEGIN
         SELECT * INTO s FROM sittings WHERE attempt_id = attempt;
         IF NOT FOUND THEN
           RAISE EXCEPTION 'The server holds no such sitting.' USING ERRCODE = 'QZ001';
         END IF;
         RETURN quiz_sitting_json(s);
       END $$)",
    // The result as kept: the score from the server's own key, the key
    // itself only when the exam shows answers.
    R"(CREATE FUNCTION quiz_result_json(s sittings) RETURNS json
         LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
         SELECT json_build_object(
           'attempt_id', a.attempt_id, 'score', a.score, 'questions', a.questions,
           'percent', a.percent, 'pass_mark', a.pass_mark, 'passed', a.passed,
           'ended_by', a.ended_by,
           'answers', (SELECT json_agg(json_build_object(
                                 'chosen', c.chosen, 'is_correct', r.is_correct)
                               ORDER BY r.shown_position)
                         FROM answers r LEFT JOIN sitting_choices c
                           ON c.attempt_id = r.attempt_id AND c.position = r.shown_position
                        WHERE r.attempt_id = a.attempt_id),
           'key', CASE WHEN e.show_answers = 'all' THEN
                    (SELECT json_agg(r.correct_answer ORDER BY r.shown_position)
                       FROM answers r WHERE r.attempt_id = a.attempt_id) END)
           FROM attempts a JOIN published_exams e ON e.exam_id = s.exam_id
          WHERE a.attempt_id = s.attempt_id $$)",
    R"(CREATE FUNCTION quiz_percent(score int, questions int) RETURNS text
         LANGUAGE sql IMMUTABLE AS $$
         SELECT CASE WHEN p LIKE '%.%' THEN p ELSE p || '.0' END || '%'
           FROM (SELECT trim_scale(round(100.0 * score / questions, 2))::text AS p) AS t $$)",
    // Each question of a sitting as marked by the server's key.
    R"(CREATE FUNCTION quiz_marked(e published_exams, s sittings)
         RETURNS TABLE (at_shown int, in_bank int, prompt text, chosen text,
                        correct text, options_shown text)
         LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
         SELECT (n - 1)::int, (q ->> 'question')::int,
                e.questions -> (q ->> 'question')::int ->> 'prompt',
                e.questions -> (q ->> 'question')::int -> 'options'
                  -> (q -> 'options' ->> c.chosen)::int #>> '{}',
                e.questions -> (q ->> 'question')::int ->> 'answer',
                (SELECT json_agg(e.questions -> (q ->> 'question')::int -> 'options'
                                 -> (o #>> '{}')::int ORDER BY k)
                   FROM jsonb_array_elements(q -> 'options') WITH ORDINALITY AS opts(o, k))::text
           FROM jsonb_array_elements(s.shown) WITH ORDINALITY AS shown(q, n)
           LEFT JOIN sitting_choices c ON c.attempt_id = s.attempt_id AND c.position = n - 1 $$)",
    // The end of a sitting, once: a second submit returns the same result.
    R"(CREATE FUNCTION quiz_submit(attempt uuid, by_time boolean) RETURNS json
         LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
       DECLARE
         s sittings;
         e published_exams;
         now timestamptz := quiz_now();
         right_count int;
         total int;
         pct text;
       BEGIN
         SELECT * INTO s FROM sittings WHERE attempt_id = attempt FOR UPDATE;
         IF NOT FOUND THEN
           RAISE EXCEPTION 'The server holds no such sitting.' USING ERRCODE = 'QZ001';
         END IF;
         IF s.submitted_at IS NULL THEN
           SELECT * INTO e FROM published_exams WHERE exam_id = s.exam_id;
           SELECT count(*) FILTER (WHERE m.chosen = m.correct), count(*)
             INTO right_count, total FROM quiz_marked(e, s) AS m;
           pct := quiz_percent(right_count, total);
           INSERT INTO attempts (attempt_id, candidate, started_at, finished_at, ended_by,
                                 bank_sha256, score, questions, percent, pass_mark, passed,
                                 exam, exam_id, bank_file)
             VALUES (s.attempt_id, s.candidate, s.started_at, least(now, s.deadline),
                     CASE WHEN by_time OR now >= s.deadline THEN 'time' ELSE 'confirm' END,
                     e.bank_sha256, right_count, total, pct, e.pass_mark,
                     CASE WHEN e.pass_mark IS NOT NULL
                          THEN rtrim(pct, '%')::numeric >= e.pass_mark::numeric END,
                     e.title, e.exam_id, e.bank_file);
           INSERT INTO answers (attempt_id, position, prompt, chosen, correct_answer, is_correct,
                                shown_position, options_shown)
             SELECT s.attempt_id, m.in_bank, m.prompt, m.chosen, m.correct,
                    m.chosen IS NOT NULL AND m.chosen = m.correct, m.at_shown, m.options_shown
               FROM quiz_marked(e, s) AS m;
           UPDATE sittings SET submitted_at = now, last_heard = now WHERE attempt_id = attempt;
         END IF;
         RETURN quiz_result_json(s);
       END $$)",
    // PostgreSQL lets anyone execute a new function: these, no one but
    // their owner, until the desks' role is granted its own.
    R"(REVOKE EXECUTE ON FUNCTION quiz_now(), quiz_published(text), quiz_ms_left(sittings),
         quiz_shown_questions(published_exams, sittings), quiz_exam(text),
         quiz_sitting_json(sittings), quiz_begin_sitting(text, text, text, text),
         quiz_record_choice(uuid, integer, integer, bigint), quiz_sitting(uuid),
         quiz_result_json(sittings), quiz_percent(integer, integer),
         quiz_marked(published_exams, sittings), quiz_submit(uuid, boolean) FROM PUBLIC)",
};

// PostgreSQL identifies a function by its name and argument types, so a parameter type changed in
// kStatements must be changed here and in the REVOKE as well. These functions are SECURITY
// DEFINER: the helpers they call, such as quiz_published and quiz_marked, then run with the
// owner's rights and need no grant of their own. The helpers are not SECURITY DEFINER, so a grant
// on one would not by itself open the tables it reads. The attempt_id in the JSON of
// quiz_begin_sitting is what the three functions after it take to find the sitting.
constexpr const char* kDeskFunctions[] = {
    "quiz_exam(text)",
    "quiz_begin_sitting(text, text, text, text)",
    "quiz_record_choice(uuid, integer, integer, bigint)",
    "quiz_sitting(uuid)",
    "quiz_submit(uuid, boolean)",
};

}  // namespace

// The statements must run in this order. sittings references published_exams, and PostgreSQL by
// default checks the body of a LANGUAGE sql function as it is created: quiz_sitting_json needs
// quiz_ms_left and quiz_shown_questions before it, and quiz_result_json needs the attempts and
// answers tables to exist already. A plpgsql body looks up the functions it calls only when it
// runs, so quiz_finished_attempts may be created later, but before a sitting of an exam with a
// limit on attempts begins. The REVOKE comes last because it names functions created above it.
// Nothing here says IF NOT EXISTS, so running the list twice on one schema fails.
std::span<const char* const> exam_server_statements() {
  return kStatements;
}

// The span covers a constant array of string literals, so it stays valid for the whole run and the
// caller frees nothing. A GRANT built from an entry works only once the statements have created
// that function. The REVOKE takes the right from PUBLIC alone, so it leaves a grant made to a role
// in place. A function that desks are to call directly needs an entry here and, since its caller
// has no rights to the tables by this grant, SECURITY DEFINER with a pinned search_path like the
// others.
std::span<const char* const> exam_server_desk_functions() {
  return kDeskFunctions;
}
