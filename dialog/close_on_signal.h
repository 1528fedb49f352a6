#pragma once
// SIGTERM, SIGINT and SIGHUP close the dialog as Cancel does, so that its preview
// saver is ended and its scratch folder removed rather than left behind.

class QDialog;

namespace dialog {

// Installs the handlers; call once, with the dialog that is to close.
void closeOnSignals(QDialog* dialog);

} // namespace dialog
