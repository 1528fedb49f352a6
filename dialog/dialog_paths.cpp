/*
 * Tries a fixed list of places in order and takes the first that holds a usable file. Both lookups
 * start from the program's own folder, which Qt knows only once the application object exists, so
 * they are called after QApplication is built.
 */
#include "dialog/dialog_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

namespace dialog {

QString findSaverProgram()
{
    QFileInfo beside(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("daubery")));
    if (beside.isFile() && beside.isExecutable())
        return beside.absoluteFilePath();
    return QStandardPaths::findExecutable(QStringLiteral("daubery"));
}

QString findHelpPage()
{
    const QString appDir = QCoreApplication::applicationDirPath();
    const QString candidates[] = {
        // An installed tree moved elsewhere as a whole: <prefix>/bin and <prefix>/share.
        QDir(appDir).filePath(QStringLiteral("../share/daubery/help/daubery.html")),
        QStringLiteral(DAUBERY_HELP_INSTALLED),
        QStringLiteral(DAUBERY_HELP_SOURCE),
    };
    for (const QString& candidate : candidates) {
        QFileInfo page(candidate);
        // canonicalFilePath() resolves the ".." of the first candidate.
        if (page.isFile())
            return page.canonicalFilePath();
    }
    return {};
}

bool openInBrowser(const QString& page)
{
    // True means only that xdg-open started, not that a page appeared.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {QUrl::fromLocalFile(page).toString()});
}

} // namespace dialog
