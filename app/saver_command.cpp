/*
 * Turns a command line into a SaverRequest, taking long dashed options and the one-letter shell
 * form side by side. parseSaverCommand tries an argument as a long option first and as a shell
 * letter second, collects the modes as flags, and settles on one mode after the loop, so the order
 * of the arguments does not decide it. A refusal travels as an empty optional with one line in
 * *error. isSaverCommandLine applies the same two recognisers to the first argument alone, and
 * runsOnWayland later picks the display server from the finished request.
 */
#include "app/saver_command.h"
#include "platform/quote_name.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace app {
namespace {

// Longest wait or painting time an override may ask for: one day. The wait's
// millisecond end time must fit the 32-bit tick counter.
constexpr int kMaxSeconds = 86400;

enum class Option {
    None, Root, Window, WindowId, Percent, Delay, PaintSeconds, Art, Depth, Same, Wayland, X11, FramesFd, FramesSize
};

struct OptionName {
    std::string_view name;
    Option option;
    bool takesValue;
};

// Option::None has no row, so a name that is not listed is never taken for a long option. A new
// option needs a row here and a case in parseSaverCommand's switch.
constexpr OptionName kOptions[] = {
    {"root", Option::Root, false},          {"window", Option::Window, false},
    {"window-id", Option::WindowId, true},  {"percent", Option::Percent, true},
    {"delay", Option::Delay, true},         {"paint-seconds", Option::PaintSeconds, true},
    {"art", Option::Art, true},             {"depth", Option::Depth, true},
    {"same", Option::Same, false},
    {"wayland", Option::Wayland, false},    {"x11", Option::X11, false},
    {"frames-fd", Option::FramesFd, true},  {"frames-size", Option::FramesSize, true},
};

// "--name", "-name" or "--name=value" (value then set).
Option longOption(std::string_view arg, std::string_view* inlineValue, bool* hasInline)
{
    *hasInline = false;
    if (arg.size() < 2 || arg[0] != '-')
        return Option::None;
    // One dash or two are dropped: "--delay=5" and "-delay=5" both leave "delay=5", split below
    // into "delay" and "5".
    std::string_view name = arg.substr(arg[1] == '-' ? 2 : 1);
    // The split is at the first '=', so a value may hold more of them: "--art=/a=b" gives "/a=b".
    // "--art=" sets *hasInline with an empty value, which differs from giving no value.
    if (auto eq = name.find('='); eq != std::string_view::npos) {
        *inlineValue = name.substr(eq + 1);
        *hasInline = true;
        name = name.substr(0, eq);
    }
    // Names must match whole and in lower case, so "-s" and "-p" find no row and are left to
    // shellLetter.
    for (const auto& o : kOptions)
        if (o.name == name)
            return o.option;
    return Option::None;
}

bool takesValue(Option option)
{
    for (const auto& o : kOptions)
        if (o.option == option)
            return o.takesValue;
    return false;
}

// The screen-saver shell's form: any run of blanks, '-' and '/', one letter in either
// case, and for the letters that take a window the id after ':' or right after the
// letter. Returns the letter in lower case (0 when the argument is not of this form).
char shellLetter(std::string_view arg, std::string_view* rest)
{
    std::size_t i = arg.find_first_not_of(" \t-/");
    if (i == std::string_view::npos)
        return 0;
    char c = arg[i];
    if (c >= 'A' && c <= 'Z')
        c = static_cast<char>(c - 'A' + 'a');
    if (c != 's' && c != 'p' && c != 'l' && c != 'a' && c != 'c')
        return 0;
    std::string_view after = arg.substr(i + 1);
    if (!after.empty() && after[0] == ':')
        after.remove_prefix(1);
    bool takesWindow = c == 'p' || c == 'l' || c == 'a';
    // Only a valid id may follow, and only after p, l or a. "/p:123" and "/p123" both leave "123",
    // while "/s1" and "/percent" are refused, so a word that merely begins with one of the letters
    // is not taken for a mode.
    if (!after.empty() && !(takesWindow && parseWindowId(after)))
        return 0;
    *rest = after;
    return c;
}

// Accepts the text only if from_chars uses all of it, so "12x", " 12" and "+12" fail, as do
// numbers that do not fit an int. A leading '-' passes, so callers check the range. After a
// failure *out may have changed: "12x" leaves 12 in it.
bool parseInt(std::string_view text, int* out)
{
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *out);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty();
}

// Parses into a local first, so *out keeps its earlier value when the text is refused. A given 0
// is stored and stays distinct from an option that was not given.
bool parseSeconds(std::string_view text, std::optional<int>* out)
{
    int v = 0;
    if (!parseInt(text, &v) || v < 0 || v > kMaxSeconds)
        return false;
    *out = v;
    return true;
}

} // namespace

