-- The functions through which a desk sits a published exam without ever
-- holding its key, and those of the exam room's invigilator. Each runs with
-- its owner's rights, its search_path pinned (temporary objects last) and
-- its tables named with their schema, and is executable by no one until an
-- administrator grants it to the desks' or the invigilators' role.
-- Every --init-store applies them again (CREATE OR REPLACE keeps the grants),
-- so a mended function reaches a store without a new schema version.

-- The forms of functions whose arguments have since changed go, so that
-- none stays beside its successor.
DO $$
  DECLARE
    old_form text;
  BEGIN
    FOREACH old_form IN ARRAY ARRAY['quiz_begin_lockout(published_exams, text)',
                                    'quiz_failed_begin(published_exams, text)'] LOOP
      IF to_regprocedure(old_form) IS NOT NULL THEN
        EXECUTE 'DROP FUNCTION ' || old_form;
      END IF;
    END LOOP;
  END $$;

CREATE OR REPLACE FUNCTION quiz_published(exam_name text) RETURNS public.published_exams
    LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
  DECLARE
    e public.published_exams%ROWTYPE;
  BEGIN
    SELECT * INTO e FROM public.published_exams WHERE title = exam_name
     ORDER BY published_at DESC, exam_id LIMIT 1;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'No exam named "%" is published on the server.', exam_name
        USING ERRCODE = 'QZ001';
    END IF;
    RETURN e;
  END $$;

-- A candidate's or a desk's name as the server keeps it: NFC, the blanks
-- around it gone, runs of spaces made one; refused if it holds what would
-- let it pass for another name (control, invisible and direction characters,
-- no-break spaces; the joiners U+200C and U+200D are spelling). The desk
-- holds names to the same rules.
CREATE OR REPLACE FUNCTION quiz_clean_name(given text, what text) RETURNS text
    LANGUAGE plpgsql IMMUTABLE SET search_path = public, pg_temp AS $$
  DECLARE
    cleaned text := normalize(regexp_replace(btrim(given, ' '), ' {2,}', ' ', 'g'), NFC);
  BEGIN
    IF cleaned IS NULL OR cleaned = '' THEN
      RAISE EXCEPTION '% is needed.', what USING ERRCODE = 'QZ001';
    END IF;
    IF cleaned ~ '[[:cntrl:]\u0080-\u009F\u00A0\u00AD\u061C\u180E\u2007\u200B\u200E\u200F\u2028-\u202F\u2060\u2066-\u2069\uFEFF]' THEN
      RAISE EXCEPTION '% holds a control or invisible character, a direction control or a no-break space.',
        what USING ERRCODE = 'QZ001';
    END IF;
    IF length(cleaned) > 200 THEN
      RAISE EXCEPTION '% is longer than 200 characters.', what USING ERRCODE = 'QZ001';
    END IF;
    RETURN cleaned;
  END $$;

CREATE OR REPLACE FUNCTION quiz_ms_left(s public.sittings) RETURNS bigint
  LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
  SELECT CASE WHEN s.released_at IS NOT NULL THEN s.paused_ms
         WHEN s.deadline IS NULL THEN NULL
         ELSE greatest(0, floor(extract(epoch FROM s.deadline - quiz_now()) * 1000))::bigint
         END $$;

