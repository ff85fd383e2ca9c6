#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "attempt/attempt.h"
#include "modules/load_module.h"

// The program's side of the certificate module, loaded on first use.
namespace certificate {

using Refused = modules::Refused;

// At start-up: throws Refused when certificates cannot be written into folder.
void check_folder(const std::string& folder);

// The exam's own heading for its certificates: none of it, the standard one.
struct Heading {
  std::optional<std::string> title;
  std::optional<std::string> organisation;
};

// Writes the certificate of a finished attempt into folder; returns its path
// or throws Refused.
std::string write(const std::string& folder, const Attempt& attempt, const Heading& heading = {});

}  // namespace certificate
