#pragma once

// The lines when an attempt cannot reach its store (the result screen's, and
// the warning's end): shared by the records module and the program, which
// both may have to say them.
namespace records {

// Follows why a store cannot be reached now, in the warning that says so.
inline constexpr const char* kKeptHereUntilReachable =
    "; results will be kept on this computer until the store can be reached";

inline constexpr const char* kSpooledLine =
    "Your result is kept on this computer and will be sent when the results store can be "
    "reached.";
// Once the spooled result has been sent, while the window is still open.
inline constexpr const char* kSentLine = "Your result was sent: it is now kept on the server.";
inline constexpr const char* kSentToFileLine =
    "Your result was sent: it is now kept in the results store.";
inline constexpr const char* kLostLine =
    "Your result could not be kept on this computer; tell the exam's administrator.";

}  // namespace records