CREATE OR REPLACE FUNCTION quiz_shown_questions(e public.published_exams, s public.sittings) RETURNS jsonb
  LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
  SELECT coalesce(jsonb_agg(jsonb_build_object(
           'prompt', e.questions -> (q ->> 'question')::int ->> 'prompt',
           'options', (SELECT jsonb_agg(e.questions -> (q ->> 'question')::int
                                        -> 'options' -> (o #>> '{}')::int ORDER BY k)
                         FROM jsonb_array_elements(q -> 'options')
                              WITH ORDINALITY AS opts(o, k)))
           ORDER BY n), '[]'::jsonb)
    FROM jsonb_array_elements(s.shown) WITH ORDINALITY AS shown(q, n) $$;

-- What the intro tells before a sitting begins.
CREATE OR REPLACE FUNCTION quiz_exam(exam_name text) RETURNS json
    LANGUAGE plpgsql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    e public.published_exams := quiz_published(exam_name);
  BEGIN
    RETURN json_build_object(
      'exam_id', e.exam_id, 'title', e.title, 'organisation', e.organisation,
      'intro', e.intro, 'certificate_title', e.certificate_title,
      'show_answers', CASE WHEN e.tickets THEN e.show_answers ELSE 'score-only' END,
      'tickets', e.tickets,
      'questions', least(coalesce(e.draw, jsonb_array_length(e.questions)),
                         jsonb_array_length(e.questions)),
      'time_limit', e.time_limit, 'pass_mark', e.pass_mark,
      'access_code', e.access_code_sha256 IS NOT NULL);
  END $$;

-- A desk's handle as the server keeps it: a random uuid needs no salt.
CREATE OR REPLACE FUNCTION quiz_handle_sha256(desk_handle uuid) RETURNS text
  LANGUAGE sql IMMUTABLE SET search_path = public, pg_temp AS $$
  SELECT encode(sha256(convert_to(desk_handle::text, 'UTF8')), 'hex') $$;

-- The sitting as its desk has it, with the handle the desk holds it by.
CREATE OR REPLACE FUNCTION quiz_sitting_json(s public.sittings, desk_handle uuid) RETURNS json
  LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
  SELECT json_build_object(
    'attempt_id', s.attempt_id, 'handle', desk_handle, 'exam_id', e.exam_id, 'exam', e.title,
    'candidate', s.candidate, 'ms_left', quiz_ms_left(s),
    'submitted', s.submitted_at IS NOT NULL,
    'sequence', (SELECT coalesce(max(c.seq), 0) FROM public.sitting_choices c
                  WHERE c.attempt_id = s.attempt_id),
    'questions', quiz_shown_questions(e, s),
    'choices', (SELECT coalesce(json_agg(json_build_object('position', c.position,
                                                            'chosen', c.chosen)
                                         ORDER BY c.position), '[]'::json)
                  FROM public.sitting_choices c WHERE c.attempt_id = s.attempt_id))
    FROM public.published_exams e WHERE e.exam_id = s.exam_id $$;

-- The sitting a desk holds, locked; refused when it holds it no longer.
CREATE OR REPLACE FUNCTION quiz_held_sitting(desk_handle uuid) RETURNS public.sittings
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings;
  BEGIN
    SELECT * INTO s FROM public.sittings
     WHERE handle_sha256 = quiz_handle_sha256(desk_handle) FOR UPDATE;
    IF NOT FOUND AND EXISTS (SELECT 1 FROM public.sittings
                              WHERE quiz_handle_sha256(desk_handle) = ANY (former_handle_sha256s))
    THEN
      RAISE EXCEPTION 'This sitting went on at another desk.'
        USING ERRCODE = 'QZ002';
    END IF;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'The server holds no such sitting.' USING ERRCODE = 'QZ001';
    END IF;
    IF s.released_at IS NOT NULL THEN
      RAISE EXCEPTION 'The invigilator released this sitting: it goes on at the desk where its candidate starts it again.'
        USING ERRCODE = 'QZ002';
    END IF;
    RETURN s;
  END $$;

-- A sitting taken up at a desk: released, its time left runs again from
-- now; under way (its candidate's ticket begun again), its deadline stays.
-- The desk that held it before holds it no longer.
CREATE OR REPLACE FUNCTION quiz_take_up_sitting(released public.sittings, desk_name text)
    RETURNS json
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    now timestamptz := quiz_now();
    s public.sittings;
    new_handle uuid := gen_random_uuid();
  BEGIN
    UPDATE public.sittings
       SET former_handle_sha256s = former_handle_sha256s || handle_sha256,
           handle_sha256 = quiz_handle_sha256(new_handle),
           desk = left(desk_name, 200), last_heard = now, released_at = NULL,
           deadline = CASE WHEN released_at IS NULL THEN deadline
                      WHEN paused_ms IS NULL THEN NULL
                      ELSE now + make_interval(secs => paused_ms / 1000.0) END,
           paused_ms = NULL
     WHERE attempt_id = released.attempt_id RETURNING * INTO s;
    RETURN quiz_sitting_json(s, new_handle);
  END $$;

-- Why no sitting of the exam may begin at this desk for now (too many wrong
-- codes or tickets), or NULL. Asked before the code is looked at, so a
-- refused desk learns nothing of the codes it sends. A lockout of the whole
-- exam spares a candidate with a valid ticket.
CREATE OR REPLACE FUNCTION quiz_begin_lockout(e public.published_exams, desk_key text,
                                              ticket_valid boolean)
    RETURNS text
  LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
  SELECT format('Too many wrong access codes or tickets were tried %s: no sitting can begin there for %s minute%s.',
                CASE WHEN l.desk IS NULL THEN 'at this exam' ELSE 'at this desk' END, m,
                CASE WHEN m = 1 THEN '' ELSE 's' END)
    FROM public.begin_lockouts l,
         LATERAL (SELECT ceil(extract(epoch FROM l.until - quiz_now()) / 60)::int AS m) AS left_
   WHERE l.exam_id = e.exam_id AND l.lifted_at IS NULL AND l.until > quiz_now()
     AND ((l.desk IS NULL AND NOT ticket_valid) OR l.desk = desk_key)
   ORDER BY l.desk NULLS FIRST LIMIT 1 $$;

-- A wrong code or ticket counted (with the ticket's candidate, when the
-- ticket was valid), and the lockout it brings about made: its desk's
-- fifth in 10 minutes, or the exam's fifty-first. Failures before the
-- invigilator last lifted a lockout of the exam no longer count.
CREATE OR REPLACE FUNCTION quiz_failed_begin(e public.published_exams, desk_key text,
                                             key text)
    RETURNS void
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    now timestamptz := quiz_now();
    counted_from timestamptz := greatest(now - interval '10 minutes',
      (SELECT coalesce(max(lifted_at), '-infinity') FROM public.begin_lockouts
        WHERE exam_id = e.exam_id));
  BEGIN
    INSERT INTO public.failed_begins VALUES (e.exam_id, desk_key, now, key);
    IF (SELECT count(*) FROM public.failed_begins
         WHERE exam_id = e.exam_id AND desk = desk_key AND failed_at > counted_from) >= 5 THEN
      INSERT INTO public.begin_lockouts
        VALUES (e.exam_id, desk_key, now, now + interval '10 minutes', NULL, NULL);
    END IF;
    IF (SELECT count(*) FROM public.failed_begins
         WHERE exam_id = e.exam_id AND failed_at > counted_from) > 50
       AND NOT EXISTS (SELECT 1 FROM public.begin_lockouts
                        WHERE exam_id = e.exam_id AND desk IS NULL AND lifted_at IS NULL
                          AND until > now) THEN
      INSERT INTO public.begin_lockouts
        VALUES (e.exam_id, NULL, now, now + interval '10 minutes', NULL, NULL);
    END IF;
  END $$;

-- A ticket as the server keeps it: hashed with the store's secret and the
-- exam's name, its letters as the ticket was issued (dashes and blanks gone,
-- upper case), so that a ticket typed as read is found by its hash.
CREATE OR REPLACE FUNCTION quiz_ticket_sha256(exam_title text, ticket text) RETURNS text
  LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
  SELECT encode(sha256(convert_to(t.secret || E'\n' || exam_title || E'\n'
                                  || upper(regexp_replace(ticket, '[[:space:]-]', '', 'g')),
                                  'UTF8')), 'hex')
    FROM public.ticket_secret t $$;

-- Ten characters drawn from the server's strong random source, from 32 that
-- cannot be read for each other (no 0, O, 1 or I): 50 bits, read in groups.
-- A version 4 uuid's bytes 6 and 8 are partly fixed: they are left out.
CREATE OR REPLACE FUNCTION quiz_new_ticket() RETURNS text
  LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
  SELECT substr(t, 1, 4) || '-' || substr(t, 5, 4) || '-' || substr(t, 9, 2)
    FROM (SELECT string_agg(substr('23456789ABCDEFGHJKLMNPQRSTUVWXYZ',
                                   get_byte(r.b, bytes.i) % 32 + 1, 1), '' ORDER BY bytes.k) AS t
            FROM (SELECT uuid_send(gen_random_uuid()) AS b) AS r,
                 unnest(ARRAY[0, 1, 2, 3, 4, 5, 7, 9, 10, 11]) WITH ORDINALITY AS bytes(i, k))
         AS drawn $$;

-- Finished sittings of an exam (by its name) by a roster's candidate.
CREATE OR REPLACE FUNCTION quiz_finished_sittings(exam_title text, key text) RETURNS bigint
  LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
  SELECT count(*) FROM public.sittings s JOIN public.published_exams p USING (exam_id)
   WHERE p.title = exam_title AND s.candidate_key = key AND s.submitted_at IS NOT NULL $$;

-- The administrator's: a ticket for each candidate of a roster (a JSON list
-- of {"candidate", "candidate_id"}), returned this once. A candidate who
-- holds one already is returned without a ticket, unless it is reissued:
-- the new ticket replaces the old.
CREATE OR REPLACE FUNCTION quiz_issue_tickets(exam_name text, roster jsonb, reissue boolean)
  RETURNS TABLE (candidate text, candidate_id text, ticket text)
  LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  #variable_conflict use_variable
  DECLARE
    e public.published_exams := quiz_published(exam_name);
    listed jsonb;
    key text;
    twice text;
  BEGIN
    IF NOT e.tickets THEN
      RAISE EXCEPTION 'The exam "%" is sat by typed names (it was published with tickets = no): it has no tickets.',
        e.title USING ERRCODE = 'QZ001';
    END IF;
    IF jsonb_typeof(roster) IS DISTINCT FROM 'array' THEN
      RAISE EXCEPTION 'A roster is a list of candidates.' USING ERRCODE = 'QZ001';
    END IF;
    SELECT k INTO twice
      FROM (SELECT coalesce(nullif(btrim(r ->> 'candidate_id'), ''), btrim(r ->> 'candidate')) AS k
              FROM jsonb_array_elements(roster) AS r) AS keys
     GROUP BY k HAVING count(*) > 1 LIMIT 1;
    IF twice IS NOT NULL THEN
      RAISE EXCEPTION 'The roster lists % twice.', twice USING ERRCODE = 'QZ001';
    END IF;
    FOR listed IN SELECT value FROM jsonb_array_elements(roster) LOOP
      candidate := quiz_clean_name(listed ->> 'candidate', 'A candidate''s name');
      candidate_id := CASE WHEN btrim(coalesce(listed ->> 'candidate_id', '')) <> ''
                           THEN quiz_clean_name(listed ->> 'candidate_id', 'A candidate id') END;
      key := coalesce(candidate_id, candidate);
      ticket := quiz_new_ticket();
      INSERT INTO public.tickets AS t
        VALUES (e.title, key, candidate, candidate_id, quiz_ticket_sha256(e.title, ticket),
                quiz_now(), session_user)
        ON CONFLICT (exam, candidate_key) DO UPDATE
        SET ticket_sha256 = excluded.ticket_sha256, candidate = excluded.candidate,
            issued_at = excluded.issued_at, issued_by = excluded.issued_by
        WHERE reissue;
      IF NOT FOUND THEN
        ticket := NULL;
      END IF;
      RETURN NEXT;
    END LOOP;
  END $$;

-- The invigilator's: where each ticket of an exam stands (issued, in use,
-- used up), never the ticket.
CREATE OR REPLACE FUNCTION quiz_ticket_states(exam_name text)
  RETURNS TABLE (candidate text, candidate_id text, state text, finished bigint)
  LANGUAGE sql STABLE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT t.candidate, t.candidate_id,
         CASE WHEN EXISTS (SELECT 1 FROM public.sittings s
                             JOIN public.published_exams p USING (exam_id)
                            WHERE p.title = e.title AND s.candidate_key = t.candidate_key
                              AND s.submitted_at IS NULL) THEN 'in use'
              WHEN e.attempts IS NOT NULL
                   AND quiz_finished_sittings(e.title, t.candidate_key) >= e.attempts THEN 'used'
              ELSE 'issued' END,
         quiz_finished_sittings(e.title, t.candidate_key)
    FROM quiz_published(exam_name) AS e JOIN public.tickets t ON t.exam = e.title
   ORDER BY t.candidate, t.candidate_key $$;

