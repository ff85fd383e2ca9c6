#pragma once

// What publishing an exam did. An exam published already (its id on the
// server) is not published again; its access code alone may change.
enum class PublishOutcome : int {
  kNew = 0,
  kCodeSetAnew = 1,  // the exam file gives a code
  kCodeKept = 2,     // it gives none: the code on the server stays
  kCodeCleared = 3,  // none, and --clear-access-code
};
