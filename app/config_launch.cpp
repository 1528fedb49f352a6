/*
 * Decides whether the command line asks for the configuration dialog, and starts it. The launch
 * first makes sure that a display can be found, trying X11 before Wayland, and then turns this
 * process into the dialog program, so the code after a successful exec is not reached. Each
 * failure ends in one message and the result 1.
 */
#include "app/config_launch.h"

#if DAUBERY_HAVE_X11
#include <X11/Xlib.h>
#endif

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace app {

namespace {

constexpr const char* kDialogProgram = "daubery-config";

bool isSet(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0';
}

bool x11DisplayOpens()
{
#if DAUBERY_HAVE_X11
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
#else
    // The dialog may still reach the X display through its toolkit.
    return true;
#endif
}

// A Wayland compositor listens on a socket named by WAYLAND_DISPLAY, relative to
// XDG_RUNTIME_DIR unless the name is absolute.
bool waylandSocketExists()
{
    // Call this only with WAYLAND_DISPLAY set and not empty, as haveDisplay checks first: a string
    // cannot be built from null, and front() needs a character.
    std::string name = std::getenv("WAYLAND_DISPLAY");
    if (name.front() != '/') {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (runtime == nullptr || *runtime == '\0')
            return false;
        name = std::string(runtime) + "/" + name;
    }
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

bool haveDisplay()
{
    if (isSet("DISPLAY") && x11DisplayOpens())
        return true;
    return isSet("WAYLAND_DISPLAY") && waylandSocketExists();
}

// The folder of the running program, with its trailing '/'; empty when unknown.
std::string programFolder()
{
    char buffer[4096];
    // readlink adds no null byte, so the path is built from the returned length.
    ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::string path(buffer, static_cast<std::size_t>(length));
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

} // namespace

bool isConfigCommandLine(int argc, char** argv)
{
    if (argc < 2)
        return true;
    // "/c", "-C" and "--c:123" all match; "/config" does not, since only the end or ':' may follow
    // the letter.
    const char* p = argv[1];
    while (*p == ' ' || *p == '-' || *p == '/')
        ++p;
    return (p[0] == 'c' || p[0] == 'C') && (p[1] == '\0' || p[1] == ':');
}

int launchConfigDialog()
{
    if (!haveDisplay()) {
        std::fputs("daubery: no display to show the configuration dialog on; "
                   "use 'daubery config' to change the settings\n",
                   stderr);
        return 1;
    }
    char* args[] = {const_cast<char*>(kDialogProgram), nullptr};
    std::string beside = programFolder() + kDialogProgram;
    // Equal lengths mean that the folder is unknown; execv would then look for the bare name in
    // the current folder.
    if (beside.size() > std::string(kDialogProgram).size() && ::access(beside.c_str(), X_OK) == 0)
        ::execv(beside.c_str(), args);
    ::execvp(kDialogProgram, args);
    // Reached only when exec has failed; errno is the one execvp left.
    if (errno == ENOENT)
        std::fputs("daubery: the configuration dialog (daubery-config) is not installed; "
                   "use 'daubery config' to change the settings\n",
                   stderr);
    else
        std::fprintf(stderr, "daubery: cannot start daubery-config (%s); use 'daubery config' instead\n",
                     std::strerror(errno));
    return 1;
}

} // namespace app