-- A sitting begins: the order drawn here, the deadline by the server's clock.
-- who: the candidate's ticket for an exam sat by tickets, else their name.
CREATE OR REPLACE FUNCTION quiz_begin_sitting(exam_name text, who text, code text, desk_name text)
    RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    e public.published_exams := quiz_published(exam_name);
    s public.sittings;
    held public.tickets;
    key text;  -- the roster's candidate, for an exam sat by tickets
    lockout text;
    code_right boolean;
  BEGIN
    desk_name := CASE WHEN btrim(coalesce(desk_name, '')) <> ''  -- a desk may have no name
                      THEN quiz_clean_name(desk_name, 'The desk''s name') END;
    IF e.tickets THEN
      SELECT * INTO held FROM public.tickets t
       WHERE t.exam = e.title AND length(who) <= 64
         AND t.ticket_sha256 = quiz_ticket_sha256(e.title, who);
      IF FOUND THEN
        key := held.candidate_key;
        who := held.candidate;
      END IF;
    ELSE
      who := quiz_clean_name(who, 'A candidate''s name');
    END IF;
    -- Refusals that count a guess are answers, not errors, so that the
    -- count is kept; the desk shows them as it shows an error's message.
    lockout := quiz_begin_lockout(e, coalesce(desk_name, ''), key IS NOT NULL);
    IF lockout IS NOT NULL THEN
      RETURN json_build_object('refused', lockout);
    END IF;
    -- A desk begins a sitting a candidate; ten in a minute is no room's.
    IF desk_name IS NOT NULL AND (SELECT count(*) FROM public.sittings
                                   WHERE desk = desk_name
                                     AND started_at > quiz_now() - interval '1 minute') >= 10 THEN
      RAISE EXCEPTION 'This desk began 10 sittings in the last minute: the next may begin in a minute.'
        USING ERRCODE = 'QZ001';
    END IF;
    IF e.tickets AND key IS NULL THEN
      PERFORM quiz_failed_begin(e, coalesce(desk_name, ''), NULL);
      RETURN json_build_object('refused', 'The ticket is not one of this exam''s.');
    END IF;
    -- Worked out whatever the ticket's state, so that a used ticket answers
    -- a right code and a wrong one alike, and as soon.
    code_right := e.access_code_sha256 IS NULL OR (code IS NOT NULL AND
      encode(sha256(convert_to(e.access_code_salt || code, 'UTF8')), 'hex') = e.access_code_sha256);
    IF key IS NOT NULL THEN
      RETURN quiz_begin_by_ticket(e, held, code_right, desk_name);
    END IF;
    IF NOT code_right THEN
      PERFORM quiz_failed_begin(e, coalesce(desk_name, ''), NULL);
      RETURN json_build_object('refused', 'The access code is not right.');
    END IF;
    RETURN quiz_begin_by_name(e, who, desk_name);
  END $$;

