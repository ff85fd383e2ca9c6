/*
 * Exercises the C++ layer over Tcl and Tk against a live interpreter, which the fixture makes anew
 * for each test. Calls go in through tk.call, and their effects are read back through Tcl's own
 * info and winfo or through variables. The tests cover how words and errors cross between the two
 * languages, and how long commands and scheduled calls live. Idle and timer work runs only when a
 * test enters the event loop through update or update_idletasks.
 */
#include <gtest/gtest.h>

#include <set>

#include "tk/command.h"
#include "tk/event_calls.h"
#include "tk_fixture.h"

using TkLayer = TkTest;

TEST_F(TkLayer, ToolkitErrorsCarryTheToolkitsMessage) {
  try {
    tk.call("label", ".x", "-nosuchoption", 1);
    FAIL() << "no error";
  } catch (const tk::Error& e) {
    EXPECT_STREQ(e.what(), "unknown option \"-nosuchoption\"");
  }
  EXPECT_THROW(tk.call("no_such_command"), tk::Error);
  EXPECT_THROW(tk.get_var("no_such_variable"), tk::Error);
}

TEST_F(TkLayer, EveryArgumentIsOneWordAsItStands) {
  // The text holds what Tcl would act on in a script: a bracketed command, a variable, braces, a
  // backslash and quotes. Had it been evaluated, ::ran would exist.
  const std::string text = "a [set ::ran 1] $x {b \\ \"c\" }";
  tk.call("set", "::copy", text);
  EXPECT_EQ(tk.get_var("::copy"), text);
  EXPECT_EQ(eval("info", "exists", "::ran"), "0");
  EXPECT_EQ(eval("llength", tk::list("Arial", 20, "bold")), "3");
  EXPECT_EQ(eval("lindex", tk::list(5, text), 1), text);
}

TEST_F(TkLayer, CommandsCallBackWithTheirArgumentsAndReportFailures) {
  std::vector<std::string> received;
  // The words are stored before the check, so the first call leaves two and passes; the second
  // adds a third and throws.
  const std::string command = tk.create_command([&](tk::Args args) {
    for (Tcl_Obj* arg : args) received.emplace_back(Tcl_GetString(arg));
    if (received.size() > 2) throw std::runtime_error("too many");
  });
  tk.call(command, "one", "[two]");
  EXPECT_EQ(received, (std::vector<std::string>{"one", "[two]"}));
  try {
    tk.call(command, "three");
    FAIL() << "no error";
  } catch (const tk::Error& e) {
    EXPECT_STREQ(e.what(), "too many");
  }
  tk.delete_command(command);
  EXPECT_THROW(tk.call(command), tk::Error);
}

TEST_F(TkLayer, NamesAreNeverHandedOutTwice) {
  // Paths and names share one set, so a clash between the two kinds fails as well. No widget is
  // created in the loop, so a path must stay taken merely by being handed out.
  std::set<std::string> names;
  for (int i = 0; i < 100; ++i) {
    EXPECT_TRUE(names.insert(tk.new_child_path(".")).second);
    EXPECT_TRUE(names.insert(tk.new_name("v")).second);
  }
  const std::string frame = tk.create("frame", ".");
  const std::string child = tk.create("label", frame, "-text", "x");
  // Searching backwards from position 0 can match only at the start, so this tests for a prefix.
  EXPECT_EQ(child.rfind(frame + ".", 0), 0u) << child;
  EXPECT_EQ(children(frame), std::vector<std::string>{child});
}

TEST_F(TkLayer, SendIsNotAvailable) {
  EXPECT_EQ(eval("info", "commands", "send"), "");
}

TEST_F(TkLayer, AnIdleCallRunsOnceHoweverOftenScheduledAndNeverOnceDestroyed) {
  int runs = 0;
  {
    tk::IdleCall call([&] { ++runs; });
    call.schedule();
    call.schedule();
    update_idletasks();
    EXPECT_EQ(runs, 1);
    // Leaves a call pending as the scope ends; the destructor has to cancel it, or the next idle
    // round would raise runs to 2.
    call.schedule();
  }  // destroyed while pending
  update_idletasks();
  EXPECT_EQ(runs, 1);
}

// A fault in work the event loop started is a background error, as one
// from a button is: never swallowed.
TEST_F(TkLayer, AnExceptionFromATimerOrIdleCallIsABackgroundError) {
  // lappend creates the variable on the first report and puts braces around a message with spaces,
  // hence the braces in the searches below.
  tk.call("proc", "bgerror", "message", "lappend ::reported $message");
  tk::IdleCall idle([] { throw std::runtime_error("the layout failed"); }, tk.raw());
  tk::TimerCall timer([] { throw std::runtime_error("the countdown failed"); }, tk.raw());
  idle.schedule();
  timer.schedule(0);
  // Waits for the first report, for at most 50 rounds, so a lost error fails the test instead of
  // hanging it. The update after the loop gives the other report its turn.
  for (int i = 0; i < 50 && eval("info", "exists", "::reported") == "0"; ++i) update();
  update();
  const std::string reported = tk.get_var("::reported");
  EXPECT_NE(reported.find("{the layout failed}"), std::string::npos) << reported;
  EXPECT_NE(reported.find("{the countdown failed}"), std::string::npos) << reported;
  tk.call("rename", "bgerror", "");
  tk.unset_var("::reported");
}

TEST_F(TkLayer, SizesAreReadFromTheWindowRecord) {
  const std::string label = tk.new_child_path(".");
  tk.call("label", label, "-text", "x", "-width", 10, "-height", 3);
  tk.call("pack", label);
  // Tk works out the geometry in the event loop, so sizes are read only after this. The 750x400
  // expected below is what the fixture asked for.
  update();
  EXPECT_EQ(tk.requested_size(label).width, winfo("reqwidth", label));
  EXPECT_EQ(tk.requested_size(label).height, winfo("reqheight", label));
  EXPECT_EQ(tk.size(".").width, 750);
  EXPECT_EQ(tk.size(".").height, 400);
  EXPECT_TRUE(tk.mapped("."));
  EXPECT_EQ(tk.screen_size(".").width, winfo("screenwidth", "."));
  EXPECT_TRUE(tk.exists(label));
  EXPECT_FALSE(tk.exists(".nothing"));
  EXPECT_THROW(tk.size(".nothing"), tk::Error);
}

TEST_F(TkLayer, AnOwnedCommandGoesWithItsOwner) {
  // Compared with the list at the end, so commands that already exist do not matter.
  const std::string before = eval("info", "commands", "quiz_cmd*");
  int calls = 0;
  std::string name;
  {
    tk::Command command(tk, [&](tk::Args) { ++calls; });
    name = command.name();
    tk.call(name);
    // The Tcl command keeps its name when its owner is moved, and the emptied owner no longer
    // answers for it.
    tk::Command moved = std::move(command);
    EXPECT_TRUE(command.empty());
    tk.call(moved.name());
    moved = tk::Command(tk, [](tk::Args) {});  // the first one is deleted now
    EXPECT_THROW(tk.call(name), tk::Error);
  }
  // One call came through each owner; the rejected call and the replacement add nothing.
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(eval("info", "commands", "quiz_cmd*"), before);
}
