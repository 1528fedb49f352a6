// daubery-config: the saver's configuration dialog.

#include "dialog/close_on_signal.h"
#include "dialog/config_window.h"
#include "dialog/dialog_paths.h"
#include "dialog/display_check.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("%s\n", host::versionText().c_str());
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf("usage: daubery-config\n"
                        "Chooses the pieces the Daubery screen saver paints, the part of the\n"
                        "screen it uses and its timing. Without a display, use 'daubery config'.\n");
            return 0;
        }
    }
    // Without a display Qt would stop with a fatal error; say where to turn instead.
    if (!dialog::haveDisplay()) {
        std::fputs("daubery-config: no display to show the dialog on; "
                   "use 'daubery config' to change the settings\n",
                   stderr);
        return EXIT_FAILURE;
    }
    // The preview draws into a native X window; on a Wayland desktop with X11
    // support, the dialog runs through X11 so that it has one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("daubery-config"));
    dialog::ConfigWindowOptions options;
    options.saverProgram = dialog::findSaverProgram();
    options.helpPage = dialog::findHelpPage();
    dialog::ConfigWindow window(host::openConfigDialog(), options);
    dialog::closeOnSignals(&window);
    window.exec();
    return EXIT_SUCCESS;
}