-- The sittings of an exam (by its name) not yet submitted of a candidate,
-- by the roster's key or, without one, by name.
CREATE OR REPLACE FUNCTION quiz_open_sittings(exam_title text, key text, who text)
  RETURNS SETOF public.sittings
  LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
  SELECT s.* FROM public.sittings s JOIN public.published_exams p USING (exam_id)
   WHERE p.title = exam_title AND s.submitted_at IS NULL
     AND CASE WHEN key IS NULL THEN s.candidate = who AND s.candidate_key IS NULL
              ELSE s.candidate_key = key END
   ORDER BY s.released_at IS NULL, s.started_at DESC
     FOR UPDATE OF s $$;

-- A ticket's candidate begins: their sitting under way or released goes on
-- here with its deadline (never a fresh clock), else a new one, while the
-- exam allows them another.
CREATE OR REPLACE FUNCTION quiz_begin_by_ticket(e public.published_exams, held public.tickets,
                                                code_right boolean, desk_name text)
    RETURNS json
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    open_sitting public.sittings;
    finished bigint := quiz_finished_sittings(e.title, held.candidate_key);
    under_way boolean := false;
  BEGIN
    FOR open_sitting IN SELECT * FROM quiz_open_sittings(e.title, held.candidate_key, NULL) LOOP
      IF open_sitting.released_at IS NULL AND open_sitting.deadline IS NOT NULL
         AND quiz_now() >= open_sitting.deadline THEN
        PERFORM quiz_close_sitting(open_sitting, 'time');
        finished := finished + 1;
      ELSE
        under_way := true;
        EXIT;
      END IF;
    END LOOP;
    IF NOT under_way AND e.attempts IS NOT NULL AND finished >= e.attempts THEN
      RAISE EXCEPTION 'This ticket is used: its candidate has sat the % attempt% the exam allows.',
        e.attempts, CASE WHEN e.attempts = 1 THEN '' ELSE 's' END USING ERRCODE = 'QZ001';
    END IF;
    -- Five wrong codes with one ticket in 10 minutes, from whatever desks,
    -- and it begins nothing for a while, the right code or a wrong one.
    IF (SELECT count(*) FROM public.failed_begins f
         WHERE f.exam_id = e.exam_id AND f.candidate_key = held.candidate_key
           AND f.failed_at > quiz_now() - interval '10 minutes') >= 5 THEN
      RETURN json_build_object('refused',
        'Too many wrong access codes were tried with this ticket: it begins nothing for 10 minutes.');
    END IF;
    IF NOT code_right THEN
      PERFORM quiz_failed_begin(e, coalesce(desk_name, ''), held.candidate_key);
      RETURN json_build_object('refused', 'The access code is not right.');
    END IF;
    IF under_way THEN
      RETURN quiz_take_up_sitting(open_sitting, desk_name);
    END IF;
    RETURN quiz_new_sitting(e, held.candidate, held.candidate_key, desk_name);
  END $$;

-- A candidate known only by the name typed begins. A name proves nothing: a
-- sitting under way is not handed to whoever types it, and the result such
-- an exam returns gives no answer away.
CREATE OR REPLACE FUNCTION quiz_begin_by_name(e public.published_exams, who text, desk_name text)
    RETURNS json
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    open_sitting public.sittings;
    finished bigint;
  BEGIN
    -- Beginning again never restarts the clock: a sitting under way goes on
    -- at its desk (or, released, at any); one past its deadline that no
    -- desk submitted is closed by time, and counts.
    FOR open_sitting IN SELECT * FROM quiz_open_sittings(e.title, NULL, who) LOOP
      IF open_sitting.released_at IS NOT NULL THEN
        RETURN quiz_take_up_sitting(open_sitting, desk_name);
      ELSIF open_sitting.deadline IS NOT NULL AND quiz_now() >= open_sitting.deadline THEN
        PERFORM quiz_close_sitting(open_sitting, 'time');
      ELSE
        RAISE EXCEPTION '% has a sitting of this exam under way%: it goes on there, or at any desk once the invigilator releases it.',
          who, coalesce(' at ' || open_sitting.desk, '') USING ERRCODE = 'QZ001';
      END IF;
    END LOOP;
    IF e.attempts IS NOT NULL THEN
      finished := quiz_finished_attempts(who, e.title);
      IF finished >= e.attempts THEN
        RAISE EXCEPTION '% has % finished attempt% of this exam, and it allows %: it cannot be sat again.',
          who, finished, CASE WHEN finished = 1 THEN '' ELSE 's' END, e.attempts
          USING ERRCODE = 'QZ001';
      END IF;
    END IF;
    RETURN quiz_new_sitting(e, who, NULL, desk_name);
  END $$;

