/*
 * Records a finished attempt and writes its certificate, turning failures on either path into a
 * line for the result screen. The record comes first, so a certificate that fails only adds to its
 * note.
 */
#include "desk/saving.h"

#include <cstdio>

#include "attempt/attempt_json.h"
#include "certificate/certificate_client.h"
#include "records/result_lines.h"
#include "text/error_line.h"

std::optional<std::string> keep_attempt(records::Recorder& recorder, const Attempt& attempt) {
  try {
    return recorder.keep(attempt);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quiz: the result could not be kept (%s): %s\n",
                 shown_on_one_line(e.what()).c_str(), attempt_to_json(attempt).c_str());
    // The caller gets a line to show instead of an exception, so save_attempt goes on to the
    // certificate even when keeping failed.
    return std::string(records::kLostLine);
  }
}

std::optional<std::string> save_attempt(records::Recorder* recorder,
                                        const std::optional<std::string>& certificate_folder,
                                        const Attempt& attempt,
                                        const certificate::Heading& heading) {
  std::optional<std::string> note;
  if (recorder != nullptr) note = keep_attempt(*recorder, attempt);
  if (certificate_folder && attempt.passed == false) {
    const std::string line = "No certificate is written for an attempt that did not pass.";
    // A note from keeping stays on top with this line under it; without one, this line stands
    // alone.
    note = note ? *note + "\n" + line : line;
  } else if (certificate_folder) {
    // The record is kept whatever becomes of the certificate.
    try {
      certificate::write(*certificate_folder, attempt, heading);
    } catch (const std::exception& e) {
      const std::string line = std::string("The certificate could not be written: ") + e.what();
      note = note ? *note + "\n" + line : line;
    }
  }
  return note;
}
