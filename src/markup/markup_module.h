#pragma once
// The C boundary of the markup module (libquiz-markup.so), which holds what
// needs libxml2. Only C types cross: texts it returns are freed with
// quiz_markup_free; NULL means it ran out of memory.
#include <stddef.h>

#define QUIZ_MARKUP_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

QUIZ_MARKUP_API char* quiz_markup_html_to_text(const char* html, size_t length,
                                               int keep_line_breaks);
QUIZ_MARKUP_API char* quiz_markup_moodle_outline(const char* xml, size_t length);
QUIZ_MARKUP_API void quiz_markup_free(char* text);

#ifdef __cplusplus
}
#endif