-- A new sitting: its questions and options drawn and ordered, its deadline
-- with the time granted before it (which is its own from now on).
CREATE OR REPLACE FUNCTION quiz_new_sitting(e public.published_exams, who text, key text,
                                            desk_name text)
    RETURNS json
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings;
    new_handle uuid := gen_random_uuid();
    granted int;
    bank_size int := jsonb_array_length(e.questions);
    shuffled boolean := e.shuffle IN ('questions', 'both') OR e.draw IS NOT NULL;
    options_shuffled boolean := e.shuffle IN ('options', 'both');
  BEGIN
    s.attempt_id := gen_random_uuid();
    s.handle_sha256 := quiz_handle_sha256(new_handle);
    s.former_handle_sha256s := '{}';
    s.exam_id := e.exam_id;
    s.candidate := who;
    s.candidate_key := key;
    s.desk := left(desk_name, 200);
    s.started_at := quiz_now();
    s.last_heard := s.started_at;
    WITH taken AS (DELETE FROM public.time_grants
                    WHERE exam = e.title AND candidate = coalesce(key, who)
                   RETURNING minutes)
    SELECT coalesce(sum(minutes), 0) INTO granted FROM taken;
    s.deadline := s.started_at + make_interval(mins => e.time_limit + granted);
    SELECT jsonb_agg(jsonb_build_object('question', q.i, 'options', q.options) ORDER BY q.rank)
      INTO s.shown
      FROM (SELECT i, rank, (SELECT jsonb_agg(k ORDER BY CASE WHEN options_shuffled
                                                          THEN random() ELSE k END)
                               FROM generate_series(0, jsonb_array_length(
                                      e.questions -> i -> 'options') - 1) AS k) AS options
              FROM (SELECT i, CASE WHEN shuffled THEN random() ELSE i END AS rank
                      FROM generate_series(0, bank_size - 1) AS i
                     ORDER BY rank LIMIT coalesce(e.draw, bank_size)) AS drawn) AS q;
    INSERT INTO public.sittings VALUES (s.*);
    RETURN quiz_sitting_json(s, new_handle);
  END $$;

-- A choice counts only before the deadline and before the submit; a
-- choice sent again (the desk resends after an outage) never replaces a
-- later one.
CREATE OR REPLACE FUNCTION quiz_record_choice(attempt uuid, shown_position int, option_shown int,
                                     sequence bigint) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings;
    now timestamptz := quiz_now();
  BEGIN
    s := quiz_held_sitting(attempt);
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
    -- A desk numbers its choices one after another, and resends; a number
    -- far past the last one held would pin a choice against every later one.
    IF sequence > (SELECT coalesce(max(c.seq), 0) FROM public.sitting_choices c
                    WHERE c.attempt_id = s.attempt_id) + 1000 THEN
      RAISE EXCEPTION 'The choice''s number is past any the desk could have given.'
        USING ERRCODE = 'QZ001';
    END IF;
    INSERT INTO public.sitting_choices AS c
      VALUES (s.attempt_id, shown_position, option_shown, sequence, now)
      ON CONFLICT (attempt_id, position) DO UPDATE
      SET chosen = excluded.chosen, seq = excluded.seq, chosen_at = excluded.chosen_at
      WHERE c.seq < excluded.seq;
    UPDATE public.sittings SET last_heard = now WHERE attempt_id = s.attempt_id;
    RETURN json_build_object('ms_left', quiz_ms_left(s));
  END $$;

CREATE OR REPLACE FUNCTION quiz_sitting(attempt uuid) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings;
  BEGIN
    s := quiz_held_sitting(attempt);
    RETURN quiz_sitting_json(s, attempt);
  END $$;

-- The result as kept: the score from the server's own key; each answer's
-- right or wrong and the key itself only when the exam shows answers and
-- is sat by tickets (a typed name may be sat again and again).
CREATE OR REPLACE FUNCTION quiz_result_json(s public.sittings) RETURNS json
  LANGUAGE sql STABLE SET search_path = public, pg_temp AS $$
  SELECT json_build_object(
    'attempt_id', a.attempt_id, 'score', a.score, 'questions', a.questions,
    'percent', a.percent, 'pass_mark', a.pass_mark, 'passed', a.passed,
    'ended_by', a.ended_by,
    'answers', (SELECT json_agg(CASE WHEN keyed THEN json_build_object(
                                     'chosen', c.chosen, 'is_correct', r.is_correct)
                                   ELSE json_build_object('chosen', c.chosen) END
                                 ORDER BY r.shown_position)
                  FROM public.answers r LEFT JOIN public.sitting_choices c
                    ON c.attempt_id = r.attempt_id AND c.position = r.shown_position
                 WHERE r.attempt_id = a.attempt_id),
    'key', CASE WHEN keyed THEN
             (SELECT json_agg(r.correct_answer ORDER BY r.shown_position)
                FROM public.answers r WHERE r.attempt_id = a.attempt_id) END)
    FROM public.attempts a JOIN public.published_exams e ON e.exam_id = s.exam_id,
         LATERAL (SELECT e.show_answers = 'all' AND e.tickets AS keyed) AS shown
   WHERE a.attempt_id = s.attempt_id $$;

