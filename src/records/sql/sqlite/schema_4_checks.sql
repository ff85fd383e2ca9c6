-- Schema 4: what one row can tell of an attempt that disagrees with its
-- answers is refused by the file itself (the whole attempt is checked as it
-- is saved: SQLite has no check at commit).

CREATE TRIGGER attempts_agree BEFORE INSERT ON attempts
  WHEN NEW.questions < 1 OR NEW.score < 0 OR NEW.score > NEW.questions
     OR (NEW.pass_mark IS NULL) <> (NEW.passed IS NULL)
  BEGIN SELECT RAISE(ABORT, 'the attempt''s figures disagree with its answers'); END;

CREATE TRIGGER answers_agree BEFORE INSERT ON answers
  WHEN NEW.is_correct IS NOT (NEW.chosen IS NOT NULL AND NEW.chosen = NEW.correct_answer)
  BEGIN SELECT RAISE(ABORT, 'the attempt''s figures disagree with its answers'); END;
