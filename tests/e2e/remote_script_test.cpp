#include <gtest/gtest.h>
#include <tk.h>

#include "e2e/process.h"
#include "e2e/x11.h"

// Another client of the same X server tries to run a script inside the quiz
// with Tk's `send`, as any program on the desktop could.
TEST(RemoteScripts, AreNotAccepted) {
  QuizProcess quiz;
  XSession x;
  const Window window = x.find_window("Multiple Choice Quiz");
  ASSERT_NE(window, 0u);

  Tcl_Interp* other = Tcl_CreateInterp();
  ASSERT_EQ(Tcl_Init(other), TCL_OK);
  ASSERT_EQ(Tk_Init(other), TCL_OK) << Tcl_GetStringResult(other);
  const int status =
      Tcl_Eval(other, "send -- quiz {wm title . Taken; puts stdout taken; set ::taken 1}");
  EXPECT_EQ(status, TCL_ERROR) << Tcl_GetStringResult(other);
  Tcl_DeleteInterp(other);

  EXPECT_NE(x.find_window("Multiple Choice Quiz", 500), 0u);
  EXPECT_EQ(x.find_window("Taken", 200), 0u);
  x.request_close(window);
  EXPECT_EQ(quiz.wait(), 0);
  EXPECT_EQ(quiz.read_stdout(), "");
}
