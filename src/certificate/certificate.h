#pragma once

#include <stdexcept>
#include <string>

// What a completion certificate says.
struct CertificateFields {
  std::string candidate;
  std::string date;     // "15 December 2026"
  std::string score;    // "27 out of 30"
  std::string percent;  // as the result screen shows it: "90.0%"
  std::string attempt_id;
  // The exam's own heading, when an exam file gives one; else the standard title.
  std::string title = kStandardTitle;
  std::string organisation;  // above the title, when given
  static constexpr const char* kStandardTitle =
      "Provider Competency Examination Completion Certificate";
};

class CertificateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Refuses a folder certificates cannot be written into: missing, not a
// folder, or not writable (tried for real, with a file made and removed).
void check_certificate_folder(const std::string& folder);

// The file name part made from a name: letters and digits of any script
// kept, everything else a single "-", at most 60 characters; "candidate"
// when nothing is left. Never a path: no "/", no leading dot.
std::string safe_name(const std::string& name);

// Draws the certificate (A4 landscape, cairo and Pango, fonts embedded) into
// folder as DATE-NAME.pdf, never replacing a file that is there (a suffix
// -2, -3 ... on a clash). Written to a temporary file in the folder and
// linked into place whole, mode 0644. Returns the path; throws
// CertificateError.
std::string write_certificate(const std::string& folder, const std::string& file_date,
                              const CertificateFields& fields);
