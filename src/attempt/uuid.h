#pragma once

#include <string>

// A random (version 4) UUID in its lower-case text form, from the kernel's
// random source.
std::string random_uuid();
