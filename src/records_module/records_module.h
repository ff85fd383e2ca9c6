#pragma once
// The C boundary of the records module (libquiz-records.so), which holds
// everything that keeps attempts and the libraries it needs (libpq, SQLite,
// libcrypto). The program loads it only when asked to keep, export or set up
// a store, so a run without those options loads none of them. Only C types
// cross: texts the module returns are freed with quiz_records_free.
#include <stddef.h>

#define QUIZ_RECORDS_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quiz_recorder quiz_recorder;
typedef void (*quiz_warn_fn)(const char* warning, void* context);

enum { QUIZ_RECORDS_OK = 0, QUIZ_RECORDS_UNUSABLE = 1, QUIZ_RECORDS_FAILED = 2 };

// Checks the target as written, asking no store; returns QUIZ_RECORDS_OK and
// a recorder, or an error code with *error set. spool_path NULL: the user's
// own spool.
QUIZ_RECORDS_API int quiz_recorder_open(const char* target, const char* spool_path,
                                        quiz_warn_fn warn, void* context, quiz_recorder** recorder,
                                        char** error);
// Asks the store, as at start-up: QUIZ_RECORDS_OK when it answered;
// QUIZ_RECORDS_FAILED when it cannot be reached now (one warning, no error);
// QUIZ_RECORDS_UNUSABLE with *error set when it can never work.
QUIZ_RECORDS_API int quiz_recorder_check_store(quiz_recorder* recorder, char** error);
// How many finished attempts candidate has of exam in the store, in *count:
// QUIZ_RECORDS_OK; QUIZ_RECORDS_FAILED when the store cannot be reached now;
// QUIZ_RECORDS_UNUSABLE with *error set when it can never work.
QUIZ_RECORDS_API int quiz_recorder_finished_attempts(quiz_recorder* recorder, const char* candidate,
                                                     const char* exam, long long* count,
                                                     char** error);
// Sends what the spool holds for the target; returns how many were sent.
QUIZ_RECORDS_API int quiz_recorder_send_spooled(quiz_recorder* recorder);
// How many attempts wait in the spool for this target; -1 when it cannot be read.
QUIZ_RECORDS_API int quiz_recorder_spooled(quiz_recorder* recorder);
// Keeps one attempt (as JSON); returns the line for the result screen, or NULL.
QUIZ_RECORDS_API char* quiz_recorder_keep(quiz_recorder* recorder, const char* attempt_json);
QUIZ_RECORDS_API void quiz_recorder_close(quiz_recorder* recorder);

// The journal of the sitting under way (JSON texts the program makes and
// reads): QUIZ_RECORDS_OK, or an error code with *error set. Each write is
// durable when it returns.
QUIZ_RECORDS_API int quiz_recorder_begin_sitting(quiz_recorder* recorder, const char* attempt_id,
                                                 const char* skeleton, const char* progress,
                                                 char** error);
QUIZ_RECORDS_API int quiz_recorder_write_progress(quiz_recorder* recorder, const char* attempt_id,
                                                  const char* progress, char** error);
// The sitting left unfinished, if any: *skeleton and *progress NULL if none.
// candidate: that candidate's sittings alone; NULL, anyone's. ask_store 0:
// whether its attempt was kept already is asked of the spool alone.
QUIZ_RECORDS_API int quiz_recorder_unfinished_sitting(quiz_recorder* recorder,
                                                      const char* candidate, int ask_store,
                                                      char** skeleton, char** progress,
                                                      char** error);
QUIZ_RECORDS_API int quiz_recorder_end_sitting(quiz_recorder* recorder, const char* attempt_id,
                                               char** error);

