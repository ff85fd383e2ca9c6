#pragma once

#include "tk/interp.h"

// Tk fills every widget option not given explicitly from its option
// database, which it loads from the X resources (xrdb, ~/.Xdefaults), the
// user's own: a resource can set a scroll command or a radio button's
// command, which Tk then runs as script, or change how a screen looks.
// `option clear` does not help (Tk reloads the resources at its next use),
// so every option of every widget class the screens use is pinned, at the
// highest priority, to the toolkit's own default, and the main window is
// given its defaults back. Does nothing when there are no resources.
// Throws tk::Error when a resource gives a value the toolkit refuses.
void shut_out_x_resources(tk::Interp& tk);
