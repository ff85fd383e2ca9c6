#pragma once
// The C boundary of the certificate module (libquiz-certificate.so), which
// holds the drawing and its libraries (cairo, Pango, GLib); loaded only when
// certificates are asked for. Texts it returns are freed with
// quiz_certificate_free.
#define QUIZ_CERTIFICATE_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

// 0 when certificates can be written into folder; else 1 with *error set.
QUIZ_CERTIFICATE_API int quiz_certificate_check_folder(const char* folder, char** error);
// 0 and *path set, or 1 with *error set. title NULL: the standard title;
// organisation NULL: none.
QUIZ_CERTIFICATE_API int quiz_certificate_write(const char* folder, const char* file_date,
                                                const char* candidate, const char* date,
                                                const char* score, const char* percent,
                                                const char* attempt_id, const char* title,
                                                const char* organisation, char** path,
                                                char** error);
QUIZ_CERTIFICATE_API void quiz_certificate_free(char* text);

#ifdef __cplusplus
}
#endif
