// Plays generated macros through the whole player, from the file reader through
// every executor to the repaint of the screen, and plays every macro kept under
// tests/data/crashes/ (each once brought the player down). A macro is outside input:
// no bytes may crash it, hang it or make it take memory without bound.
//
// Each batch runs in a child process, so that a crash, a sanitizer report, a hang, a
// leak or a peak of memory becomes one failure naming its macro while the rest of the
// batch goes on in a new child. Every round is made from its seed and its number alone, so any failure can
// be made again by itself. Longer hunts set DAUBERY_FUZZ_SEED, DAUBERY_FUZZ_ROUNDS and
// DAUBERY_FUZZ_KEEP (a folder that receives each failing macro with its report).
// DAUBERY_FUZZ_MAX_SIZE leaves brush sizes above it out, to hunt past a known fault
// of large tips; DAUBERY_FUZZ_CRASHES plays the macros of another folder in place of
// the kept ones.

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "macro/player.h"
#include "tests/fuzz/fuzz_player.h"
#include "tests/integration/program.h"

#if defined(__SANITIZE_ADDRESS__)
#define DAUBERY_FUZZ_LSAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define DAUBERY_FUZZ_LSAN 1
#endif
#endif
#ifdef DAUBERY_FUZZ_LSAN
#include <sanitizer/lsan_interface.h>
#endif

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

// A macro of a few hundred bytes that plays longer than this is hung. Generous,
// because the sanitizer build runs several times slower than the real program.
constexpr unsigned kHangSeconds = 20;
// Peak resident memory of a child beyond which a picture of at most 800 x 600 has
// taken memory without bound (the sanitizers alone need a few hundred megabytes).
constexpr long kPeakMemoryKilobytes = 1536L * 1024;

// How a child tells the parent what went wrong when it did not die of a signal.
constexpr int kExitMemory = 97;
constexpr int kExitLeak = 98;
// Macros played between two leak checks.
constexpr int kLeakBlock = 50;

// ---------------------------------------------------------------------------------
// Generation

// Argument-less rows: rotations, mirrors, invert, clear, cut, masks, objects and
// undo. Byte 0 (Rotate90) is left out because it ends the stream.
constexpr std::uint8_t kPlainRows[] = {1,  2,  6,  8,  9,  10, 14, 15, 36, 37, 38, 39, 44, 45, 49, 50, 53,
                                       54, 55, 77, 78, 79, 80, 82, 83, 86, 87, 89, 94, 95, 96, 100};
constexpr std::uint8_t kArgumentRows[] = {12, 13, 28, 29, 30, 46, 47, 59, 60, 63, 64, 65, 66, 72, 73};

class MacroGenerator {
public:
    MacroGenerator(std::uint32_t seed, int maxSize) : random_(seed), maxSize_(maxSize) {}

