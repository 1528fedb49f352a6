#pragma once
// Where the frames of a time-lapse go: numbered PNG files in a folder, or a video
// made by the ffmpeg program from frames piped into it.

#include "host/image_file.h"

#include <string>
#include <vector>
#include <sys/types.h>

namespace app {

// frame-000000.png, frame-000001.png, ... in one folder.
class FramesFolder {
public:
    // Makes the folder when it is missing. A folder that already holds frames is
    // refused unless `replace`, which removes those frames (and nothing else).
    std::string open(const std::string& folder, bool replace);
    std::string write(const image::RgbPicture& frame);
    long written() const { return written_; }

private:
    std::string folder_;
    long written_ = 0;
    std::vector<std::uint8_t> lastPixels_;  // the frame encoded last, and its file
    std::vector<std::uint8_t> lastFile_;
};

enum class VideoKind { Mp4, Webm, Gif, Unknown };
VideoKind videoKind(const std::string& path);

// True when `program` is an executable file in a folder of PATH.
bool programOnPath(const std::string& program);

// A video through ffmpeg: frames go to its standard input as PPM pictures; the
// video is made in a temporary file and written to the output when it is done, in
// the same way as every other output.
class VideoEncoder {
public:
    ~VideoEncoder();
    // `width` x `height` frames for about `seconds` at `fps`.
    std::string start(const std::string& path, int fps, int width, int height, double seconds);
    std::string write(const image::RgbPicture& frame);
    // Waits for ffmpeg and writes the video; call once after the last frame.
    std::string finish();

private:
    void stop();
    std::string ffmpegMessage() const;

    std::string path_;
    VideoKind kind_ = VideoKind::Unknown;
    bool twoPasses_ = false;   // a large GIF: frames to a file first
    std::string videoFile_;
    std::string logFile_;
    std::string framesFile_;   // a GIF's frames, kept losslessly until its palette is made
    std::string paletteFile_;
    int input_ = -1;
    pid_t pid_ = -1;
};

} // namespace app
