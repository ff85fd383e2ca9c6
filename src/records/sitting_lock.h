#pragma once

#include <string>

// A sitting is live while the process that runs it holds its lock: an
// advisory lock (flock) on a file beside the journal, named by a hash of the
// sitting's id (the id comes from a journal the candidate can write, so it
// never names a path). The kernel lets it go when the process ends, however
// it ends, so a sitting left by a crash can be taken up and one under way in
// another window cannot. The locks this process holds live for its length.
namespace sitting_lock {

// Takes the sitting's lock for this process, or says it is held elsewhere.
bool claim(const std::string& folder, const std::string& attempt_id);
// Lets the sitting's lock go (its attempt is kept), removing its file.
void release(const std::string& folder, const std::string& attempt_id);

}  // namespace sitting_lock