// --export-results and --init-store: QUIZ_RECORDS_OK, or an error code with *error set.
// --export-results and --export-answers: the CSV goes to write, chunk by
// chunk, as the store's rows are read; write returns nonzero to stop (its
// output failed), and the export then returns QUIZ_RECORDS_FAILED with
// *error NULL.
typedef int (*quiz_write_fn)(const char* chunk, size_t length, void* context);
enum { QUIZ_EXPORT_ATTEMPTS = 0, QUIZ_EXPORT_ANSWERS = 1 };
QUIZ_RECORDS_API int quiz_records_export_csv(const char* target, int what, quiz_write_fn write,
                                             void* context, char** error);
// --report: the item-analysis report of every bank in the store as HTML or
// JSON, in one piece through write. bank_sha256 (and bank_json, the bank as
// its JSON format writes it) NULL: every bank; else that bank alone, its
// questions and options as the bank has them.
enum { QUIZ_REPORT_HTML = 0, QUIZ_REPORT_JSON = 1 };
QUIZ_RECORDS_API int quiz_records_report(const char* target, const char* bank_sha256,
                                         const char* bank_json, int format, quiz_write_fn write,
                                         void* context, char** error);
QUIZ_RECORDS_API int quiz_records_init_store(const char* target, char** error);

// --publish: the exam (JSON whose keys are the published_exams columns,
// access_code in clear, clear_access_code) kept on the server; *outcome
// what it did, a PublishOutcome. --exams: the published exams as CSV
// through write.
QUIZ_RECORDS_API int quiz_records_publish(const char* target, const char* exam_json, int* outcome,
                                          char** error);
QUIZ_RECORDS_API int quiz_records_list_exams(const char* target, quiz_write_fn write, void* context,
                                             char** error);

// --room: the room's sittings through write, as CSV (QUIZ_ROOM_CSV) or as a
// JSON object (QUIZ_ROOM_JSON): "sittings", an array of objects that also
// hold score, percent and passed, and "lockouts", those in force after too
// many wrong access codes (exam, desk: empty for every desk, until).
enum { QUIZ_ROOM_CSV = 0, QUIZ_ROOM_JSON = 1 };
QUIZ_RECORDS_API int quiz_records_room(const char* target, int format, quiz_write_fn write,
                                       void* context, char** error);

// --tickets: a ticket for each candidate of roster_json (a JSON list of
// {"candidate", "candidate_id"}) as CSV through write:
// candidate,candidate_id,ticket. With roster_json NULL (--ticket-states):
// candidate,candidate_id,state,finished.
QUIZ_RECORDS_API int quiz_records_tickets(const char* target, const char* exam_name,
                                          const char* roster_json, int reissue, quiz_write_fn write,
                                          void* context, char** error);

// A line to the exam server: the desks' functions called by name ("exam",
// "begin", "choice", "sitting", "submit", "heartbeat"), and the
// invigilator's ("grant", "release", "end"), with their arguments as
// a JSON array of texts and nulls. A call returns QUIZ_RECORDS_OK with
// *reply (JSON); QUIZ_RECORDS_FAILED when the server cannot be reached now;
// QUIZ_RECORDS_REFUSED when the server refused the call, *error its message
// for the candidate; QUIZ_RECORDS_UNUSABLE when it can never work. A call
// that failed connects afresh the next time.
enum { QUIZ_RECORDS_REFUSED = 3 };
typedef struct quiz_exam_server quiz_exam_server;
QUIZ_RECORDS_API int quiz_exam_server_open(const char* target, quiz_exam_server** server,
                                           char** error);
QUIZ_RECORDS_API int quiz_exam_server_call(quiz_exam_server* server, const char* function,
                                           const char* arguments_json, char** reply, char** error);
// The connection closed until the next call: a room of desks holds none
// while they wait.
QUIZ_RECORDS_API void quiz_exam_server_hang_up(quiz_exam_server* server);
QUIZ_RECORDS_API void quiz_exam_server_close(quiz_exam_server* server);

// The bank's identity: SHA-256 in hex of its canonical text.
QUIZ_RECORDS_API char* quiz_records_sha256_hex(const char* bytes, size_t length);

QUIZ_RECORDS_API void quiz_records_free(char* text);

#ifdef __cplusplus
}
#endif