-- The percentage as the desk works it out, to the last digit: score /
-- questions * 100 in double precision, rounded to 2 places on that double's
-- exact value, an exact half to even (1 of 32 is 3.12%). The double is read
-- exactly as m / 2^k (k chosen so that m is a whole number, below 2^63).
CREATE OR REPLACE FUNCTION quiz_percent(score int, questions int) RETURNS text
  LANGUAGE sql IMMUTABLE SET search_path = public, pg_temp AS $$
  SELECT CASE WHEN p LIKE '%.%' THEN p ELSE p || '.0' END || '%'
    FROM (SELECT trim_scale(cents / 100.0)::text AS p
            FROM (SELECT CASE WHEN v < 0.0009765625 THEN 0
                              WHEN 2 * r > d THEN q + 1
                              WHEN 2 * r < d THEN q
                              ELSE q + mod(q, 2) END AS cents
                    FROM (SELECT v, div(m * 100, d) AS q, mod(m * 100, d) AS r, d
                            FROM (SELECT v, (v * 2::float8 ^ k)::bigint::numeric AS m,
                                         (1::bigint << k)::numeric AS d
                                    FROM (SELECT v, CASE WHEN v >= 0.125 THEN 55 ELSE 62 END AS k
                                            FROM (SELECT score::float8 / questions * 100 AS v)
                                                 AS double_value) AS scaled) AS exact) AS parts)
                 AS rounded) AS shown $$;

-- Each question of a sitting as marked by the server's key.
CREATE OR REPLACE FUNCTION quiz_marked(e public.published_exams, s public.sittings)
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
    LEFT JOIN public.sitting_choices c ON c.attempt_id = s.attempt_id AND c.position = n - 1 $$;

-- A sitting closed and marked by the server's key, into the attempts.
CREATE OR REPLACE FUNCTION quiz_close_sitting(s public.sittings, ended text) RETURNS void
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    e public.published_exams;
    now timestamptz := quiz_now();
    right_count int;
    total int;
    pct text;
  BEGIN
    SELECT * INTO e FROM public.published_exams WHERE exam_id = s.exam_id;
    SELECT count(*) FILTER (WHERE m.chosen = m.correct), count(*)
      INTO right_count, total FROM quiz_marked(e, s) AS m;
    pct := quiz_percent(right_count, total);
    INSERT INTO public.attempts (attempt_id, candidate, started_at, finished_at, ended_by,
                          bank_sha256, score, questions, percent, pass_mark, passed,
                          exam, exam_id, bank_file)
      VALUES (s.attempt_id, s.candidate, s.started_at, least(now, s.deadline), ended,
              e.bank_sha256, right_count, total, pct, e.pass_mark,
              CASE WHEN e.pass_mark IS NOT NULL
                   THEN rtrim(pct, '%')::numeric >= e.pass_mark::numeric END,
              e.title, e.exam_id, e.bank_file);
    INSERT INTO public.answers (attempt_id, position, prompt, chosen, correct_answer, is_correct,
                         shown_position, options_shown)
      SELECT s.attempt_id, m.in_bank, m.prompt, m.chosen, m.correct,
             m.chosen IS NOT NULL AND m.chosen = m.correct, m.at_shown, m.options_shown
        FROM quiz_marked(e, s) AS m;
    UPDATE public.sittings SET submitted_at = now, last_heard = now, released_at = NULL
     WHERE attempt_id = s.attempt_id;
  END $$;

-- The end of a sitting, once: a second submit returns the same result.
CREATE OR REPLACE FUNCTION quiz_submit(attempt uuid, by_time boolean) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings := quiz_held_sitting(attempt);
  BEGIN
    IF s.submitted_at IS NULL THEN
      PERFORM quiz_close_sitting(s, CASE WHEN by_time OR quiz_now() >= s.deadline
                                         THEN 'time' ELSE 'confirm' END);
    END IF;
    RETURN quiz_result_json(s);
  END $$;

-- The desk's word every few seconds: the room hears from it, and it
-- learns the time left (extra time granted) and where its sitting stands:
-- 'sitting'; 'finished' (and by whom it was ended); or, no longer the
-- desk's, 'released' or 'moved' to another desk. A desk that lost its
-- sitting is told so as a value, to stop without submitting anything.
CREATE OR REPLACE FUNCTION quiz_heartbeat(attempt uuid) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings;
  BEGIN
    BEGIN
      s := quiz_held_sitting(attempt);
    EXCEPTION WHEN SQLSTATE 'QZ002' THEN
      RETURN json_build_object('state',
        CASE WHEN EXISTS (SELECT 1 FROM public.sittings r
                           WHERE r.handle_sha256 = quiz_handle_sha256(attempt)
                             AND r.released_at IS NOT NULL)
             THEN 'released' ELSE 'moved' END);
    END;
    IF s.submitted_at IS NULL THEN
      UPDATE public.sittings SET last_heard = quiz_now() WHERE attempt_id = s.attempt_id;
    END IF;
    RETURN json_build_object('ms_left', quiz_ms_left(s),
                             'submitted', s.submitted_at IS NOT NULL,
                             'state', CASE WHEN s.submitted_at IS NULL THEN 'sitting'
                                           ELSE 'finished' END,
                             'ended_by', (SELECT a.ended_by FROM public.attempts a
                                           WHERE a.attempt_id = s.attempt_id));
  END $$;

CREATE OR REPLACE FUNCTION quiz_room_action(act text, s public.sittings, exam_title text,
                                           who text, mins int, why text) RETURNS void
  LANGUAGE sql VOLATILE SET search_path = public, pg_temp AS $$
  INSERT INTO public.room_actions VALUES (quiz_now(), session_user, act, s.attempt_id,
                                   exam_title, who, mins, nullif(left(why, 500), '')) $$;