    int below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }
    bool chance(int percent) { return below(100) < percent; }
    template <typename T, std::size_t N> T pick(const T (&values)[N]) { return values[below(N)]; }

    void byte(int b) { out_.push_back(static_cast<std::uint8_t>(b)); }
    void word(int w)
    {
        byte(w & 0xFF);
        byte((w >> 8) & 0xFF);
    }

    // Bytes: mostly the valid range of the field, sometimes anything.
    int fieldByte(int validCount) { return chance(85) ? below(validCount) : pick(kExtremeBytes); }
    int anyByte() { return chance(30) ? pick(kExtremeBytes) : below(256); }
    int anyWord()
    {
        switch (below(3)) {
        case 0: return pick(kExtremeWords);
        case 1: return below(300);
        default: return below(65536);
        }
    }
    int resolution()
    {
        static constexpr int kResolutions[] = {0, 0, 0, 1, 2, 25, 25, 72, 300, 0x8000, 0xFFFF};
        int resolution = chance(90) ? pick(kResolutions) : below(65536);
        // Below the document's 25 ppi sizes grow: a cap on sizes keeps them out.
        return maxSize_ < 0xFFFF && resolution > 0 && resolution < 25 ? 0 : resolution;
    }
    // A word coordinate: mostly on the 160 x 120 picture or near it.
    int coordinate() { return chance(75) ? below(200) : anyWord(); }
    int signedCoordinate()
    {
        if (chance(75))
            return below(240) - 40;
        return chance(50) ? pick(kExtremeWords) : below(65536);
    }
    int size()
    {
        static constexpr int kSizes[] = {0, 1, 2, 3, 4, 7, 16, 50, 200, 1000, 0x7FFF, 0x8000, 0xFFFF};
        int size = chance(60) ? below(40) : pick(kSizes);
        return size > maxSize_ ? below(40) : size;
    }
    int percent() { return chance(85) ? below(101) : anyByte(); }
    int pointCount()
    {
        static constexpr int kCounts[] = {0, 1, 1, 2, 3, 200, 0x7FFF, 0x8000, 0xFFFF};
        return chance(80) ? below(24) : pick(kCounts);
    }

    void colour()
    {
        static constexpr int kSpaces[] = {1, 2, 3, 4, 0, 5, 0xFF};
        int space = chance(85) ? 1 + below(4) : pick(kSpaces);
        byte(space);
        int components = space == 2 || space == 3 ? 3 : space == 4 ? 4 : 2;
        for (int i = 0; i < components; ++i)
            byte(anyByte());
    }

    void string()
    {
        static constexpr int kLengths[] = {0, 0, 1, 5, 31, 32, 40, 255};
        int n = pick(kLengths);
        byte(n);
        for (int i = 0; i < n; ++i)
            byte(chance(10) ? 0 : 'a' + below(26));
    }

    // `count` points of `values` signed words each, drawn as a path that wanders
    // over the picture, with some far outside it. Huge counts are usually cut short,
    // so that the reader's failure path is what they exercise.
    void points(int count, int values)
    {
        int n = count;
        if (count > 200)
            n = chance(85) ? below(64) : std::min(count, 3000);
        int x = below(160), y = below(120);
        for (int i = 0; i < n; ++i) {
            if (chance(10)) {
                x = signedCoordinate();
                y = signedCoordinate();
            } else {
                x += below(31) - 15;
                y += below(31) - 15;
            }
            word(x);
            word(y);
            for (int v = 2; v < values; ++v)
                word(chance(80) ? below(256) : anyWord());
        }
    }

    void brushBlock(int row, int* count, int* values)
    {
        byte(chance(90) ? below(20) : anyByte()); // style index
        byte(fieldByte(7));                       // shape
        string();
        *count = pointCount();
        word(*count);
        int pressure = chance(30) ? (chance(80) ? 1 : anyByte()) : 0;
        byte(pressure);
        *values = pressure ? 3 : 2;
        word(size());
        byte(percent());
        word(resolution());
        switch (row) {
        case 59: case 60: case 64:
            byte(percent());
            byte(fieldByte(20));
            colour();
            break;
        case 63:
            byte(percent());
            byte(fieldByte(20));
            break;
        default:
            word(chance(80) ? below(101) : anyWord());
        }
    }

    void command(int row)
    {
        byte(row);
        switch (row) {
        case 12: // Gradient
            byte(percent());
            byte(fieldByte(20));
            word(resolution());
            for (int i = 0; i < 4; ++i)
                word(coordinate());
            colour();
            colour();
            byte(fieldByte(6));
            word(chance(70) ? below(5) : anyWord());
            byte(chance(70) ? below(2) : anyByte());
            word(chance(70) ? below(257) : anyWord());
            word(chance(70) ? below(2) : anyWord());
            break;
        case 13: // TintFill
            byte(percent());
            byte(fieldByte(20));
            colour();
            break;
        case 28: // ShapeMask
            byte(chance(90) ? below(2) : anyByte());
            byte(chance(80) ? 2 + below(2) : anyByte());
            word(resolution());
            for (int i = 0; i < 4; ++i)
                word(coordinate());
            break;
        case 29: { // FreehandMask
            byte(chance(80) ? 2 + below(2) : anyByte());
            byte(chance(80) ? below(2) : anyByte());
            word(resolution());
            int count = pointCount();
            word(count);
            points(count, 2);
            break;
        }
        case 30: // SmartMask
            word(resolution());
            word(coordinate());
            word(coordinate());
            colour();
            word(chance(80) ? below(4) : anyWord());
            word(chance(80) ? below(101) : anyWord());
            word(chance(80) ? below(101) : anyWord());
            word(chance(80) ? below(2) : anyWord());
            break;
        case 46: case 47: // FeatherMask, FeatherObject
            word(chance(80) ? below(2) : anyWord());
            word(resolution());
            word(chance(70) ? below(30) : anyWord());
            word(chance(70) ? below(256) : anyWord());
            break;
        case 59: case 60: case 63: case 64: case 65: case 66: {
            int count = 0, values = 2;
            brushBlock(row, &count, &values);
            points(count, values);
            break;
        }
        case 72: case 73: { // DrawFreehand, DrawPencil
            byte(fieldByte(3));
            byte(chance(90) ? below(4) : anyByte());
            byte(fieldByte(7));
            string();
            word(size());
            byte(percent());
            byte(percent());
            byte(fieldByte(20));
            colour();
            colour();
            word(resolution());
            int count = pointCount();
            word(count);
            points(count, 2);
            break;
        }
        default: // no arguments
            break;
        }
    }

    // A title header now and then, of every length.
    void header()
    {
        if (!chance(20))
            return;
        byte(0xFF);
        byte(0xFF);
        int n = chance(50) ? below(8) : anyByte();
        byte(n);
        for (int i = 0; i < n; ++i)
            byte('A' + below(26));
    }

    // Painting commands with argument-less ones mixed in between.
    Bytes structured(int commands, int plainPercent)
    {
        header();
        for (int i = 0; i < commands; ++i)
            command(chance(plainPercent) ? pick(kPlainRows) : pick(kArgumentRows));
        return take();
    }

    // Objects and masks first, so that the commands after them find floating,
    // grouped, locked and masked objects to work on.
    Bytes staged(int setUp, int commands)
    {
        static constexpr std::uint8_t kSetUp[] = {28, 28, 29, 30, 94, 94, 38, 37, 82, 45, 47, 86, 8, 1, 15};
        header();
        for (int i = setUp; i > 0; --i)
            command(pick(kSetUp));
        for (int i = commands; i > 0; --i)
            command(chance(50) ? pick(kPlainRows) : pick(kArgumentRows));
        return take();
    }

    Bytes randomBytes()
    {
        header();
        int n = below(240);
        for (int i = 0; i < n; ++i)
            byte(chance(15) ? pick(kArgumentRows) : below(256));
        return take();
    }

    // One round: a mix of structured, cut short, mutated and random macros.
    Bytes round()
    {
        Bytes bytes;
        switch (below(13)) {
        case 0: case 1: case 2: bytes = structured(1 + below(6), 25); break;
        case 10: case 11: bytes = staged(2 + below(6), 1 + below(8)); break;
        case 12: bytes = staged(4 + below(12), 20 + below(40)); break; // state built up over many commands
        case 3: case 4: bytes = structured(4 + below(12), 60); break;
        case 5: bytes = structured(2 + below(10), 85); break;
        case 6: // cut short anywhere
            bytes = structured(1 + below(6), 40);
            bytes.resize(static_cast<std::size_t>(below(static_cast<int>(bytes.size()) + 1)));
            break;
        case 7: case 8: // a few bytes changed
            bytes = structured(1 + below(8), 40);
            for (int flips = 1 + below(4); flips > 0 && !bytes.empty(); --flips)
                bytes[static_cast<std::size_t>(below(static_cast<int>(bytes.size())))] =
                    static_cast<std::uint8_t>(anyByte());
            break;
        default: bytes = randomBytes(); break;
        }
        return bytes;
    }

