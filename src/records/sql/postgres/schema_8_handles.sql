-- Schema 8: the handle a desk holds a sitting by is a secret of its own,
-- given only to the desk that began or took up the sitting and kept hashed:
-- the attempt id, which the room lists, is no key to a sitting. A sitting
-- under way keeps the handle its desk has (the attempt id, until now).

ALTER TABLE sittings ADD COLUMN handle_sha256 text UNIQUE,
  ADD COLUMN former_handle_sha256s text[] NOT NULL DEFAULT '{}';

UPDATE sittings
   SET handle_sha256 = encode(sha256(convert_to(handle::text, 'UTF8')), 'hex'),
       former_handle_sha256s = ARRAY(SELECT encode(sha256(convert_to(h::text, 'UTF8')), 'hex')
                                       FROM unnest(former_handles) AS h);

-- Its one form that read the handle in clear goes with it.
DO $$
  BEGIN
    IF to_regprocedure('quiz_sitting_json(sittings)') IS NOT NULL THEN
      DROP FUNCTION quiz_sitting_json(sittings);
    END IF;
  END $$;

ALTER TABLE sittings DROP COLUMN handle, DROP COLUMN former_handles;
