#pragma once
// Where the dialog finds the saver (for its preview) and the help page, and how the
// help page is opened.

#include <QString>

namespace dialog {

// `daubery` beside this program, else the one on PATH; empty when there is none.
QString findSaverProgram();

// The installed help page, else the one in the source tree (a build that was not
// installed); empty when there is none.
QString findHelpPage();

// Opens the page in the user's browser through xdg-open. False when xdg-open could
// not be started.
bool openInBrowser(const QString& page);

} // namespace dialog