std::optional<unsigned long> parseWindowId(std::string_view text)
{
    int base = 10;
    // The prefix must be removed because from_chars does not take it, even in base 16. A bare "0x"
    // stays decimal and fails at the 'x'.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    unsigned long id = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    // Zero is refused because a windowId of 0 in a request means the root window. The upper limit
    // matters where unsigned long has 64 bits and from_chars would accept a larger number.
    if (ec != std::errc() || end != text.data() + text.size() || text.empty() || id == 0 || id > 0xffffffffUL)
        return std::nullopt;
    return id;
}

bool isSaverCommandLine(const std::vector<std::string_view>& args)
{
    if (args.empty())
        return false;
    std::string_view value;
    bool hasInline = false;
    // The value is not looked at, so an option with a missing or bad value still counts and
    // parseSaverCommand gets to report it.
    if (longOption(args[0], &value, &hasInline) != Option::None)
        return true;
    std::string_view rest;
    char letter = shellLetter(args[0], &rest);
    return letter && letter != 'c';
}

std::optional<SaverRequest> parseSaverCommand(const std::vector<std::string_view>& args,
                                              const char* screensaverWindow, std::string* error)
{
    SaverRequest request;
    // Flags rather than an immediate request.mode, since otherwise the last mode given would
    // silently win over the others.
    bool root = false, window = false, fullScreen = false, password = false;
    std::optional<unsigned long> windowId;
    auto fail = [&](std::string message) {
        *error = std::move(message);
        return std::nullopt;
    };
    auto setWindowId = [&](std::string_view text, std::string_view what) -> bool {
        auto id = parseWindowId(text);
        if (!id) {
            *error = std::string(what) + " takes a window id, decimal or 0x hex, not " + platform::quotedName(text);
            return false;
        }
        // One window may be named twice, even in different notation: 16 and 0x10 agree. Only
        // differing ids conflict.
        if (windowId && *windowId != *id) {
            *error = "two different windows given (" + std::string(what) + ")";
            return false;
        }
        windowId = id;
        return true;
    };

    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view value;
        bool hasInline = false;
        Option option = longOption(arg, &value, &hasInline);
        if (option != Option::None) {
            std::string name(arg.substr(0, arg.find('=')));
            if (takesValue(option) && !hasInline) {
                if (i + 1 >= args.size())
                    return fail(name + " needs a value");
                // Takes the next argument whatever it looks like: "--percent --same" offers
                // "--same" as the value, and parseInt refuses it.
                value = args[++i];
            } else if (!takesValue(option) && hasInline) {
                return fail(name.substr(0, name.find('=')) + " takes no value");
            }
            switch (option) {
            case Option::Root:
                root = true;
                break;
            case Option::Window:
                window = true;
                break;
            case Option::WindowId:
                if (!setWindowId(value, name))
                    return std::nullopt;
                break;
            case Option::Percent: {
                int p = 0;
                if (!parseInt(value, &p))
                    return fail(name + " takes a whole number (used between 40 and 100), not " +
                                platform::quotedName(value));
                // Any whole number is stored, even 5 or 200; only its form is checked here.
                request.percent = p;
                break;
            }
            case Option::Delay:
                if (!parseSeconds(value, &request.delaySeconds))
                    return fail(name + " takes whole seconds from 0 to 86400, not " + platform::quotedName(value));
                break;
            case Option::PaintSeconds:
                if (!parseSeconds(value, &request.paintSeconds))
                    return fail(name + " takes whole seconds from 0 to 86400, not " + platform::quotedName(value));
                break;
            case Option::Art: {
                std::error_code ec;
                // With an error_code, a path that cannot be examined counts as no folder instead
                // of throwing.
                if (value.empty() || !std::filesystem::is_directory(std::filesystem::path(value), ec))
                    return fail(name + ": " + platform::quotedName(value) + " is not a folder");
                // Repeated --art options add up, whereas a repeated --delay or --percent replaces
                // the earlier value.
                request.artFolders.emplace_back(value);
                break;
            }
            case Option::Depth:
                if (!parseInt(value, &request.depth) ||
                    (request.depth != 24 && request.depth != 8 && request.depth != 4))
                    return fail(name + " takes 24, 8 or 4, not " + platform::quotedName(value));
                break;
            case Option::Same:
                request.samePicture = true;
                break;
            case Option::Wayland:
            case Option::X11: {
                DisplayServer server = option == Option::Wayland ? DisplayServer::Wayland : DisplayServer::X11;
                if (request.server != DisplayServer::Chosen && request.server != server)
                    return fail("--wayland and --x11 cannot both be given");
                request.server = server;
                break;
            }
            case Option::FramesFd:
                if (!parseInt(value, &request.framesFd) || request.framesFd < 0)
                    return fail(name + " takes an open file descriptor, not '" + std::string(value) + "'");
                break;
            case Option::FramesSize: {
                // "640x480" splits into 640 and 480. "640x480x2" fails, because parseInt has to
                // use up all of "480x2".
                std::size_t x = value.find('x');
                if (x == std::string_view::npos || !parseInt(value.substr(0, x), &request.framesWidth) ||
                    !parseInt(value.substr(x + 1), &request.framesHeight) || request.framesWidth < 1 ||
                    request.framesHeight < 1 || request.framesWidth > 16384 || request.framesHeight > 16384)
                    return fail(name + " takes WxH, 1 to 16384 each way, not '" + std::string(value) + "'");
                break;
            }
            case Option::None:
                break;
            }
            continue;
        }
        std::string_view rest;
        switch (shellLetter(arg, &rest)) {
        case 's':
            fullScreen = true;
            break;
        case 'p':
        case 'l':
            if (rest.empty()) {
                if (i + 1 >= args.size())
                    return fail(std::string(arg) + " needs the id of the window to preview in");
                rest = args[++i];
            }
            // The id is cut off for the message, so "/p:123" is reported as "/p".
            if (!setWindowId(rest, arg.substr(0, arg.find_first_of(":0123456789"))))
                return std::nullopt;
            break;
        case 'a':
            // The window id that may follow is of no use here.
            password = true;
            // The next argument is skipped only if it is a window id; in "/a --same" the option is
            // left for the next turn of the loop.
            if (rest.empty() && i + 1 < args.size() && parseWindowId(args[i + 1]))
                ++i;
            break;
        case 'c':
            return fail("the configuration dialog (" + std::string(arg) + ") takes no other arguments");
        default:
            return fail("unknown option " + platform::quotedName(arg) + " (see daubery --help)");
        }
    }

    // Either half counts as asking for frames, so that one without the other reaches the message
    // below instead of being ignored. Descriptor 0 is valid, which is why -1 stands for none.
    const bool frames = request.framesFd >= 0 || request.framesWidth > 0;
    if (frames && (request.framesFd < 0 || request.framesWidth <= 0))
        return fail("--frames-fd and --frames-size go together");
    // The settings program's preview passes --root with --window-id for one window.
    int modes = (root || windowId ? 1 : 0) + (window ? 1 : 0) + (fullScreen ? 1 : 0) + (password ? 1 : 0) +
                (frames ? 1 : 0);
    // "--root --window-id 5" counts as one mode, "/s --window" as two.
    if (modes > 1)
        return fail("more than one saver mode given; choose one of /s, --root, --window-id ID, --window, /a");
    if (password) {
        request.mode = SaverMode::Password;
    } else if (frames) {
        request.mode = SaverMode::Frames;
    } else if (windowId) {
        // Tested before root, so "--root --window-id 5" becomes a preview in window 5 and
        // XSCREENSAVER_WINDOW is not consulted.
        request.mode = SaverMode::Preview;
        request.windowId = *windowId;
    } else if (root) {
        request.mode = SaverMode::Root;
        // Unset and empty are treated alike: windowId stays 0, the root window.
        if (screensaverWindow && *screensaverWindow) {
            auto id = parseWindowId(screensaverWindow);
            if (!id)
                return fail("XSCREENSAVER_WINDOW holds " + platform::quotedName(screensaverWindow) +
                            ", not a window id (decimal or 0x hex)");
            request.windowId = *id;
        }
    } else if (window) {
        request.mode = SaverMode::Trial;
    } else if (fullScreen) {
        request.mode = SaverMode::FullScreen;
    } else {
        return fail("no saver mode given; choose one of /s, --root, --window-id ID, --window");
    }
    // Has to wait until here, as the mode is not known before the chain above has run.
    if (request.server == DisplayServer::Wayland && (request.mode == SaverMode::Preview || request.mode == SaverMode::Root))
        return fail("--wayland cannot show a preview or --root: those draw into X windows");
    return request;
}

bool runsOnWayland(const SaverRequest& request, const char* waylandDisplay, const char* display)
{
    // The mode outranks the server, so Frames stays off Wayland even with --wayland; for the other
    // two parseSaverCommand has already refused that option.
    if (request.mode == SaverMode::Preview || request.mode == SaverMode::Root || request.mode == SaverMode::Frames)
        return false;
    switch (request.server) {
    case DisplayServer::Wayland:
        return true;
    case DisplayServer::X11:
        return false;
    case DisplayServer::Chosen:
        break;
    }
    // An empty variable counts as unset. WAYLAND_DISPLAY=wayland-0 alone gives true; with
    // DISPLAY=:0 beside it the answer is false, so a session offering both gets X11.
    return waylandDisplay && *waylandDisplay && !(display && *display);
}

} // namespace app
