// Input on the saver's surfaces: in full screen a key, a button or pointer motion
// beyond a few pixels closes it and the cursor is hidden; the trial window closes
// on Escape or q, read through the seat's keymap.

#include "platform/wayland/internal.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstring>

namespace platform::wayland {
namespace {

// Pointer movement beyond this many pixels on either axis closes the full screen.
constexpr double kMotionThreshold = 4.0;
// The button state of a press, in wl_pointer.button.
constexpr std::uint32_t kPressed = WL_POINTER_BUTTON_STATE_PRESSED;

bool fullScreen(const Session& s) { return s.target.mode == WindowMode::FullScreen; }

// ---- pointer -------------------------------------------------------------------

void pointerEnter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface, wl_fixed_t x,
                  wl_fixed_t y)
{
    auto* seat = static_cast<Seat*>(data);
    seat->pointerSurface = surface;
    // The anchor stays where the pointer entered and later motion doesn't move it, so slow drift
    // adds up: after entering at x 100, a move to 103 is ignored and one to 105 closes the full
    // screen.
    seat->anchorX = wl_fixed_to_double(x);
    seat->anchorY = wl_fixed_to_double(y);
    // The compositor forgets the cursor image when the pointer enters a surface, so it is set
    // again here with this enter's serial. A null surface hides it.
    if (fullScreen(*seat->session))
        wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0);
}

void pointerLeave(void* data, wl_pointer*, std::uint32_t, wl_surface*)
{
    // Motion is ignored from here until the next enter sets a fresh anchor.
    static_cast<Seat*>(data)->pointerSurface = nullptr;
}

void pointerMotion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    auto* seat = static_cast<Seat*>(data);
    if (!fullScreen(*seat->session) || !seat->pointerSurface)
        return;
    // The axes are tested apart and the limit itself still passes: from an anchor of (100, 100),
    // (104, 104) does nothing while (100, 104.5) posts input.
    if (std::fabs(wl_fixed_to_double(x) - seat->anchorX) > kMotionThreshold ||
        std::fabs(wl_fixed_to_double(y) - seat->anchorY) > kMotionThreshold)
        postInput(*seat->session);
}

void pointerButton(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t state)
{
    auto* seat = static_cast<Seat*>(data);
    // A release does not count, so letting go of a button held since before the surface appeared
    // leaves the saver running.
    if (fullScreen(*seat->session) && state == kPressed)
        postInput(*seat->session);
}

// libwayland aborts when an event arrives for an empty listener slot, so events of no interest
// still need a function. Scrolling therefore closes nothing.
void pointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void pointerFrame(void*, wl_pointer*) {}
void pointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void pointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void pointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
void pointerAxisValue120(void*, wl_pointer*, std::uint32_t, std::int32_t) {}

// The entries stand in the protocol's event order. registryGlobal binds seats at version 5 at
// most, and the last slot belongs to a later version.
const wl_pointer_listener kPointerListener = {pointerEnter,      pointerLeave,    pointerMotion,
                                              pointerButton,     pointerAxis,     pointerFrame,
                                              pointerAxisSource, pointerAxisStop, pointerAxisDiscrete,
                                              pointerAxisValue120};

// ---- keyboard ------------------------------------------------------------------

void dropKeymap(Seat& seat)
{
    if (seat.keyState)
        xkb_state_unref(seat.keyState);
    if (seat.keymap)
        xkb_keymap_unref(seat.keymap);
    // Nulling both makes a second call harmless and tells keysymOf and keyboardModifiers that
    // there is no keymap.
    seat.keyState = nullptr;
    seat.keymap = nullptr;
}

void keyboardKeymap(void* data, wl_keyboard*, std::uint32_t format, std::int32_t fd, std::uint32_t size)
{
    auto* seat = static_cast<Seat*>(data);
    // The old keymap goes first, so if the new one cannot be read the seat has none, rather than
    // one that no longer fits the keyboard.
    dropKeymap(*seat);
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && seat->session->xkb && size > 0) {
        void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (text != MAP_FAILED) {
            // The text may or may not end in a zero byte; its length is given.
            seat->keymap = xkb_keymap_new_from_buffer(seat->session->xkb, static_cast<const char*>(text),
                                                      ::strnlen(static_cast<const char*>(text), size),
                                                      XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
            // xkb has compiled the text into a keymap of its own, so the mapping is no longer
            // needed.
            munmap(text, size);
        }
        if (seat->keymap)
            seat->keyState = xkb_state_new(seat->keymap);
    }
    // The descriptor is ours whatever the format was; left open, one would leak with each keymap
    // event.
    close(fd);
}

void keyboardEnter(void*, wl_keyboard*, std::uint32_t, wl_surface*, wl_array*) {}
void keyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface*)
{
    // Once the focus is gone the key's release is not sent here, and a held Escape would read as
    // down from then on.
    static_cast<Seat*>(data)->escapeDown = false;
}

// Escape is evdev code 1, so xkb is asked about 9. Without a keymap there is no symbol: full
// screen still closes on a key, but the trial window does not.
xkb_keysym_t keysymOf(const Seat& seat, std::uint32_t key)
{
    // Wayland sends evdev codes; xkb's are 8 higher.
    return seat.keyState ? xkb_state_key_get_one_sym(seat.keyState, key + 8) : XKB_KEY_NoSymbol;
}

