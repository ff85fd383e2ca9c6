#pragma once
// The C boundary of the speech module (libquiz-speech.so), which holds the
// speech-dispatcher client (libspeechd). The program loads it only for
// --read-aloud. Nothing here blocks the caller: speech goes to the service
// from a thread of the module's own.
#define QUIZ_SPEECH_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

typedef struct quiz_speech quiz_speech;

// Connects to speech-dispatcher where SPEECHD_ADDRESS (or the desktop's
// default) points, waiting at most timeout_ms. NULL, with *error set (free
// with quiz_speech_free_error), when there is no service to speak to.
QUIZ_SPEECH_API quiz_speech* quiz_speech_open(int timeout_ms, char** error);
// Stops what is being said and what waits to be said.
QUIZ_SPEECH_API void quiz_speech_cancel(quiz_speech* speech);
// Says text after what is already queued.
QUIZ_SPEECH_API void quiz_speech_say(quiz_speech* speech, const char* text);
// Ends the connection, waiting at most timeout_ms for the queue to be sent.
QUIZ_SPEECH_API void quiz_speech_close(quiz_speech* speech, int timeout_ms);
QUIZ_SPEECH_API void quiz_speech_free_error(char* error);

#ifdef __cplusplus
}
#endif
