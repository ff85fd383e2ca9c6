-- Schema 6: exams published on the server, and the sittings of them.
-- Errors meant for the candidate carry SQLSTATE QZ001 (the sitting cannot
-- begin, or a call is malformed) and QZ002 (the sitting no longer takes
-- this: past its deadline, or submitted); the desk shows their message.

-- The server's clock, in one place: a test moves it by replacing this.
CREATE FUNCTION quiz_now() RETURNS timestamptz LANGUAGE sql VOLATILE
  AS $$ SELECT clock_timestamp() $$;

CREATE TABLE published_exams (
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
  published_by       text NOT NULL DEFAULT current_user);

CREATE INDEX published_exams_by_title ON published_exams (title, published_at);

-- shown: each question as shown, by its place in the bank and its
-- options' places; choices by position as shown and option as shown.
CREATE TABLE sittings (
  attempt_id   uuid PRIMARY KEY,
  exam_id      text NOT NULL REFERENCES published_exams (exam_id),
  candidate    text NOT NULL,
  desk         text,
  started_at   timestamptz NOT NULL,
  deadline     timestamptz,
  shown        jsonb NOT NULL,
  submitted_at timestamptz,
  last_heard   timestamptz NOT NULL);

CREATE TABLE sitting_choices (
  attempt_id uuid NOT NULL REFERENCES sittings (attempt_id),
  position   integer NOT NULL,
  chosen     integer,
  seq        bigint NOT NULL,
  chosen_at  timestamptz NOT NULL,
  PRIMARY KEY (attempt_id, position));
