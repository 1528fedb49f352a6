// What the saver writes while it plays (the playback log and the exported pictures)
// when the place for it cannot be written or the disk is full, and art that vanishes
// while it plays. Each run is a headless saver in a child process of its own, with
// its own XDG folders and, where asked, a file size limit: it keeps painting, never
// leaves a part of a file behind, and exits normally when closed.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "brush/scatter.h"
#include "fill/noise.h"
#include "host/art_list.h"
#include "host/paths.h"
#include "host/saver.h"
#include "host/settings.h"
#include "image/conversion.h"
#include "macro/macro_text.h"
#include "platform/window.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kPicture = "title \"Plain\"\n"
                                 "TintFill transparency=0 mergeMode=0 color=rgb(200,30,30)\n"
                                 "ShapeMask figure=0 maskMode=2 resolution=100 x0=0 y0=0 x1=319 y1=239\n"
                                 "TintFill transparency=0 mergeMode=0 color=rgb(30,30,200)\n"
                                 "RemoveMask\n";

struct Outcome {
    int exitCode = -1;   // of the saver; -1 when the child died
    int signal = 0;
    int cleared = 0;     // pictures cleared: full cycles played
    std::string errors;  // what the saver wrote on stderr
};

// What a run may change in its folders before and while the saver plays.
struct RunChanges {
    rlim_t fileSizeLimit = 0;                 // 0: none
    std::function<bool()> prepare;            // in the child, before the saver starts; false: skip
    std::function<void(int cleared)> during;  // in the child, each time the saver collects events
    int cycles = 2;                           // closed after this many cleared pictures
};

