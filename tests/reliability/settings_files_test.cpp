// The settings file from outside: damaged, truncated, binary or UTF-16 files, values
// of the wrong type or size, a configuration folder that cannot be written and a
// disk that is full. The real program runs in a child with its own XDG folders:
// it carries on, says what is wrong once on stderr, keeps a backup of a file it
// could not fully read before it rewrites it, and never leaves a part of a file in
// place of a whole one.

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/registry.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

Bytes readBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const Bytes& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct ProgramRun {
    int exitCode = -1;     // -1 when the program died of a signal
    int signal = 0;
    std::string errors;    // what it wrote on stderr
};

// A private home: config, data and state folders under one scratch folder.
struct Home {
    fs::path root;
    fs::path config;
    Home()
    {
        static int counter = 0;
        root = fs::temp_directory_path() / ("daubery-settings-" + std::to_string(::getpid()) + "-" +
                                            std::to_string(counter++));
        fs::remove_all(root);
        config = root / "config";
        fs::create_directories(root / "data");
    }
    ~Home() { fs::remove_all(root); }
    fs::path settings() const { return config / "daubery" / "settings.reg"; }

    // Runs daubery with `args`; a file size limit in bytes when `fileSizeLimit` is not 0.
    ProgramRun run(const std::vector<std::string>& args, rlim_t fileSizeLimit = 0,
                   const fs::path& configHome = {}) const
    {
        int err[2];
        if (::pipe(err) != 0)
            return {};
        pid_t child = ::fork();
        if (child == 0) {
            ::dup2(err[1], 2);
            ::close(err[0]);
            ::close(err[1]);
            int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::setenv("XDG_CONFIG_HOME", (configHome.empty() ? config : configHome).c_str(), 1);
            ::setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
            ::setenv("XDG_STATE_HOME", (root / "state").c_str(), 1);
            if (fileSizeLimit != 0) {
                // A write past the limit fails with EFBIG instead of ending the process.
                std::signal(SIGXFSZ, SIG_IGN);
                rlimit limit{fileSizeLimit, fileSizeLimit};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            std::vector<char*> argv;
            static std::string program = DAUBERY_BINARY;
            argv.push_back(program.data());
            std::vector<std::string> copies = args;
            for (std::string& a : copies)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(err[1]);
        ProgramRun result;
        char buffer[512];
        for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;)
            result.errors.append(buffer, static_cast<std::size_t>(n));
        ::close(err[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFEXITED(status))
            result.exitCode = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            result.signal = WTERMSIG(status);
        return result;
    }

    // Files in the settings folder other than settings.reg and its backups: what a
    // write left behind.
    std::vector<std::string> strayFiles() const
    {
        std::vector<std::string> stray;
        if (!fs::exists(settings().parent_path()))
            return stray;
        for (const auto& entry : fs::directory_iterator(settings().parent_path())) {
            const std::string name = entry.path().filename().string();
            if (name != "settings.reg" && name.rfind("settings.reg.bak", 0) != 0 && name != "daubery.ini")
                stray.push_back(name);
        }
        return stray;
    }
};

constexpr const char* kHeader = "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\n";

int lineCount(const std::string& text)
{
    int lines = 0;
    for (char c : text)
        lines += c == '\n';
    return lines;
}

// The settings file parses without an error and holds DelayTime = `delay` and,
// when `percent` is not 0, iPercent = `percent`.
void expectCleanSettings(const fs::path& path, std::uint32_t delay, std::uint32_t percent)
{
    const Bytes bytes = readBytes(path);
    platform::ParsedRegistry parsed = platform::parseRegistryText(bytes);
    EXPECT_TRUE(parsed.errors.empty())
        << "line " << parsed.errors.front().line << ": " << parsed.errors.front().message;
    const platform::RegistryKey* key =
        platform::findKey(parsed.store, "HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery");
    ASSERT_NE(key, nullptr);
    auto dword = [&](const char* name) -> std::uint32_t {
        const platform::RegistryValue* v = platform::findValue(*key, name);
        if (v == nullptr || v->data.size() != 4)
            return 0xFFFFFFFF;
        return v->data[0] | v->data[1] << 8 | v->data[2] << 16 | static_cast<std::uint32_t>(v->data[3]) << 24;
    };
    EXPECT_EQ(dword("DelayTime"), delay);
    if (percent != 0) {
        EXPECT_EQ(dword("iPercent"), percent);
    }
}

struct DamagedFile {
    const char* what;
    Bytes bytes;
    bool percentReadable; // whether iPercent = 60 can still be read from it
};

std::vector<DamagedFile> damagedFiles()
{
    const std::string good = std::string(kHeader) + "\"iPercent\"=dword:0000003c\n\"DelayTime\"=dword:0000000a\n";
    Bytes binary;
    std::uint32_t state = 12345;
    for (int i = 0; i < 4096; ++i) {
        state = state * 1103515245u + 12345u;
        binary.push_back(static_cast<std::uint8_t>(state >> 16));
    }
    return {
        {"a line of garbage", bytesOf(good + "\x01\x02 not a value\n\"iMacroNum\"=dword:00000002\n"), true},
        {"cut where hex data continues", bytesOf(good + "\"Blob\"=hex:01,02,03,\\"), true},
        {"cut inside a value name", bytesOf(good + "\"iMacroN"), true},
        {"cut inside a key line", bytesOf(good + "[HKEY_CURRENT_USER\\Soft"), true},
        {"binary noise", binary, false},
        {"a value of an unknown kind", bytesOf(good + "\"X\"=qword:1\n"), true},
    };
}

TEST(SettingsFile, ADamagedFileIsKeptAsABackupAndRewrittenWhole)
{
    for (const DamagedFile& damaged : damagedFiles()) {
        SCOPED_TRACE(damaged.what);
        Home home;
        writeBytes(home.settings(), damaged.bytes);
        ProgramRun run = home.run({"config", "--delay", "7"});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitCode, 0) << run.errors;
        EXPECT_EQ(lineCount(run.errors), 1) << "said once: " << run.errors;
        EXPECT_TRUE(readBytes(home.settings().string() + ".bak") == damaged.bytes)
            << "the backup is the file as it was";
        expectCleanSettings(home.settings(), 7, damaged.percentReadable ? 60 : 0);
        EXPECT_TRUE(home.strayFiles().empty());

        // Clean now: the next run neither complains nor makes a second backup.
        run = home.run({"config", "--delay", "8"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_FALSE(fs::exists(home.settings().string() + ".bak.2"));
        EXPECT_TRUE(readBytes(home.settings().string() + ".bak") == damaged.bytes);
    }
}

TEST(SettingsFile, AnEarlierBackupIsNeverOverwritten)
{
    Home home;
    const Bytes earlier = bytesOf("an earlier backup the user keeps\n");
    writeBytes(home.settings().string() + ".bak", earlier);
    const Bytes damaged = bytesOf(std::string(kHeader) + "garbage\n");
    writeBytes(home.settings(), damaged);
    ProgramRun run = home.run({"config", "--delay", "3"});
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_TRUE(readBytes(home.settings().string() + ".bak") == earlier);
    EXPECT_TRUE(readBytes(home.settings().string() + ".bak.2") == damaged);
}

// The warning names the backup actually made: "settings.reg.bak.2" when the user
// keeps an older "settings.reg.bak".
TEST(SettingsFile, TheWarningNamesTheBackupItMade)
{
    Home home;
    writeBytes(home.settings().string() + ".bak", bytesOf("an earlier backup\n"));
    writeBytes(home.settings(), bytesOf(std::string(kHeader) + "garbage\n"));
    ProgramRun run = home.run({"config", "--delay", "3"});
    EXPECT_NE(run.errors.find(".bak.2"), std::string::npos) << run.errors;
}

TEST(SettingsFile, UnicodeFilesReadInFullWithoutComplaint)
{
    const std::string text = "Windows Registry Editor Version 5.00\r\n\r\n"
                             "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery]\r\n"
                             "\"iPercent\"=dword:0000003c\r\n\"DelayTime\"=dword:0000000a\r\n";
    Bytes utf16{0xFF, 0xFE};
    for (char c : text) {
        utf16.push_back(static_cast<std::uint8_t>(c));
        utf16.push_back(0);
    }
    Bytes utf8Bom{0xEF, 0xBB, 0xBF};
    utf8Bom.insert(utf8Bom.end(), text.begin(), text.end());
    struct Case {
        const char* what;
        Bytes bytes;
    };
    for (const Case& c : {Case{"UTF-16LE", utf16}, Case{"UTF-8 with a byte-order mark", utf8Bom}}) {
        SCOPED_TRACE(c.what);
        Home home;
        writeBytes(home.settings(), c.bytes);
        ProgramRun run = home.run({"config", "--delay", "7"});
        EXPECT_EQ(run.exitCode, 0);
        EXPECT_EQ(run.errors, "");
        EXPECT_FALSE(fs::exists(home.settings().string() + ".bak"));
        expectCleanSettings(home.settings(), 7, 60);
    }
}

TEST(SettingsFile, ValuesOfTheWrongTypeOrSizeLeaveTheProgramRunning)
{
    Home home;
    writeBytes(home.settings(),
               bytesOf(std::string(kHeader) +
                       "\"iPercent\"=\"sixty\"\n\"DelayTime\"=hex:01,02,03,04,05,06,07,08\n\"iMacroNum\"=hex:\n"
                       "\"bSaveBitmaps\"=hex(7):41,00,00,00\n\"PaintSeconds\"=dword:ffffffff\n"
                       "[HKEY_CURRENT_USER\\Software\\Quenvale\\Festovia\\Daubery\\MacroList]\n"
                       "\"/nowhere/a.bcm\"=\"yes\"\n\"/nowhere/b.bcm\"=hex:01,02,03,04,05\n"));
    ProgramRun list = home.run({"list"});
    EXPECT_EQ(list.signal, 0);
    EXPECT_EQ(list.exitCode, 0) << list.errors;
    ProgramRun config = home.run({"config", "--delay", "5"});
    EXPECT_EQ(config.exitCode, 0) << config.errors;
    expectCleanSettings(home.settings(), 5, 0);
}

// daubery config says so and fails when the settings cannot be saved (the folder
// cannot be made, the disk is full), rather than reporting success.
TEST(SettingsFile, AConfigurationFolderThatCannotBeMadeIsReportedAndNothingElseFails)
{
    Home home;
    // A file where the folder should be stops even a program run by root.
    const fs::path blocked = home.root / "blocked";
    writeBytes(blocked, bytesOf("not a folder\n"));
    ProgramRun list = home.run({"list"}, 0, blocked);
    EXPECT_EQ(list.signal, 0);
    EXPECT_EQ(list.exitCode, 0) << "the art can be listed without settings: " << list.errors;
    ProgramRun config = home.run({"config", "--delay", "5"}, 0, blocked);
    EXPECT_EQ(config.signal, 0);
    EXPECT_NE(config.exitCode, 0) << "settings that were not saved are not a success";
    EXPECT_NE(config.errors, "");
    EXPECT_TRUE(readBytes(blocked) == bytesOf("not a folder\n"));
}

TEST(SettingsFile, AFullDiskLeavesTheOldFileWhole)
{
    Home home;
    const Bytes good = bytesOf(std::string(kHeader) + "\"iPercent\"=dword:0000003c\n\"DelayTime\"=dword:0000000a\n");
    writeBytes(home.settings(), good);
    // Room for the old file's size but not for the rewritten one, which lists the art.
    ProgramRun run = home.run({"config", "--delay", "7"}, good.size() + 16);
    EXPECT_EQ(run.signal, 0);
    EXPECT_TRUE(readBytes(home.settings()) == good) << "the old file is whole";
    EXPECT_TRUE(home.strayFiles().empty()) << home.strayFiles().front();
}

// As above for a full disk: reported, and the exit code says so.
TEST(SettingsFile, AFullDiskIsReported)
{
    Home home;
    const Bytes good = bytesOf(std::string(kHeader) + "\"DelayTime\"=dword:0000000a\n");
    writeBytes(home.settings(), good);
    ProgramRun run = home.run({"config", "--delay", "7"}, good.size() + 16);
    EXPECT_NE(run.exitCode, 0) << "settings that were not saved are not a success";
    EXPECT_NE(run.errors, "");
}

// Every settings file kept under tests/data/settings once made the parser read back
// what it wrote as something else.
// Every kept input reads back as it was read once written, such as a key line whose
// path ends in a blank and a backslash ("[_\t\\]"), which once read back as another key.
TEST(SettingsFile, KeptInputsReadBackAsTheyWereRead)
{
    for (const auto& entry : fs::directory_iterator(DAUBERY_TEST_DATA "/settings")) {
        SCOPED_TRACE(entry.path().filename().string());
        platform::ParsedRegistry first = platform::parseRegistryText(readBytes(entry.path()));
        const std::string text = platform::formatRegistryText(first.store);
        platform::ParsedRegistry again = platform::parseRegistryText(bytesOf(text));
        EXPECT_TRUE(again.errors.empty());
        EXPECT_EQ(platform::formatRegistryText(again.store), text);
        ASSERT_EQ(again.store.keys.size(), first.store.keys.size());
        for (std::size_t k = 0; k < first.store.keys.size(); ++k)
            EXPECT_EQ(again.store.keys[k].path, first.store.keys[k].path);
    }
}

} // namespace
