#include "dialog/close_on_signal.h"

#include <QApplication>
#include <QDialog>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace dialog {

namespace {

// The handler only writes a byte; the event loop reads it and closes the dialog.
int signalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] ssize_t written = ::write(signalPipe[0], &byte, 1);
}

} // namespace

void closeOnSignals(QDialog* dialog)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, signalPipe) != 0)
        return;
    auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, dialog);
    QObject::connect(notifier, &QSocketNotifier::activated, dialog, [dialog] {
        char bytes[16];
        while (::read(signalPipe[1], bytes, sizeof bytes) > 0) {
        }
        // A message box of the dialog's is closed first, so its loop lets the
        // dialog's own end.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* other = qobject_cast<QDialog*>(window);
            if (other != nullptr && other != dialog && other->isVisible())
                other->reject();
        }
        dialog->reject();
    });
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}

} // namespace dialog