private:
    static constexpr int kExtremeBytes[] = {0, 1, 2, 0x7F, 0x80, 0xFE, 0xFF};
    static constexpr int kExtremeWords[] = {0, 1, 2, 3, 0x7FFF, 0x8000, 0x8001, 0xFFFE, 0xFFFF};

    Bytes take()
    {
        Bytes bytes;
        bytes.swap(out_);
        return bytes;
    }

    std::mt19937 random_;
    int maxSize_;
    Bytes out_;
};

// Every round has a generator of its own, so round k can be made without the others.
Bytes generateRound(std::uint32_t seed, int round, int maxSize)
{
    std::seed_seq sequence{seed, static_cast<std::uint32_t>(round)};
    std::uint32_t state[1];
    sequence.generate(state, state + 1);
    MacroGenerator generator(state[0], maxSize);
    return generator.round();
}

// ---------------------------------------------------------------------------------
// Playing, in the child process

// The screen the saver shows its picture on.
struct Screen {
    int width = 160;
    int height = 120;
    int depth = 24;
};

long peakMemoryKilobytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return 0;
}

// ---------------------------------------------------------------------------------
// The batch runner, in the parent

struct Fault {
    std::string name;   // what the macro is: its round or its file
    std::string what;   // crash, hang, sanitizer report, memory, leak
    std::string report; // the lines of the child's report that name the fault
    Bytes bytes;
};

std::string hex(const Bytes& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < bytes.size() && i < 64; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
        text += ' ';
    }
    if (bytes.size() > 64)
        text += "... (" + std::to_string(bytes.size()) + " bytes)";
    return text;
}