CREATE OR REPLACE FUNCTION quiz_room_sitting(attempt uuid) RETURNS public.sittings
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings;
  BEGIN
    SELECT * INTO s FROM public.sittings WHERE attempt_id = attempt FOR UPDATE;
    IF NOT FOUND THEN
      RAISE EXCEPTION 'The server holds no sitting %.', attempt USING ERRCODE = 'QZ001';
    END IF;
    IF s.submitted_at IS NOT NULL THEN
      RAISE EXCEPTION 'The sitting % is finished already.', attempt USING ERRCODE = 'QZ001';
    END IF;
    RETURN s;
  END $$;

-- The roster's candidate of an exam sat by tickets that the invigilator
-- names: by their candidate id, else by a name only one of them has.
CREATE OR REPLACE FUNCTION quiz_roster_candidate(e public.published_exams, who text)
    RETURNS public.tickets
    LANGUAGE plpgsql STABLE SET search_path = public, pg_temp AS $$
  DECLARE
    found_ public.tickets;
    named bigint;
  BEGIN
    SELECT * INTO found_ FROM public.tickets t WHERE t.exam = e.title AND t.candidate_id = who;
    IF FOUND THEN
      RETURN found_;
    END IF;
    who := quiz_clean_name(who, 'A candidate''s name');
    SELECT count(*) INTO named FROM public.tickets t WHERE t.exam = e.title AND t.candidate = who;
    IF named = 0 THEN
      RAISE EXCEPTION 'No candidate of the roster of "%" is named % or has that id.', e.title, who
        USING ERRCODE = 'QZ001';
    END IF;
    IF named > 1 THEN
      RAISE EXCEPTION '% candidates of the roster of "%" are named %: name one by their candidate id.',
        named, e.title, who USING ERRCODE = 'QZ001';
    END IF;
    SELECT * INTO found_ FROM public.tickets t WHERE t.exam = e.title AND t.candidate = who;
    RETURN found_;
  END $$;

CREATE OR REPLACE FUNCTION quiz_extend_sitting(s public.sittings, mins int) RETURNS void
    LANGUAGE plpgsql VOLATILE SET search_path = public, pg_temp AS $$
  BEGIN
    IF mins IS NULL OR mins < 1 OR mins > 1440 THEN
      RAISE EXCEPTION 'Extra time is from 1 to 1440 minutes.' USING ERRCODE = 'QZ001';
    END IF;
    IF s.deadline IS NULL AND s.paused_ms IS NULL THEN
      RAISE EXCEPTION 'The sitting % has no time limit.', s.attempt_id USING ERRCODE = 'QZ001';
    END IF;
    UPDATE public.sittings SET paused_ms = paused_ms + mins * 60000::bigint,
                               deadline = deadline + make_interval(mins => mins)
     WHERE attempt_id = s.attempt_id;
  END $$;

-- The invigilator's: minutes more for the one sitting the room's window
-- shows in the row chosen, whoever else has the same name.
CREATE OR REPLACE FUNCTION quiz_grant_sitting(attempt uuid, mins int, why text) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings := quiz_room_sitting(attempt);
  BEGIN
    PERFORM quiz_extend_sitting(s, mins);
    PERFORM quiz_room_action('grant', s, e.title, s.candidate, mins, why)
       FROM public.published_exams e WHERE e.exam_id = s.exam_id;
    RETURN json_build_object('attempt_id', s.attempt_id, 'candidate', s.candidate);
  END $$;

-- The invigilator's: minutes more for a candidate's exam, to the sitting
-- under way (paused or not), else to the next one they begin. who: a name,
-- or for an exam sat by tickets a candidate id of its roster.
CREATE OR REPLACE FUNCTION quiz_grant_time(exam_name text, who text, mins int, why text)
    RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    e public.published_exams := quiz_published(exam_name);
    s public.sittings;
    key text;
    granted_to uuid;
  BEGIN
    IF mins IS NULL OR mins < 1 OR mins > 1440 THEN
      RAISE EXCEPTION 'Extra time is from 1 to 1440 minutes.' USING ERRCODE = 'QZ001';
    END IF;
    IF e.time_limit IS NULL THEN
      RAISE EXCEPTION 'The exam "%" has no time limit.', e.title USING ERRCODE = 'QZ001';
    END IF;
    IF e.tickets THEN
      SELECT t.candidate_key, t.candidate INTO key, who FROM quiz_roster_candidate(e, who) AS t;
    ELSE
      who := quiz_clean_name(who, 'A candidate''s name');
    END IF;
    SELECT * INTO s FROM quiz_open_sittings(e.title, key, who) LIMIT 1;
    IF FOUND THEN
      PERFORM quiz_extend_sitting(s, mins);
      granted_to := s.attempt_id;
    ELSE
      INSERT INTO public.time_grants VALUES (e.title, coalesce(key, who), mins, quiz_now());
    END IF;
    PERFORM quiz_room_action('grant', s, e.title, who, mins, why);
    RETURN json_build_object('attempt_id', granted_to, 'candidate', who);
  END $$;

-- The invigilator's: a silent desk's sitting paused, its time counted
-- to when the desk was last heard from, for its candidate to take up
-- on any desk.
CREATE OR REPLACE FUNCTION quiz_release(attempt uuid, why text) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings := quiz_room_sitting(attempt);
  BEGIN
    IF s.released_at IS NOT NULL THEN
      RAISE EXCEPTION 'The sitting % is released already.', attempt USING ERRCODE = 'QZ001';
    END IF;
    -- An untimed sitting pauses with no time left to keep (greatest() would
    -- make its NULL a 0, and its take-up a sitting already over).
    UPDATE public.sittings
       SET released_at = quiz_now(),
           paused_ms = CASE WHEN deadline IS NOT NULL THEN
                         greatest(0, floor(extract(epoch FROM deadline - last_heard) * 1000))
                       END
     WHERE attempt_id = s.attempt_id;
    PERFORM quiz_room_action('release', s, e.title, s.candidate, NULL, why)
       FROM public.published_exams e WHERE e.exam_id = s.exam_id;
    RETURN json_build_object('attempt_id', s.attempt_id, 'candidate', s.candidate);
  END $$;

