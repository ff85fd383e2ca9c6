#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "attempt/attempt.h"
#include "records/store.h"

// CSV as RFC 4180 writes it: CRLF line ends, fields holding a comma, a quote
// or a line end quoted, quotes doubled. A cell that a spreadsheet would take
// for a formula gets a leading "'".

// Where the CSV goes, chunk by chunk; it throws to stop the export.
using CsvSink = std::function<void(std::string_view chunk)>;

// Every attempt of the store, one row each in finishing order, under the
// header attempt_id,candidate,started_at,finished_at,ended_by,score,
// questions,percent,bank_sha256,pass_mark,passed,exam,exam_id,over_attempts
// (pass_mark and passed empty for an attempt without a pass mark; exam and
// exam_id without an exam file; over_attempts true for one kept past the
// attempts its exam allows). Rows go to sink as they are read: memory stays flat.
void write_attempts_csv(AttemptStore& store, const CsvSink& sink);

// Every answer, for statistics tools: attempt_id,candidate,bank_sha256,
// position,shown_position,prompt,chosen,correct,is_correct,exam,exam_id
// (positions from 0; chosen empty when nothing was chosen; is_correct true
// or false; exam and exam_id empty without an exam file).
void write_answers_csv(AttemptStore& store, const CsvSink& sink);

// The exams published on a server, as PostgresStore::each_published gives
// them: title,exam_id,questions,published_at.
using EachRow = std::function<void(const AttemptStore::TextRow&)>;
void write_published_csv(const std::function<void(const EachRow&)>& each_published,
                         const CsvSink& sink);

// The room's sittings, as PostgresStore::each_room_sitting gives them:
// attempt_id,candidate,desk,exam,started_at,answered,questions,
// seconds_left,last_heard,state.
void write_room_csv(const std::function<void(const EachRow&)>& each_sitting, const CsvSink& sink);

// Rows of texts as a listing gives them, under the header (its line end
// added), each cell escaped as a listing's are.
void write_listing_csv(std::string_view header, const std::function<void(const EachRow&)>& each,
                       const CsvSink& sink);

// The attempts' CSV held whole (a few rows: the tests').
std::string attempts_csv(const std::vector<AttemptSummary>& attempts);
