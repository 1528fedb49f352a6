#pragma once
// Running the real daubery program from tests, and reading what it writes.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>
#include <vector>

#include "image/rgb_picture.h"

namespace testing_program {

struct RunResult {
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs a shell command line and collects what it writes to stdout.
inline RunResult runCommand(const std::string& command)
{
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe))
        result.output += buffer;
    int status = pclose(pipe);
    // pclose gives a wait status, so the exit code has to be unpacked from it; a shell killed by a
    // signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline RunResult runDaubery(const std::string& args)
{
    return runCommand(std::string(DAUBERY_BINARY) + " " + args + " 2>&1");
}

// A fresh folder for one test's files, removed afterwards.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        path = std::filesystem::temp_directory_path() /
               ("daubery-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder()
    {
        std::error_code ignored; // a destructor must not throw, whatever a child left behind
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

// The names, without extension, of the files in a folder that end in extension; sorted.
inline std::vector<std::string> fileStemsIn(const std::string& folder, const std::string& extension)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == extension)
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::uint8_t> readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The colour of a pixel as 0xRRGGBB.
inline std::uint32_t packedAt(const image::RgbPicture& picture, int x, int y)
{
    const std::uint8_t* p = picture.at(x, y);
    return static_cast<std::uint32_t>(p[0]) << 16 | static_cast<std::uint32_t>(p[1]) << 8 | p[2];
}

// Reads a binary PPM as the program writes it ("P6\nW H\n255\n" then the pixels).
inline bool readPpm(const std::string& path, image::RgbPicture* out)
{
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    if (!(in >> magic >> out->width >> out->height >> maxValue) || magic != "P6" || maxValue != 255)
        return false;
    in.get();
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height * 3);
    in.read(reinterpret_cast<char*>(out->pixels.data()), static_cast<std::streamsize>(out->pixels.size()));
    return static_cast<std::size_t>(in.gcount()) == out->pixels.size();
}

} // namespace testing_program