void keyboardKey(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key, std::uint32_t state)
{
    auto* seat = static_cast<Seat*>(data);
    const bool pressed = state == WL_KEYBOARD_KEY_STATE_PRESSED;
    const xkb_keysym_t sym = keysymOf(*seat, key);
    // This comes before the test for a press, because a release has to clear the flag that
    // escapeKeyDownHook reads.
    if (sym == XKB_KEY_Escape)
        seat->escapeDown = pressed;
    if (!pressed)
        return;
    // In full screen the symbol does not matter, so a bare Shift closes it too.
    if (fullScreen(*seat->session))
        postInput(*seat->session);
    else if (sym == XKB_KEY_Escape || sym == XKB_KEY_q || sym == XKB_KEY_Q)
        postClose(*seat->session);
}

// The compositor works out the modifiers, and keyboardKey reads symbols under the state set here.
// With Shift held the q key gives Q, which is why both are tested there.
void keyboardModifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed, std::uint32_t latched,
                       std::uint32_t locked, std::uint32_t group)
{
    auto* seat = static_cast<Seat*>(data);
    if (seat->keyState)
        xkb_state_update_mask(seat->keyState, depressed, latched, locked, 0, 0, group);
}

void keyboardRepeat(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

const wl_keyboard_listener kKeyboardListener = {keyboardKeymap, keyboardEnter,     keyboardLeave,
                                                keyboardKey,    keyboardModifiers, keyboardRepeat};

// ---- seat ----------------------------------------------------------------------

// wl_pointer.release and wl_keyboard.release came with seat version 3.
void dropPointer(Seat& seat)
{
    if (seat.pointer)
        wl_seat_get_version(seat.seat) >= 3 ? wl_pointer_release(seat.pointer) : wl_pointer_destroy(seat.pointer);
    seat.pointer = nullptr;
    // A dropped pointer sends no leave event, so its effect is repeated here.
    seat.pointerSurface = nullptr;
}

void dropKeyboard(Seat& seat)
{
    if (seat.keyboard)
        wl_seat_get_version(seat.seat) >= 3 ? wl_keyboard_release(seat.keyboard) : wl_keyboard_destroy(seat.keyboard);
    seat.keyboard = nullptr;
    // A keyboard that is unplugged with Escape held sends no release for it.
    seat.escapeDown = false;
}

void seatCapabilities(void* data, wl_seat* wlSeat, std::uint32_t capabilities)
{
    auto* seat = static_cast<Seat*>(data);
    const bool hasPointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    const bool hasKeyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    // The event carries the full set of capabilities each time, so a device already held is kept
    // and not fetched twice. For a missing one the drop functions accept that there was nothing to
    // drop.
    if (hasPointer && !seat->pointer) {
        seat->pointer = wl_seat_get_pointer(wlSeat);
        wl_pointer_add_listener(seat->pointer, &kPointerListener, seat);
    } else if (!hasPointer) {
        dropPointer(*seat);
    }
    if (hasKeyboard && !seat->keyboard) {
        seat->keyboard = wl_seat_get_keyboard(wlSeat);
        wl_keyboard_add_listener(seat->keyboard, &kKeyboardListener, seat);
    } else if (!hasKeyboard) {
        dropKeyboard(*seat);
    }
}

void seatName(void*, wl_seat*, const char*) {}

const wl_seat_listener kSeatListener = {seatCapabilities, seatName};

void postToWindows(Session& s, MessageType type)
{
    // A view has no window until attachWindow gives it one, and is passed over until then.
    for (auto& view : s.views)
        if (view->window && view->window->exists)
            postMessage(view->window, type);
}

} // namespace

void addSeat(Session& s, wl_seat* wlSeat, std::uint32_t globalName)
{
    auto seat = std::make_unique<Seat>();
    seat->session = &s;
    seat->seat = wlSeat;
    seat->globalName = globalName;
    // The listener keeps the Seat's plain address. It stays good when the vector grows, since the
    // vector moves the unique_ptr and not the Seat.
    wl_seat_add_listener(wlSeat, &kSeatListener, seat.get());
    s.seats.push_back(std::move(seat));
}

void releaseSeat(Seat& seat)
{
    dropKeymap(seat);
    // Pointer and keyboard go before the seat, because dropping them reads the seat's version.
    dropPointer(seat);
    dropKeyboard(seat);
    if (wl_seat_get_version(seat.seat) >= WL_SEAT_RELEASE_SINCE_VERSION)
        wl_seat_release(seat.seat);
    else
        wl_seat_destroy(seat.seat);
    seat.seat = nullptr;
}

void postInput(Session& s)
{
    postToWindows(s, MessageType::Input);
}

void postClose(Session& s)
{
    // The flag is not cleared again here, so Escape followed by the window's close button posts a
    // single Close.
    if (s.closePosted)
        return;
    s.closePosted = true;
    postToWindows(s, MessageType::Close);
}

} // namespace platform::wayland
