/*
 * Runs the saver as a child process and shows its painting inside the dialog. A request only
 * stores what is wanted and starts a timer; when that fires, the old child is ended, the piece is
 * linked into a scratch folder and a new child is started. Under xcb the child is handed a window
 * id. On other platforms it is handed the descriptor of shared memory, and the rectangles it
 * reports on standard output decide what is repainted.
 */
#include "dialog/preview_pane.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPainter>
#include <QPaintEvent>

#include <sys/mman.h>
#include <unistd.h>

namespace dialog {

namespace {

// Each request starts the wait again: requests at 0, 100 and 200 ms give one restart at about 500
// ms.
constexpr int kRestartDelayMs = 300;
// Waited at most twice in stop(), after SIGTERM and after the kill, so the dialog can block for
// about 3 seconds.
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

FramesView::FramesView(QWidget* parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FramesView::~FramesView() { dropFrames(); }

int FramesView::makeFrames()
{
    dropFrames();
    // A view without a size yet would ask for a mapping of zero bytes, which mmap refuses; the
    // fallback takes 4 x 320 x 240 = 307,200 bytes.
    const QSize size = this->size().isEmpty() ? QSize(320, 240) : this->size();
    bytes_ = qsizetype(4) * size.width() * size.height();
    // No close-on-exec: the saver inherits the descriptor.
    fd_ = memfd_create("daubery-preview", 0);
    // A new memfd is empty, so it needs its length before it is mapped. The added bytes read as
    // zero, which shows as black until the saver paints.
    if (fd_ < 0 || ftruncate(fd_, bytes_) != 0) {
        dropFrames();
        return -1;
    }
    memory_ = mmap(nullptr, static_cast<std::size_t>(bytes_), PROT_READ, MAP_SHARED, fd_, 0);
    if (memory_ == MAP_FAILED) {
        // MAP_FAILED is not null, and dropFrames() would try to unmap it.
        memory_ = nullptr;
        dropFrames();
        return -1;
    }
    // The saver's pixels are 0x00RRGGBB words, as Qt's RGB32 images keep theirs.
    image_ = QImage(static_cast<const uchar*>(memory_), size.width(), size.height(), 4 * size.width(),
                    QImage::Format_RGB32);
    // Half a line left by the previous saver would spoil the first report of the next one.
    partial_.clear();
    update();
    return fd_;
}

void FramesView::dropFrames()
{
    // The image only borrows memory_, so it goes before the unmapping; a later paint then finds a
    // null image and stays black. The members are reset, so a second call does nothing.
    image_ = QImage();
    if (memory_)
        munmap(memory_, static_cast<std::size_t>(bytes_));
    memory_ = nullptr;
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

void FramesView::takeReports(const QByteArray& bytes)
{
    // A read may end inside a line: "0 0 16" waits here until " 8\n" completes it.
    partial_ += bytes;
    // One rectangle around all complete reports: "0 0 10 10" and "20 0 10 10" repaint 30 x 10
    // pixels.
    QRect changed;
    for (qsizetype eol; (eol = partial_.indexOf('\n')) >= 0; partial_.remove(0, eol + 1)) {
        const QList<QByteArray> words = partial_.left(eol).split(' ');
        if (words.size() == 4)
            changed |= QRect(words[0].toInt(), words[1].toInt(), words[2].toInt(), words[3].toInt());
    }
    if (!changed.isEmpty())
        update(changed);
}

void FramesView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    // The image keeps the size it was made with, so a view that has grown since shows black beyond
    // it.
    painter.fillRect(event->rect(), Qt::black);
    if (!image_.isNull())
        painter.drawImage(event->rect().topLeft(), image_, event->rect());
}

PreviewPane::PreviewPane(const QString& program, QWidget* parent)
    : QWidget(parent)
    , program_(program)
    , idleText_(tr("Select a piece to see it painted here."))
{
    // The message label comes before the checks below, because their early returns already show a
    // message. They leave canPreview_ false, and request() then ignores everything.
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
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        surface_ = new PreviewSurface(this);
        surface_->setObjectName(QStringLiteral("previewSurface"));
        stack_->addWidget(surface_);
    } else {
        frames_ = new FramesView(this);
        frames_->setObjectName(QStringLiteral("previewFrames"));
        stack_->addWidget(frames_);
    }
    showMessage(idleText_);
}

PreviewPane::~PreviewPane()
{
    // The child has to end before workDir_, which holds its settings and its link, is destroyed
    // and removed.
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
    if (wanted_ == running_ && process_ != nullptr)
        return;
    restartTimer_.start();
}

void PreviewPane::stop()
{
    restartTimer_.stop();
    if (process_ == nullptr)
        return;
    // waitForFinished() can emit finished before it returns; the flag keeps processEnded() from
    // reporting this intended end as a failure.
    stopping_ = true;
    QProcess* process = process_;
    process_ = nullptr;
    if (process->state() != QProcess::NotRunning) {
        process->terminate();  // SIGTERM: the saver's own way out
        if (!process->waitForFinished(kStopWaitMs)) {
            process->kill();
            process->waitForFinished(kStopWaitMs);
        }
    }
    delete process;
    if (frames_)
        frames_->dropFrames();
    stopping_ = false;
    running_ = {};
}

void PreviewPane::setIdleText(const QString& text)
{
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
    stop();
    if (wanted_.macroPath.isEmpty()) {
        showMessage(idleText_);
        return;
    }
    // The saver is pointed at a folder holding only a link to this piece, so it plays
    // nothing else.
    QDir art(workDir_.filePath(QStringLiteral("art")));
    // System also lists links whose target is gone, which Files alone leaves out, and Hidden lists
    // names that start with a dot.
    for (const QString& old : art.entryList(QDir::Files | QDir::System | QDir::Hidden))
        art.remove(old);
    QFileInfo source(wanted_.macroPath);
    QString link = art.filePath(source.fileName());
    // The target is absolute because a relative one would be resolved from the art folder.
    if (!QFile::link(source.absoluteFilePath(), link)) {
        showMessage(tr("This piece cannot be previewed."));
        return;
    }

    QStringList target;
    if (surface_) {
        stack_->setCurrentWidget(surface_);
        target = {QStringLiteral("--window-id"), QString::number(surface_->winId())};
    } else {
        stack_->setCurrentWidget(frames_);
        const int fd = frames_->makeFrames();
        if (fd < 0) {
            showMessage(tr("No memory for the preview."));
            return;
        }
        // Taken from the frames, not the widget, so that the child is told the memory's true
        // dimensions even when the fallback size was used.
        const QSize size = frames_->framesSize();
        target = {QStringLiteral("--frames-fd"), QString::number(fd), QStringLiteral("--frames-size"),
                  QStringLiteral("%1x%2").arg(size.width()).arg(size.height())};
    }
    process_ = new QProcess(this);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), workDir_.filePath(QStringLiteral("config")));
    env.insert(QStringLiteral("XDG_STATE_HOME"), workDir_.filePath(QStringLiteral("config")));
    process_->setProcessEnvironment(env);
    process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (frames_) {
        // The handler keeps its own pointer: stop() clears process_ before it waits, and output
        // can still arrive during that wait.
        QProcess* process = process_;
        connect(process_, &QProcess::readyReadStandardOutput, this,
                [this, process] { frames_->takeReports(process->readAllStandardOutput()); });
    } else {
        process_->setStandardOutputFile(QProcess::nullDevice());
    }
    connect(process_, &QProcess::finished, this, &PreviewPane::processEnded);
    // A program that fails to start emits no finished signal, so processEnded() would not hear of
    // it.
    connect(process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart && !stopping_) {
            showMessage(tr("The saver could not be started."));
            running_ = {};
        }
    });
    QStringList args = target;
    args << QStringList{QStringLiteral("--art"), art.path(),
                        QStringLiteral("--percent"), QString::number(wanted_.percent),
                        QStringLiteral("--paint-seconds"), QString::number(wanted_.paintSeconds)};
    // Set before the start, so that a failure reported from within start() clears it and is not
    // overwritten afterwards.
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
    // process_ stays set after the child ends by itself; without this reset, request() would take
    // the same piece for still running and ignore it.
    running_ = {};
}

} // namespace dialog
