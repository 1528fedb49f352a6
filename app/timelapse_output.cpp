/*
 * Saves a run of pictures either as numbered PNG files in a folder or as a video made by an ffmpeg
 * child process. A VideoEncoder is used in the order start, write for each frame, finish: the
 * frames go through a pipe as PPM images, ffmpeg writes to a temporary file, and finish copies
 * that to the requested path once ffmpeg has succeeded. FramesFolder needs open before write.
 * These calls return an empty string on success and otherwise a message for the user. The
 * encoder's destructor waits for the child and removes the temporary files.
 */
#include "app/timelapse_output.h"
#include "platform/quote_name.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program. Passing it to posix_spawnp gives ffmpeg the same
// environment.
extern char** environ;

namespace app {
namespace {

namespace fs = std::filesystem;

// Frames are many and mostly flat: the fastest compression costs little in size.
constexpr int kFramePngLevel = 1;
// The most a GIF's frames may take in ffmpeg's memory before they go to a file.
constexpr double kGifMemoryBytes = 768.0 * (1 << 20);

// Matches names such as "frame-000012.png": 6 characters, 6 digits and 4 more make 16. The size
// test comes first so that the fixed offsets stay inside the string. FramesFolder::open deletes
// files by this test, so a looser one would remove files that are not frames.
bool isFrameName(const std::string& name)
{
    return name.size() == 16 && name.rfind("frame-", 0) == 0 && name.substr(12) == ".png" &&
           std::all_of(name.begin() + 6, name.begin() + 12, [](char c) { return c >= '0' && c <= '9'; });
}

std::string lowerExtension(const std::string& path)
{
    std::string ext = fs::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext;
}

bool writeAll(int fd, const void* data, std::size_t size)
{
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        // A pipe may take only part of the data, so the loop goes on from where the last write
        // ended. A write interrupted by a signal is simply repeated.
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// The encoder's options for each kind of video. Pictures of odd width or height
// are padded by a black column or row, as the video formats want even sizes.
std::vector<std::string> encoderArguments(VideoKind kind)
{
    // Each side is rounded up to an even number: 641 becomes ceil(320.5) * 2 = 642, and 640 stays
    // as it is.
    const std::string even = "pad=ceil(iw/2)*2:ceil(ih/2)*2";
    switch (kind) {
    case VideoKind::Mp4:
        return {"-vf", even, "-c:v", "libx264", "-preset", "veryfast", "-crf", "18", "-pix_fmt", "yuv420p",
                "-movflags", "+faststart", "-f", "mp4"};
    case VideoKind::Webm:
        return {"-vf", even, "-c:v", "libvpx-vp9", "-b:v", "0", "-crf", "32", "-deadline", "realtime",
                "-cpu-used", "8", "-row-mt", "1", "-pix_fmt", "yuv420p", "-f", "webm"};
    case VideoKind::Gif:
        return {"-filter_complex", "[0:v]split[a][b];[a]palettegen=stats_mode=diff[p];[b][p]paletteuse=dither=bayer",
                "-f", "gif"};
    case VideoKind::Unknown: break;
    }
    return {};
}

// Starts ffmpeg with `args` (after its name), its standard error into `logFile`,
// its standard input from `input` (-1: none). The process id, or -1.
pid_t spawnFfmpeg(std::vector<std::string> args, int input, const std::string& logFile, int* error)
{
    // -y is needed because the output files already exist: temporaryFile creates them empty to
    // reserve their names.
    args.insert(args.begin(), {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"});
    // The pointers lead into the strings of args, so args must not change between here and the
    // spawn.
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (input >= 0)
        posix_spawn_file_actions_adddup2(&actions, input, 0);
    else
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    // Appending keeps the messages of earlier passes. Without O_CREAT the file has to exist
    // already, which start sees to.
    posix_spawn_file_actions_addopen(&actions, 2, logFile.c_str(), O_WRONLY | O_APPEND, 0);
    pid_t pid = -1;
    *error = ::posix_spawnp(&pid, "ffmpeg", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawnp returns the error number instead of setting errno, so callers pass *error to
    // strerror.
    return *error == 0 ? pid : -1;
}

// True when the process ended with exit status 0.
bool waitSucceeded(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        // Giving up on an interrupted wait would leave the child running or unreaped.
        if (errno != EINTR)
            return false;
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Creates an empty file with a unique name in TMPDIR, or in /tmp when that is unset or empty, and
// returns its path. An empty result means failure, with the reason in errno. suffixLength counts
// the characters after the XXXXXX, such as 4 for ".log".
std::string temporaryFile(const char* pattern, int suffixLength)
{
    const char* folder = std::getenv("TMPDIR");
    std::string name = std::string(folder && *folder ? folder : "/tmp") + "/" + pattern;
    int fd = ::mkstemps(name.data(), suffixLength);
    if (fd < 0)
        return {};
    ::close(fd);
    return name;
}

} // namespace

std::string FramesFolder::open(const std::string& folder, bool replace)
{
    folder_ = folder;
    std::error_code ec;
    if (fs::exists(folder, ec) && !fs::is_directory(folder, ec))
        return platform::quotedName(folder) + " is not a folder";
    fs::create_directories(folder, ec);
    if (ec)
        return "cannot make the frames folder " + platform::quotedName(folder) + ": " + ec.message();
    // The old frames are listed first and removed later, so a refusal leaves the folder untouched
    // and nothing is deleted while the folder is being read.
    std::vector<fs::path> frames;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (isFrameName(entry.path().filename().string()))
            frames.push_back(entry.path());
    if (ec)
        return "cannot read the frames folder " + platform::quotedName(folder) + ": " + ec.message();
    if (!frames.empty() && !replace)
        return platform::quotedName(folder) + " already holds " + std::to_string(frames.size()) +
               " frames; --force replaces them, or choose an empty folder";
    // remove returns false without an error when the file is already gone, and that does not stop
    // the loop.
    for (const auto& frame : frames)
        if (!fs::remove(frame, ec) && ec)
            return "cannot remove the old frame " + platform::quotedName(frame.string()) + ": " + ec.message();
    return {};
}

std::string FramesFolder::write(const image::RgbPicture& frame)
{
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06ld.png", written_);
    std::string path = (fs::path(folder_) / name).string();
    // The held frames at the end are one picture: it is encoded once.
    if (frame.pixels != lastPixels_ || lastFile_.empty()) {
        // An empty lastFile_ means that nothing has been encoded yet or that the last attempt
        // failed, and so forces a new encoding even for equal pixels.
        lastFile_ = host::encodePng(frame, kFramePngLevel);
        lastPixels_ = frame.pixels;
        if (lastFile_.empty())
            return "cannot encode the frame " + platform::quotedName(path);
    }
    std::string error = host::writeOutputFile(path, lastFile_);
    if (!error.empty())
        return "cannot write the frame " + platform::quotedName(path) + ": " + error;
    // Counted only after the file is written, so the numbers run on without a gap.
    ++written_;
    return {};
}

VideoKind videoKind(const std::string& path)
{
    std::string ext = lowerExtension(path);
    if (ext == ".mp4")
        return VideoKind::Mp4;
    if (ext == ".webm")
        return VideoKind::Webm;
    if (ext == ".gif")
        return VideoKind::Gif;
    return VideoKind::Unknown;
}

bool programOnPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    // The "<=" lets an empty last entry count: "/bin:" yields "/bin" and then an empty folder,
    // which stands for the current one.
    while (start <= folders.size()) {
        std::size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        std::string folder = folders.substr(start, end - start);
        std::string candidate = (folder.empty() ? std::string(".") : folder) + "/" + program;
        struct stat st;
        // X_OK alone would also accept a folder that may be searched, hence the test for a regular
        // file.
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

VideoEncoder::~VideoEncoder()
{
    // Must come before the unlinking, so that ffmpeg has ended and no longer uses the files.
    stop();
    if (!videoFile_.empty())
        ::unlink(videoFile_.c_str());
    for (const std::string* file : {&logFile_, &framesFile_, &paletteFile_})
        if (!file->empty())
            ::unlink(file->c_str());
}

std::string VideoEncoder::start(const std::string& path, int fps, int width, int height, double seconds)
{
    path_ = path;
    kind_ = videoKind(path);
    // The video is written once it is made; a folder that is not there is found now.
    std::error_code ec;
    fs::path folder = fs::path(path).parent_path();
    // A bare file name has an empty parent path, which means the current folder and passes.
    if (!folder.empty() && !fs::is_directory(folder, ec))
        return "cannot write " + platform::quotedName(path) + ": there is no folder " +
               platform::quotedName(folder.string());
    if (!programOnPath("ffmpeg"))
        return "--video needs the ffmpeg program, which is not installed (on Debian: apt-get install ffmpeg); "
               "--frames DIR writes the frames without it";
    std::string ext = lowerExtension(path);
    // mkstemps wants the XXXXXX right before the suffix, so for "a.mp4" the pattern ends in
    // "XXXXXX.mp4" and the suffix length is 4.
    videoFile_ = temporaryFile(("daubery-video-XXXXXX" + ext).c_str(), static_cast<int>(ext.size()));
    logFile_ = temporaryFile("daubery-ffmpeg-XXXXXX.log", 4);
    // A GIF's palette is made from all of its frames, which ffmpeg keeps in memory,
    // uncompressed, until the last one. When they would take too much, they are
    // kept losslessly in a file instead and the GIF is made from it in two more
    // passes, which takes a few times longer.
    const double frameBytes = 3.0 * width * height;
    // The limit is 805,306,368 bytes. Ten seconds at 30 frames a second count as (10 + 2) * 30 =
    // 360 frames: at 640 x 480 that is about 332 million bytes and one pass, at 1920 x 1080 about
    // 2.2 billion and two passes.
    twoPasses_ = kind_ == VideoKind::Gif && frameBytes * (seconds + 2) * fps > kGifMemoryBytes;
    if (twoPasses_) {
        framesFile_ = temporaryFile("daubery-frames-XXXXXX.mkv", 4);
        paletteFile_ = temporaryFile("daubery-palette-XXXXXX.png", 4);
    }
    if (videoFile_.empty() || logFile_.empty() ||
        (twoPasses_ && (framesFile_.empty() || paletteFile_.empty())))
        return std::string("cannot make a temporary file for the video: ") + std::strerror(errno);

    std::vector<std::string> args = {"-f", "image2pipe", "-vcodec", "ppm", "-framerate", std::to_string(fps),
                                     "-i", "pipe:0"};
    if (twoPasses_) {
        // This run only stores the frames; finish makes the GIF from framesFile_.
        args.insert(args.end(), {"-c:v", "utvideo", "-f", "matroska", framesFile_});
    } else {
        for (auto& a : encoderArguments(kind_))
            args.push_back(a);
        args.push_back(videoFile_);
    }
    int pipeFds[2];
    // O_CLOEXEC keeps the write end out of ffmpeg. If ffmpeg inherited it, the pipe would never
    // reach its end and finish would wait forever. The copy made for standard input does not carry
    // the flag.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return std::string("cannot start ffmpeg: ") + std::strerror(errno);
    int rc = 0;
    pid_ = spawnFfmpeg(args, pipeFds[0], logFile_, &rc);
    ::close(pipeFds[0]);
    if (pid_ < 0) {
        ::close(pipeFds[1]);
        return std::string("cannot start ffmpeg: ") + std::strerror(rc);
    }
    input_ = pipeFds[1];
    return {};
}

std::string VideoEncoder::write(const image::RgbPicture& frame)
{
    // Each frame is a complete binary PPM image: a header such as "P6\n640 480\n255\n", then the
    // raw pixels. The size in the header tells ffmpeg where the frame ends.
    std::string header = "P6\n" + std::to_string(frame.width) + " " + std::to_string(frame.height) + "\n255\n";
    if (!writeAll(input_, header.data(), header.size()) ||
        !writeAll(input_, frame.pixels.data(), frame.pixels.size())) {
        // Waits for ffmpeg to exit first, so that its last message is in the log when
        // ffmpegMessage reads it.
        stop();
        return "ffmpeg stopped taking frames" + ffmpegMessage();
    }
    return {};
}

std::string VideoEncoder::finish()
{
    // Closing the pipe tells ffmpeg that no more frames follow. Waiting for it before this would
    // never end.
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    pid_t pid = pid_;
    // Cleared because the wait below reaps the process; stop, called later by the destructor, must
    // not wait for the same id again.
    pid_ = -1;
    if (pid < 0 || !waitSucceeded(pid))
        return "ffmpeg could not make the video" + ffmpegMessage();
    if (twoPasses_) {
        // The palette from every frame, then the frames on it.
        const std::vector<std::vector<std::string>> passes = {
            {"-i", framesFile_, "-vf", "palettegen=stats_mode=diff", "-update", "1", "-frames:v", "1", paletteFile_},
            {"-i", framesFile_, "-i", paletteFile_, "-lavfi", "paletteuse=dither=bayer", "-f", "gif", videoFile_},
        };
        // The order matters: the second pass reads the palette that the first one writes.
        for (const auto& pass : passes) {
            int rc = 0;
            pid_t step = spawnFfmpeg(pass, -1, logFile_, &rc);
            if (step < 0)
                return std::string("cannot start ffmpeg: ") + std::strerror(rc);
            if (!waitSucceeded(step))
                return "ffmpeg could not make the video" + ffmpegMessage();
        }
    }
    std::vector<std::uint8_t> video;
    // The bound is 4 * 2^30 = 4,294,967,296 bytes; it is computed as std::size_t because it does
    // not fit an int.
    std::string error = host::readInputFile(videoFile_, &video, std::size_t{4} << 30);
    if (error.empty())
        error = host::writeOutputFile(path_, video);
    if (!error.empty())
        return "cannot write " + platform::quotedName(path_) + ": " + error;
    return {};
}

// Closes the pipe before waiting, as finish does. Both members end up as -1, so a further call
// does nothing.
void VideoEncoder::stop()
{
    if (input_ >= 0)
        ::close(input_);
    input_ = -1;
    if (pid_ > 0)
        (void)waitSucceeded(pid_);
    pid_ = -1;
}

std::string VideoEncoder::ffmpegMessage() const
{
    std::vector<std::uint8_t> log;
    // A log that cannot be read or is empty only means that the caller's message goes out without
    // a detail.
    if (logFile_.empty() || !host::readInputFile(logFile_, &log, 1 << 20).empty() || log.empty())
        return {};
    std::string text(log.begin(), log.end());
    // Without this the last line found below would be empty: "a\nb\n" is cut to "a\nb" and gives
    // ": b".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    auto line = text.find_last_of('\n');
    return ": " + (line == std::string::npos ? text : text.substr(line + 1));
}

} // namespace app