-- The invigilator's: a sitting ended now and marked as it stands. Its
-- figures only: the key is no invigilator's to read.
CREATE OR REPLACE FUNCTION quiz_end_sitting(attempt uuid, why text) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    s public.sittings := quiz_room_sitting(attempt);
  BEGIN
    PERFORM quiz_close_sitting(s, 'invigilator');
    PERFORM quiz_room_action('end', s, e.title, s.candidate, NULL, why)
       FROM public.published_exams e WHERE e.exam_id = s.exam_id;
    RETURN (SELECT json_build_object('attempt_id', a.attempt_id, 'score', a.score,
                                     'questions', a.questions, 'percent', a.percent,
                                     'passed', a.passed, 'ended_by', a.ended_by)
              FROM public.attempts a WHERE a.attempt_id = s.attempt_id);
  END $$;

-- The room: every sitting begun in the last day (an evening's exam
-- stays in view past midnight) or not yet finished, newest last.
-- Silent: not heard from for 45 seconds.
CREATE OR REPLACE FUNCTION quiz_room()
  RETURNS TABLE (attempt_id uuid, candidate text, desk text, exam text,
                 started_at timestamptz, answered bigint, questions int,
                 seconds_left bigint, last_heard timestamptz, state text,
                 score int, percent text, passed boolean)
  LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT s.attempt_id, s.candidate, s.desk, e.title, s.started_at,
         (SELECT count(*) FROM public.sitting_choices c
           WHERE c.attempt_id = s.attempt_id AND c.chosen IS NOT NULL),
         jsonb_array_length(s.shown),
         CASE WHEN s.submitted_at IS NULL THEN quiz_ms_left(s) / 1000 END,
         s.last_heard,
         CASE WHEN a.ended_by = 'invigilator' THEN 'ended'
              WHEN s.submitted_at IS NOT NULL THEN 'finished'
              WHEN s.released_at IS NOT NULL THEN 'released'
              WHEN quiz_now() >= s.deadline THEN 'over time'
              WHEN quiz_now() - s.last_heard > interval '45 seconds' THEN 'silent'
              ELSE 'sitting' END,
         a.score, a.percent, a.passed
    FROM public.sittings s JOIN public.published_exams e ON e.exam_id = s.exam_id
    LEFT JOIN public.attempts a ON a.attempt_id = s.attempt_id
   WHERE s.started_at > quiz_now() - interval '1 day' OR s.submitted_at IS NULL
   ORDER BY s.started_at, s.attempt_id $$;

-- The invigilator's: the lockouts the room shows, those in force now.
CREATE OR REPLACE FUNCTION quiz_room_lockouts()
  RETURNS TABLE (exam text, desk text, until timestamptz)
  LANGUAGE sql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  SELECT e.title, l.desk, l.until
    FROM public.begin_lockouts l JOIN public.published_exams e ON e.exam_id = l.exam_id
   WHERE l.lifted_at IS NULL AND l.until > quiz_now()
   ORDER BY l.since, l.desk NULLS FIRST $$;

-- The invigilator's: every lockout of an exam's begins lifted now; the
-- wrong codes before it no longer count.
CREATE OR REPLACE FUNCTION quiz_lift_lockout(exam_name text, why text) RETURNS json
    LANGUAGE plpgsql VOLATILE SECURITY DEFINER SET search_path = public, pg_temp AS $$
  DECLARE
    e public.published_exams := quiz_published(exam_name);
    lifted int;
  BEGIN
    UPDATE public.begin_lockouts SET lifted_by = session_user, lifted_at = quiz_now()
     WHERE exam_id IN (SELECT p.exam_id FROM public.published_exams p WHERE p.title = e.title)
       AND lifted_at IS NULL AND until > quiz_now();
    GET DIAGNOSTICS lifted = ROW_COUNT;
    IF lifted > 0 THEN
      PERFORM quiz_room_action('lift', NULL::public.sittings, e.title, '', NULL, why);
    END IF;
    RETURN json_build_object('lifted', lifted);
  END $$;

-- PostgreSQL lets anyone execute a new function: these, no one but
-- their owner, until the desks' role is granted its own.
REVOKE EXECUTE ON FUNCTION quiz_now(), quiz_clean_name(text, text), quiz_published(text),
  quiz_ms_left(sittings),
  quiz_shown_questions(published_exams, sittings), quiz_exam(text),
  quiz_handle_sha256(uuid), quiz_sitting_json(sittings, uuid), quiz_held_sitting(uuid),
  quiz_take_up_sitting(sittings, text), quiz_begin_sitting(text, text, text, text),
  quiz_record_choice(uuid, integer, integer, bigint), quiz_sitting(uuid),
  quiz_result_json(sittings), quiz_percent(integer, integer),
  quiz_marked(published_exams, sittings), quiz_close_sitting(sittings, text),
  quiz_submit(uuid, boolean), quiz_heartbeat(uuid),
  quiz_room_action(text, sittings, text, text, integer, text), quiz_room_sitting(uuid),
  quiz_grant_time(text, text, integer, text), quiz_release(uuid, text),
  quiz_end_sitting(uuid, text), quiz_room(), quiz_begin_lockout(published_exams, text, boolean),
  quiz_failed_begin(published_exams, text, text), quiz_room_lockouts(), quiz_lift_lockout(text, text),
  quiz_ticket_sha256(text, text), quiz_new_ticket(), quiz_finished_sittings(text, text),
  quiz_issue_tickets(text, jsonb, boolean), quiz_ticket_states(text),
  quiz_open_sittings(text, text, text), quiz_begin_by_ticket(published_exams, tickets, boolean, text),
  quiz_begin_by_name(published_exams, text, text), quiz_new_sitting(published_exams, text, text, text),
  quiz_roster_candidate(published_exams, text), quiz_extend_sitting(sittings, integer),
  quiz_grant_sitting(uuid, integer, text)
  FROM PUBLIC;
