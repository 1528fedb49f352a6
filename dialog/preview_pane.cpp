/*
 * Runs the saver as a child process that draws into a native widget, and shows a text label in its
 * place when there is nothing to play. A request is stored in wanted_ and starts a timer; when
 * that fires, restart() ends the old process, links the piece into a private folder and starts a
 * new process. running_ holds what the current process was started with, and stopping_ silences
 * the process's signals while stop() waits for it.
 */
#include "dialog/preview_pane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

namespace dialog {

namespace {

constexpr int kRestartDelayMs = 300;
constexpr int kStopWaitMs = 1500;

} // namespace

PreviewSurface::PreviewSurface(QWidget* parent)
    : QWidget(parent)
{
    // A window of its own (and only it: the dialog's other widgets stay alien), which
    // Qt neither fills nor paints, so what the saver draws stays on screen.
    setAttribute(Qt::WA_NativeWindow);
    setAttribute(Qt::WA_DontCreateNativeAncestors);
    setAttribute(Qt::WA_PaintOnScreen);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

PreviewPane::PreviewPane(const QString& program, QWidget* parent)
    : QWidget(parent)
    , program_(program)
    , idleText_(tr("Select a piece to see it painted here."))
{
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    message_ = new QLabel(this);
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setAutoFillBackground(true);
    QPalette dark = message_->palette();
    dark.setColor(QPalette::Window, Qt::black);
    dark.setColor(QPalette::WindowText, QColor(200, 200, 200));
    message_->setPalette(dark);
    stack_->addWidget(message_);

    restartTimer_.setSingleShot(true);
    restartTimer_.setInterval(kRestartDelayMs);
    connect(&restartTimer_, &QTimer::timeout, this, &PreviewPane::restart);

    // Each early return below leaves canPreview_ false and surface_ null; request() then ignores
    // its calls, so restart() never reaches the null surface.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        showMessage(tr("The preview needs an X11 display."));
        return;
    }
    if (program_.isEmpty() || !QFileInfo(program_).isExecutable()) {
        showMessage(tr("The saver program was not found, so there is no preview."));
        return;
    }
    if (!workDir_.isValid() || !QDir(workDir_.path()).mkpath(QStringLiteral("config"))
        || !QDir(workDir_.path()).mkpath(QStringLiteral("art"))) {
        showMessage(tr("No room for the preview's files."));
        return;
    }
    canPreview_ = true;
    surface_ = new PreviewSurface(this);
    surface_->setObjectName(QStringLiteral("previewSurface"));
    stack_->addWidget(surface_);
    showMessage(idleText_);
}

PreviewPane::~PreviewPane()
{
    // Must run before the members go: the saver still uses the folders that workDir_ deletes, and
    // its signals still reach this pane.
    stop();
}

QSize PreviewPane::sizeHint() const
{
    return {320, 240};
}

void PreviewPane::request(const PreviewRequest& request)
{
    if (!canPreview_)
        return;
    wanted_ = request;
    // processEnded() clears running_, so a piece whose saver has ended can be asked for again.
    if (wanted_ == running_ && process_ != nullptr)
        return;
    // start() on a running timer begins the wait anew: requests at 0, 100 and 200 ms give one
    // restart at 500 ms.
    restartTimer_.start();
}

void PreviewPane::stop()
{
    restartTimer_.stop();
    if (process_ == nullptr)
        return;
    // waitForFinished() can emit finished() from inside this method; the flag keeps processEnded()
    // from reporting a deliberate stop as a failure.
    stopping_ = true;
    QProcess* process = process_;
    process_ = nullptr;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();  // SIGTERM: the saver's own way out
        // Blocks the dialog for up to 1.5 s, and as long again after the kill.
        if (!process->waitForFinished(kStopWaitMs)) {
            process->kill();
            process->waitForFinished(kStopWaitMs);
        }
    }
    delete process;
    stopping_ = false;
    running_ = {};
}

void PreviewPane::setIdleText(const QString& text)
{
    // Must be worked out before idleText_ changes, since the label is compared with the old text.
    bool showing = canPreview_ && message_->text() == idleText_;
    idleText_ = text;
    if (showing)
        showMessage(idleText_);
}

void PreviewPane::showMessage(const QString& text)
{
    message_->setText(text);
    stack_->setCurrentWidget(message_);
}

void PreviewPane::restart()
{
    // Comes before the test for an empty path, so an empty request also ends the running saver.
    // wanted_ survives the call.
    stop();
    if (wanted_.macroPath.isEmpty()) {
        showMessage(idleText_);
        return;
    }
    // The saver is pointed at a folder holding only a link to this piece, so it plays
    // nothing else.
    QDir art(workDir_.filePath(QStringLiteral("art")));
    // System is needed to list links whose target has gone. Removing an entry deletes the link,
    // not the piece it points to.
    for (const QString& old : art.entryList(QDir::Files | QDir::System | QDir::Hidden))
        art.remove(old);
    QFileInfo source(wanted_.macroPath);
    QString link = art.filePath(source.fileName());
    // link() fails when the name is taken, which is why the folder is emptied first.
    if (!QFile::link(source.absoluteFilePath(), link)) {
        showMessage(tr("This piece cannot be previewed."));
        return;
    }

    stack_->setCurrentWidget(surface_);
    process_ = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), workDir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), workDir_.filePath(QStringLiteral("config")));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_->setStandardOutputFile(QProcess::nullDevice());
    connect(process_, &QProcess::finished, this, &PreviewPane::processEnded);
    // A process that fails to start never emits finished(), so the message has to come from here;
    // a crash is left to processEnded().
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !stopping_) {
            showMessage(tr("The saver could not be started."));
            running_ = {};
        }
    });
    QStringList args{QStringLiteral("--window-id"), QString::number(surface_->winId()),
                     QStringLiteral("--art"), art.path(),
                     QStringLiteral("--percent"), QString::number(wanted_.percent),
                     QStringLiteral("--paint-seconds"), QString::number(wanted_.paintSeconds)};
    // Set before start(), so that a failure reported from within that call can clear it again.
    running_ = wanted_;
    process_->start(program_, args);
}

void PreviewPane::processEnded(int exitCode, QProcess::ExitStatus status)
{
    if (stopping_)
        return;
    if (status != QProcess::NormalExit || exitCode != 0)
        showMessage(tr("The saver could not show this piece."));
    else
        showMessage(tr("The preview has ended."));
    running_ = {};
}

} // namespace dialog
