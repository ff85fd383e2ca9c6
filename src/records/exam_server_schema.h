#pragma once

#include <span>

// Schema 6 on PostgreSQL: exams published on the server, and the functions
// through which a desk sits one without ever holding its key. Each function
// runs with its owner's rights, its search_path pinned, and is executable by
// no one until an administrator grants it to the desks' role.
std::span<const char* const> exam_server_statements();

// The functions a desk's role is granted, with their argument types, as a
// GRANT names them.
std::span<const char* const> exam_server_desk_functions();
