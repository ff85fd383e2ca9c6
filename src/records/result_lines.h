#pragma once

// The result screen's line when an attempt did not reach its store: shared
// by the records module and the program, which both may have to say it.
namespace records {

inline constexpr const char* kSpooledLine =
    "Your result is kept on this computer and will be sent when the results store can be "
    "reached.";
inline constexpr const char* kLostLine =
    "Your result could not be kept on this computer; tell the exam's administrator.";

}  // namespace records