struct SaverRun {
    fs::path root;
    fs::path art;
    SaverRun()
    {
        static int counter = 0;
        root = fs::temp_directory_path() / ("daubery-saver-files-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++));
        fs::remove_all(root);
        art = root / "art";
        fs::create_directories(art);
        fs::create_directories(root / "program");
        macro::AssembleResult assembled = macro::assembleMacro(kPicture);
        EXPECT_TRUE(assembled.ok);
        std::ofstream(art / "plain.bcm", std::ios::binary)
            .write(reinterpret_cast<const char*>(assembled.bytes.data()),
                   static_cast<std::streamsize>(assembled.bytes.size()));
        writeSettingsFile("\"DelayTime\"=dword:00000000\n\"bLog\"=dword:00000001\n\"bSaveBitmaps\"=dword:00000001\n"
                          "\"PaintSeconds\"=dword:00000000\n");
        // The install folder is the art folder, so the log goes beside the art.
        fs::create_directories(root / "config" / "daubery");
        std::ofstream(root / "config" / "daubery" / "daubery.ini") << "[Daubery]\nInstallPath=" << art.string() << "\n";
    }
    ~SaverRun()
    {
        std::error_code ignored;
        fs::permissions(art, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root, ignored);
    }

    void writeSettingsFile(const std::string& values) const
    {
        fs::create_directories(root / "config" / "daubery");
        std::ofstream(root / "config" / "daubery" / "settings.reg")
            << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n"
            << values;
    }

    static inline RunChanges* current = nullptr;
    static void collect()
    {
        const int cleared = host::hostState().picturesCleared;
        if (current->during)
            current->during(cleared);
        if (cleared >= current->cycles)
            platform::requestClose();
    }

    // Runs the saver in a child; a skipped run (prepare said no) gives exit code 77.
    Outcome run(RunChanges setup, const fs::path& stateHome = {}, const fs::path& dataHome = {}) const
    {
        int err[2];
        int report[2];
        if (::pipe(err) != 0 || ::pipe(report) != 0)
            return {};
        pid_t child = ::fork();
        if (child == 0) {
            ::close(err[0]);
            ::close(report[0]);
            ::dup2(err[1], 2);
            ::setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
            ::setenv("XDG_DATA_HOME", (dataHome.empty() ? root / "data" : dataHome).c_str(), 1);
            ::setenv("XDG_STATE_HOME", (stateHome.empty() ? root / "state" : stateHome).c_str(), 1);
            if (setup.prepare && !setup.prepare())
                ::_exit(77);
            if (setup.fileSizeLimit != 0) {
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{setup.fileSizeLimit, setup.fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            host::setProgramFolder((root / "program").string());
            host::resetSettingsStore();
            host::clearArtList();
            platform::resetWindows();
            brush::resetScatter();
            fill::resetGradientNoise();
            image::resetConversionState();
            current = &setup;
            platform::Backend backend;
            backend.collectEvents = collect;
            platform::installBackend(backend);
            host::SaverShell shell;
            shell.width = 320;
            shell.height = 240;
            host::SaverOverrides overrides;
            overrides.artFolders = {art.string()};
            const int code = host::runSaver(shell, overrides);
            const int cleared = host::hostState().picturesCleared;
            (void)!::write(report[1], &cleared, sizeof cleared);
            std::fflush(stderr);
            ::_exit(code);
        }
        ::close(err[1]);
        ::close(report[1]);
        Outcome outcome;
        char buffer[512];
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            outcome.errors.append(buffer, static_cast<std::size_t>(n));
        (void)!::read(report[0], &outcome.cleared, sizeof outcome.cleared);
        ::close(err[0]);
        ::close(report[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            outcome.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            outcome.signal = WTERMSIG(status);
        return outcome;
    }

    // Every file of the art folder but the macro.
    std::vector<std::string> artFiles() const
    {
        std::vector<std::string> files;
        if (fs::exists(art))
            for (const auto& entry : fs::directory_iterator(art))
                if (entry.path().filename() != "plain.bcm")
                    files.push_back(entry.path().filename().string());
        return files;
    }
};

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// A folder that cannot be written, also by root: by its mode for other users, by a
// read-only bind mount in a mount namespace of the child's own for root. False when
// neither can be had.
bool makeReadOnly(const fs::path& folder)
{
    if (::geteuid() != 0) {
        fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        return true;
    }
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    return ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
}

TEST(SaverFiles, AFullDiskLeavesNoPartOfALogOrPicture)
{
    {
        // Without a limit the same run writes both, so the limit is what stops them.
        SaverRun control;
        ASSERT_EQ(control.run({}).exitCode, 0);
        EXPECT_TRUE(fs::exists(control.art / "daubery.log"));
        ASSERT_TRUE(fs::exists(control.art / "plain.BMP"));
        EXPECT_GT(fs::file_size(control.art / "plain.BMP"), 8192u);
    }
    SaverRun saver;
    // Room for the settings and the log's lines, not for a picture of 320 x 240.
    RunChanges setup;
    setup.fileSizeLimit = 8192;
    Outcome outcome = saver.run(setup);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_GE(outcome.cleared, 2) << "it keeps painting";
    for (const std::string& name : saver.artFiles()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(name == "daubery.log" || name == "plain.BMP") << "a file left behind";
        if (name == "plain.BMP")
            ADD_FAILURE() << "a picture of " << fs::file_size(saver.art / name) << " bytes cannot be whole";
    }
}

TEST(SaverFiles, ArtThatVanishesWhilePlayingIsSkipped)
{
    SaverRun saver;
    RunChanges setup;
    setup.cycles = 3;
    static fs::path art;
    art = saver.art;
    setup.during = [](int cleared) {
        if (cleared == 1)
            fs::remove_all(art);
    };
    Outcome outcome = saver.run(setup);
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_GE(outcome.cleared, 3) << "the cycle goes on with nothing to play";
}

// A file where the state and data folders should be: neither the log nor the
// picture has anywhere to go once the art folder is read-only too.
Outcome runWithNowhereToWrite(const SaverRun& saver)
{
    std::ofstream(saver.root / "blocked") << "x";
    RunChanges setup;
    static fs::path art;
    art = saver.art;
    setup.prepare = [] { return makeReadOnly(art); };
    return saver.run(setup, saver.root / "blocked", saver.root / "blocked");
}

TEST(SaverFiles, FoldersThatCannotBeWrittenLeaveThePaintingAlone)
{
    SaverRun saver;
    Outcome outcome = runWithNowhereToWrite(saver);
    if (outcome.exitCode == 77)
        GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_EQ(outcome.signal, 0);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_GE(outcome.cleared, 2);
    EXPECT_TRUE(saver.artFiles().empty());
    EXPECT_LE(lineCount(outcome.errors), 2) << "at most once for the log and once for the pictures: "
                                            << outcome.errors;
}

// The user who asked for a log and pictures is told, once each, why they are missing.
TEST(SaverFiles, ALogOrPictureThatCannotBeWrittenIsSaidOnce)
{
    SaverRun saver;
    Outcome outcome = runWithNowhereToWrite(saver);
    if (outcome.exitCode == 77)
        GTEST_SKIP() << "no way to make a folder read-only here";
    EXPECT_EQ(lineCount(outcome.errors), 2) << outcome.errors;
    RunChanges full;
    full.fileSizeLimit = 8192;
    outcome = SaverRun().run(full);
    EXPECT_EQ(lineCount(outcome.errors), 1) << outcome.errors;
}

} // namespace
