#pragma once
// A live preview of one piece: the saver itself, started in preview mode with its
// own throw-away settings so that nothing the preview does reaches the user's
// settings. On X11 it draws into a native child window of the dialog; elsewhere
// (Wayland, where no window can be handed to another program) it paints into
// shared memory that the pane shows, and says on a pipe what it painted.

#include <QImage>
#include <QLabel>
#include <QProcess>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

namespace dialog {

// The native window the saver draws into. Qt never paints it.
class PreviewSurface : public QWidget {
public:
    explicit PreviewSurface(QWidget* parent = nullptr);
    QPaintEngine* paintEngine() const override { return nullptr; }

protected:
    void paintEvent(QPaintEvent*) override {}
};

// The saver's shared-memory frames, shown as they are reported.
class FramesView : public QWidget {
public:
    explicit FramesView(QWidget* parent = nullptr);
    ~FramesView() override;
    // New memory of the view's size for a saver to paint in; its descriptor (which a
    // child process inherits), or -1 when none could be made.
    int makeFrames();
    void dropFrames();
    QSize framesSize() const { return image_.size(); }
    // Reads "x y w h" lines of the saver's reports and repaints those areas.
    void takeReports(const QByteArray& bytes);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int fd_ = -1;
    void* memory_ = nullptr;
    qsizetype bytes_ = 0;
    QImage image_;
    QByteArray partial_;
};

struct PreviewRequest {
    QString macroPath;
    int percent = 100;
    int paintSeconds = 60;
    bool operator==(const PreviewRequest&) const = default;
};

class PreviewPane : public QWidget {
public:
    // program: the saver to start (empty: no preview).
    explicit PreviewPane(const QString& program, QWidget* parent = nullptr);
    ~PreviewPane() override;

    // Shows this piece: restarts the saver shortly after the last change, so that
    // moving through the list starts one saver, not one per line. An empty path
    // stops the preview.
    void request(const PreviewRequest& request);
    // Ends the saver now (dialog closing).
    void stop();
    // What the pane says while no piece is asked for.
    void setIdleText(const QString& text);

    bool canPreview() const { return canPreview_; }
    QString message() const { return message_->text(); }

    QSize sizeHint() const override;

private:
    void restart();
    void showMessage(const QString& text);
    void processEnded(int exitCode, QProcess::ExitStatus status);

    QString program_;
    QString idleText_;
    bool canPreview_ = false;
    QStackedLayout* stack_ = nullptr;
    PreviewSurface* surface_ = nullptr; // on X11
    FramesView* frames_ = nullptr;      // elsewhere
    QLabel* message_ = nullptr;
    QProcess* process_ = nullptr;
    QTimer restartTimer_;
    QTemporaryDir workDir_;  // config/ (the preview's settings) and art/ (one link)
    PreviewRequest wanted_;
    PreviewRequest running_;
    bool stopping_ = false;
};

} // namespace dialog
