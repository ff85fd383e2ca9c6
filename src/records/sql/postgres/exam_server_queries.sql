-- The exam server's statements: publishing, the lists, and the desks' and
-- the invigilator's calls, each with all its arguments bound.

-- name: publish
-- $1 the exam as JSON whose keys are the columns; $2 and $3 the access
-- code's salt and hash (none for an exam without a code). An exam that
-- does not say it is sat by tickets is sat by names.
INSERT INTO published_exams (exam_id, title, organisation, intro, certificate_title,
                             show_answers, attempts, time_limit, pass_mark, shuffle,
                             draw, bank_sha256, bank_file, questions,
                             access_code_salt, access_code_sha256, tickets)
SELECT e.exam_id, e.title, e.organisation, e.intro, e.certificate_title,
       e.show_answers, e.attempts, e.time_limit, e.pass_mark, e.shuffle,
       e.draw, e.bank_sha256, e.bank_file, e.questions, $2, $3, coalesce(e.tickets, false)
FROM jsonb_populate_record(NULL::published_exams, $1::jsonb) AS e
ON CONFLICT (exam_id) DO NOTHING;

-- name: set_access_code
UPDATE published_exams SET access_code_salt = $2, access_code_sha256 = $3
WHERE exam_id = $1;

-- name: each_published
SELECT title, exam_id,
       least(coalesce(draw, jsonb_array_length(questions)),
             jsonb_array_length(questions))::text,
       to_char(published_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"')
FROM published_exams
ORDER BY published_at DESC, exam_id;

-- name: each_room_sitting
SELECT attempt_id::text, candidate, coalesce(desk, ''), exam,
       to_char(started_at AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
       answered::text, questions::text, coalesce(seconds_left::text, ''),
       to_char(last_heard AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"'),
       state, coalesce(score::text, ''), coalesce(percent, ''), coalesce(passed::text, '')
FROM quiz_room();

-- The desks' calls.

-- name: exam
SELECT quiz_exam($1)::text;

-- name: begin
SELECT quiz_begin_sitting($1, $2, $3, $4)::text;

-- name: choice
SELECT quiz_record_choice($1::uuid, $2::integer, $3::integer, $4::bigint)::text;

-- name: sitting
SELECT quiz_sitting($1::uuid)::text;

-- name: submit
SELECT quiz_submit($1::uuid, $2::boolean)::text;

-- name: heartbeat
SELECT quiz_heartbeat($1::uuid)::text;

-- The invigilator's calls.

-- name: grant
SELECT quiz_grant_time($1, $2, $3::integer, $4)::text;

-- name: grant_sitting
SELECT quiz_grant_sitting($1::uuid, $2::integer, $3)::text;

-- name: release
SELECT quiz_release($1::uuid, $2)::text;

-- name: end
SELECT quiz_end_sitting($1::uuid, $2)::text;

-- name: lift
SELECT quiz_lift_lockout($1, $2)::text;

-- The administrator's and the invigilator's tickets.

-- name: issue_tickets
SELECT candidate, coalesce(candidate_id, ''), coalesce(ticket, '')
FROM quiz_issue_tickets($1, $2::jsonb, $3::boolean);

-- name: each_ticket_state
SELECT candidate, coalesce(candidate_id, ''), state, finished::text
FROM quiz_ticket_states($1);

-- name: each_room_lockout
SELECT exam, coalesce(desk, ''),
       to_char(until AT TIME ZONE 'UTC', 'YYYY-MM-DD"T"HH24:MI:SS"Z"')
FROM quiz_room_lockouts();
