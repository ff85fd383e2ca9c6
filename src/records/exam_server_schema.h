#pragma once

#include <span>
#include <vector>

// Schemas 6 and 7 on PostgreSQL: exams published on the server, the
// functions through which a desk sits one without ever holding its key,
// and those of the exam room's invigilator. Each function runs with its
// owner's rights, its search_path pinned, and is executable by no one until
// an administrator grants it to the desks' or the invigilators' role.
// The statements that bring a store of from_version (0: none) to the latest.
std::vector<const char*> exam_server_statements(int from_version);

// The functions each role is granted, with their argument types, as a
// GRANT names them.
std::span<const char* const> exam_server_desk_functions();
std::span<const char* const> exam_server_invigilator_functions();