// The sanitizer's or the runtime's summary line and the first frames in our folders.
std::string summarise(const std::string& report)
{
    std::istringstream lines(report);
    std::string kept;
    int frames = 0;
    for (std::string line; std::getline(lines, line);) {
        bool headline = line.find("ERROR:") != std::string::npos || line.find("runtime error") != std::string::npos ||
                        line.find("SUMMARY:") != std::string::npos || line.find("fuzz:") != std::string::npos;
        bool ours = line.find("    #") != std::string::npos && line.find("/work/") != std::string::npos &&
                    line.find("fuzz_play_test") == std::string::npos && line.find("/tests/") == std::string::npos;
        if (headline || (ours && frames < 4)) {
            kept += line + "\n";
            frames += ours;
        }
    }
    return kept.empty() ? report.substr(0, 2000) : kept;
}

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class FuzzRunner {
public:
    FuzzRunner()
    {
        dir_ = fs::temp_directory_path() / ("daubery-fuzz-" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        if (const char* keep = std::getenv("DAUBERY_FUZZ_KEEP"))
            keep_ = keep;
    }
    ~FuzzRunner() { fs::remove_all(dir_); }

    // Plays macro(0) .. macro(count - 1) and gives the faults found, at most one per
    // macro; after a fault a new child goes on with the next macro.
    std::vector<Fault> play(int count, const std::function<Bytes(int)>& macro,
                            const std::function<std::string(int)>& name, const Screen& screen = {})
    {
        std::vector<Fault> faults;
        Batch batch{0, count, false};
        while (batch.first < batch.end) {
            Fault fault;
            int failedAt = runChild(batch, macro, screen, &fault);
            if (failedAt < 0) {
                if (batch.end == count)
                    break;
                batch = {batch.end, count, false}; // a leaking block played again has ended
                continue;
            }
            if (fault.what == "leak" && !batch.leakEach) {
                // The leak lies in the block checked last: play it again macro by macro.
                batch = {std::max(batch.first, failedAt / kLeakBlock * kLeakBlock), failedAt + 1, true};
                continue;
            }
            fault.name = name(failedAt);
            fault.bytes = macro(failedAt);
            keep(fault);
            faults.push_back(fault);
            batch.first = failedAt + 1;
        }
        return faults;
    }

private:
    // Macros first .. end - 1, with a leak check after every one or every block.
    struct Batch {
        int first;
        int end;
        bool leakEach;
    };

    // Plays a batch in a child: -1 when it played cleanly, else the macro it failed at.
    int runChild(const Batch& batch, const std::function<Bytes(int)>& macro, const Screen& screen, Fault* fault)
    {
        fs::path progress = dir_ / "progress";
        fs::path report = dir_ / "report.txt";
        fs::path file = dir_ / "macro.bcm";
        std::fflush(nullptr);
        pid_t child = ::fork();
        if (child < 0) {
            fault->what = "no child process";
            return batch.first;
        }
        if (child == 0) {
            int err = ::open(report.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (err >= 0) {
                ::dup2(err, 2);
                ::close(err);
            }
            ::_exit(childMain(batch, macro, screen, progress, file));
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
            return -1;
        int failedAt = std::stoi("0" + readFile(progress));
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            fault->what = "hang: still playing after " + std::to_string(kHangSeconds) + " s";
        else if (WIFSIGNALED(status))
            fault->what = std::string("crash: ") + strsignal(WTERMSIG(status));
        else if (WEXITSTATUS(status) == kExitMemory)
            fault->what = "memory: peak above " + std::to_string(kPeakMemoryKilobytes / 1024) + " MB";
        else if (WEXITSTATUS(status) == kExitLeak)
            fault->what = "leak";
        else
            fault->what = "sanitizer report (exit " + std::to_string(WEXITSTATUS(status)) + ")";
        fault->report = summarise(readFile(report));
        return failedAt;
    }

    static int childMain(const Batch& batch, const std::function<Bytes(int)>& macro, const Screen& screen,
                         const fs::path& progress, const fs::path& file)
    {
        for (int i = batch.first; i < batch.end; ++i) {
            testing_program::writeText(progress.string(), std::to_string(i));
            testing_program::writeBytes(file.string(), macro(i));
            {
                fuzz::Player player(screen.width, screen.height, screen.depth);
                if (!player.ready()) {
                    std::fprintf(stderr, "fuzz: the document could not be made\n");
                    return 2;
                }
                ::alarm(kHangSeconds);
                (void)macro::runMacro(file.c_str());
                ::alarm(0);
            }
            if (peakMemoryKilobytes() > kPeakMemoryKilobytes) {
                std::fprintf(stderr, "fuzz: peak memory %ld kB\n", peakMemoryKilobytes());
                return kExitMemory;
            }
            // A leak check costs more than a macro: check every block of macros, and
            // each macro of a block that leaked.
            if ((batch.leakEach || (i + 1) % kLeakBlock == 0 || i + 1 == batch.end) && leaked())
                return kExitLeak;
        }
        return 0;
    }

    static bool leaked()
    {
#ifdef DAUBERY_FUZZ_LSAN
        return __lsan_do_recoverable_leak_check() != 0;
#else
        return false;
#endif
    }

    void keep(const Fault& fault) const
    {
        if (keep_.empty())
            return;
        fs::create_directories(keep_);
        testing_program::writeBytes((keep_ / (fault.name + ".bcm")).string(), fault.bytes);
        testing_program::writeText((keep_ / (fault.name + ".txt")).string(),
                                   fault.what + "\n" + readFile(dir_ / "report.txt"));
    }

    fs::path dir_;
    fs::path keep_;
};

std::string describe(const std::vector<Fault>& faults)
{
    std::string text;
    for (const Fault& fault : faults)
        text += fault.name + ": " + fault.what + "\n" + fault.report + "  bytes: " + hex(fault.bytes) + "\n\n";
    return text;
}

std::uint32_t envNumber(const char* name, std::uint32_t fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? static_cast<std::uint32_t>(std::strtoul(value, nullptr, 0)) : fallback;
}

// ---------------------------------------------------------------------------------

struct GeneratedCase {
    std::uint32_t seed;
    int rounds;
    Screen screen;
};

// Mostly the saver's usual picture; a preview-sized one and screens of fewer colours
// reach the small-document and palette paths.
constexpr GeneratedCase kGenerated[] = {
    {20261220, 400, {160, 120, 24}},
    {7, 250, {160, 120, 8}},
    {1999, 150, {152, 112, 4}},
    {4242, 150, {40, 30, 24}},
};

TEST(FuzzPlay, GeneratedMacrosNeitherCrashNorHang)
{
    FuzzRunner runner;
    const int maxSize = static_cast<int>(envNumber("DAUBERY_FUZZ_MAX_SIZE", 0xFFFF));
    for (std::size_t i = 0; i < std::size(kGenerated); ++i) {
        const GeneratedCase& c = kGenerated[i];
        // A hunt's seed gives each screen macros of its own.
        std::uint32_t seed = std::getenv("DAUBERY_FUZZ_SEED")
                                 ? envNumber("DAUBERY_FUZZ_SEED", 0) * std::size(kGenerated) + static_cast<std::uint32_t>(i)
                                 : c.seed;
        int rounds = static_cast<int>(envNumber("DAUBERY_FUZZ_ROUNDS", static_cast<std::uint32_t>(c.rounds)));
        std::string screen = std::to_string(c.screen.width) + "x" + std::to_string(c.screen.height) + "-" +
                             std::to_string(c.screen.depth);
        SCOPED_TRACE("seed " + std::to_string(seed) + " on " + screen);
        auto faults = runner.play(
            rounds, [seed, maxSize](int round) { return generateRound(seed, round, maxSize); },
            [seed, screen](int round) { return "seed" + std::to_string(seed) + "-" + screen + "-round" + std::to_string(round); },
            c.screen);
        EXPECT_TRUE(faults.empty()) << faults.size() << " macros brought the player down:\n" << describe(faults);
    }
}

// The kept macros play on the picture of the saver's usual screen.
constexpr Screen kSaverScreen{800, 600, 24};

// Every file here is a macro that once crashed, hung or exhausted the player; each
// stays until its fault is mended, and after that guards against its return.
TEST(FuzzPlay, KeptCrashMacrosPlayCleanly)
{
    const char* other = std::getenv("DAUBERY_FUZZ_CRASHES");
    fs::path folder = other && *other ? fs::path(other) : fs::path(DAUBERY_TEST_DATA) / "crashes";
    std::vector<fs::path> files;
    if (fs::is_directory(folder))
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".bcm")
                files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty())
        GTEST_SKIP() << "no kept crash macros";

    FuzzRunner runner;
    auto faults = runner.play(
        static_cast<int>(files.size()), [&](int i) { return testing_program::readBytes(files[i].string()); },
        [&](int i) { return files[i].filename().string(); }, kSaverScreen);
    EXPECT_TRUE(faults.empty()) << faults.size() << " of " << files.size()
                                << " kept crash macros still bring the player down (expected until the owning "
                                   "folder mends its fault):\n"
                                << describe(faults);
}

} // namespace
