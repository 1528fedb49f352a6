// The idle watch on a small compositor of the test's own, which offers the standard
// idle protocol (no Debian 12 compositor does) and, if asked, KDE's beside it: the
// standard one is chosen, asked for the right timeout on the seat, and its idle and
// resumed events come through; a compositor that goes away is reported as such.

#include <gtest/gtest.h>

// Only where the Wayland backend is built.
#if DAUBERY_TEST_WAYLAND

#include "platform/wayland/idle.h"
#include "tests/integration/program.h"

#include <wayland-server.h>

#include "ext-idle-notify-v1-server-protocol.h"

#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <thread>

// C linkage keeps this name matching the C definition of the interface table, and the table alone
// is enough to advertise the global.
extern "C" const struct wl_interface org_kde_kwin_idle_interface;

namespace {

using platform::wayland::IdleEvent;
using platform::wayland::IdleProtocol;

// Goes through all four combinations of the two flags. The first flag is the standard protocol, so
// it decides alone when true, and the second counts only when the first is false.
TEST(IdleProtocolChoice, StandardFirstThenKde)
{
    using platform::wayland::chooseIdleProtocol;
    EXPECT_EQ(chooseIdleProtocol(true, true), IdleProtocol::ExtIdleNotify);
    EXPECT_EQ(chooseIdleProtocol(true, false), IdleProtocol::ExtIdleNotify);
    EXPECT_EQ(chooseIdleProtocol(false, true), IdleProtocol::KdeIdle);
    EXPECT_EQ(chooseIdleProtocol(false, false), IdleProtocol::None);
}

// A compositor with a seat and the idle globals asked for, run on a thread of its
// own. The test steers it through a pipe: 'i' sends idled, 'r' resumed, 'x' drops
// the client.
class SmallCompositor {
public:
    // The globals, the socket and the steering source are all set up before the thread starts, so
    // setup needs no lock and a client that connects finds the full set of globals.
    SmallCompositor(bool offerStandard, bool offerKde)
    {
        display_ = wl_display_create();
        wl_global_create(display_, &wl_seat_interface, 1, this, bindSeat);
        if (offerStandard)
            wl_global_create(display_, &ext_idle_notifier_v1_interface, 1, this, bindNotifier);
        if (offerKde)
            wl_global_create(display_, &org_kde_kwin_idle_interface, 1, this, bindNothing);
        // The socket is made in XDG_RUNTIME_DIR, so that variable must be set before a compositor
        // is constructed. A null name means no socket could be made.
        socket_ = wl_display_add_socket_auto(display_);
        if (pipe(steer_) == 0)
            source_ = wl_event_loop_add_fd(wl_display_get_event_loop(display_), steer_[0], WL_EVENT_READABLE,
                                           steered, this);
        // From here on the display belongs to this thread. The 20 ms limit bounds how long a set
        // stop_ goes unnoticed, and the flush sends events that would otherwise wait in the
        // clients' buffers.
        thread_ = std::thread([this] {
            wl_event_loop* loop = wl_display_get_event_loop(display_);
            while (!stop_) {
                wl_event_loop_dispatch(loop, 20);
                wl_display_flush_clients(display_);
            }
        });
    }
    // Joining first leaves one thread touching the display. The source goes before the display
    // that owns its event loop, and destroying the clients runs notificationGone while the members
    // still exist.
    ~SmallCompositor()
    {
        stop_ = true;
        thread_.join();
        if (source_)
            wl_event_source_remove(source_);
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
        close(steer_[0]);
        close(steer_[1]);
    }
    const char* socket() const { return socket_; }
    void steer(char what) { (void)!write(steer_[1], &what, 1); }
    std::uint32_t timeoutAsked() const { return timeout_; }
    bool seatGiven() const { return seatGiven_; }

private:
    // The resource gets no request handlers: the seat serves here as an object the client can name
    // when it asks for a notification.
    static void bindSeat(wl_client* client, void*, std::uint32_t version, std::uint32_t id)
    {
        wl_resource_create(client, &wl_seat_interface, static_cast<int>(version), id);
    }
    static void bindNothing(wl_client* client, void*, std::uint32_t version, std::uint32_t id)
    {
        wl_resource_create(client, &org_kde_kwin_idle_interface, static_cast<int>(version), id);
    }
    static void destroyResource(wl_client*, wl_resource* resource) { wl_resource_destroy(resource); }
    // Runs however the resource ends, by the client's request or with its client. The comparison
    // keeps an older notification's end from clearing a newer one.
    static void notificationGone(wl_resource* resource)
    {
        auto* self = static_cast<SmallCompositor*>(wl_resource_get_user_data(resource));
        if (self->notification_ == resource)
            self->notification_ = nullptr;
    }
    // Records what was asked for the test thread to read, and keeps the newest notification as the
    // target of later steering. The handler table is static because libwayland stores its pointer,
    // not a copy.
    static void getNotification(wl_client* client, wl_resource* notifier, std::uint32_t id, std::uint32_t timeout,
                                wl_resource* seat)
    {
        auto* self = static_cast<SmallCompositor*>(wl_resource_get_user_data(notifier));
        static const struct ext_idle_notification_v1_interface kNotification = {destroyResource};
        self->notification_ = wl_resource_create(client, &ext_idle_notification_v1_interface, 1, id);
        wl_resource_set_implementation(self->notification_, &kNotification, self, notificationGone);
        self->timeout_ = timeout;
        self->seatGiven_ = seat != nullptr;
        self->client_ = client;
    }
    // Here data is the compositor given to wl_global_create; as the resource's user data it is how
    // getNotification finds its way back.
    static void bindNotifier(wl_client* client, void* data, std::uint32_t version, std::uint32_t id)
    {
        static const struct ext_idle_notifier_v1_interface kNotifier = {destroyResource, getNotification};
        wl_resource* resource =
            wl_resource_create(client, &ext_idle_notifier_v1_interface, static_cast<int>(version), id);
        wl_resource_set_implementation(resource, &kNotifier, data, nullptr);
    }
    // Takes one byte a call. Bytes still in the pipe keep it readable, so the event loop calls
    // again for the next.
    static int steered(int fd, std::uint32_t, void* data)
    {
        auto* self = static_cast<SmallCompositor*>(data);
        char what = 0;
        if (read(fd, &what, 1) != 1)
            return 0;
        if (what == 'i' && self->notification_)
            ext_idle_notification_v1_send_idled(self->notification_);
        else if (what == 'r' && self->notification_)
            ext_idle_notification_v1_send_resumed(self->notification_);
        else if (what == 'x' && self->client_) {
            wl_client_destroy(self->client_);
            // Cleared so that a second 'x' does not destroy the same client twice.
            self->client_ = nullptr;
            self->notification_ = nullptr;
        }
        return 0;
    }

    wl_display* display_ = nullptr;
    const char* socket_ = nullptr;
    int steer_[2] = {-1, -1};
    wl_event_source* source_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    // Atomic, like seatGiven_ and stop_, because the test thread and the compositor thread both
    // use it.
    std::atomic<std::uint32_t> timeout_{0};
    std::atomic<bool> seatGiven_{false};
    // Plain pointers suffice for this and client_: the callbacks use them on the compositor
    // thread, and the destructor reaches them only after the join.
    wl_resource* notification_ = nullptr;
    wl_client* client_ = nullptr;
};

struct IdleWatchOnSmallCompositor : ::testing::Test {
    testing_program::ScratchFolder runtime;
    void SetUp() override
    {
        // SetUp runs before the test body, so the socket lands in the scratch folder and the
        // client looks for it there.
        setenv("XDG_RUNTIME_DIR", runtime.path.c_str(), 1);
    }
};

TEST_F(IdleWatchOnSmallCompositor, StandardProtocolTellsIdleAndResumed)
{
    SmallCompositor compositor(true, true);
    ASSERT_NE(compositor.socket(), nullptr);
    setenv("WAYLAND_DISPLAY", compositor.socket(), 1);
    IdleProtocol protocol = IdleProtocol::None;
    std::string error;
    auto watch = platform::wayland::openIdleWatch(90000, &protocol, &error);
    ASSERT_TRUE(watch) << error;
    EXPECT_EQ(protocol, IdleProtocol::ExtIdleNotify) << "the standard one, with KDE's beside it";
    EXPECT_EQ(compositor.timeoutAsked(), 90000u);
    EXPECT_TRUE(compositor.seatGiven());

    // Nothing was steered yet and this compositor keeps no idle timer, so the 50 ms run out
    // whatever timeout was asked.
    EXPECT_EQ(waitIdleEvent(*watch, {}, 50), IdleEvent::TimedOut);
    compositor.steer('i');
    EXPECT_EQ(waitIdleEvent(*watch, {}, 5000), IdleEvent::Idle);
    compositor.steer('r');
    EXPECT_EQ(waitIdleEvent(*watch, {}, 5000), IdleEvent::Resumed);

    int wake[2];
    ASSERT_EQ(pipe(wake), 0);
    (void)!write(wake[1], "w", 1);
    // The span covers wake[0] alone, the read end. Its byte is already waiting, so the 5000 ms are
    // only an upper bound.
    EXPECT_EQ(waitIdleEvent(*watch, std::span<const int>(wake, 1), 5000), IdleEvent::Woken);
    close(wake[0]);
    close(wake[1]);

    compositor.steer('x');
    IdleEvent last = IdleEvent::TimedOut;
    // Allows up to 100 waits of 50 ms, about 5 s, for the loss to be noticed. Any event other than
    // TimedOut ends the loop, so a stray one fails the check below.
    for (int i = 0; i < 100 && last == IdleEvent::TimedOut; ++i)
        last = waitIdleEvent(*watch, {}, 50);
    EXPECT_EQ(last, IdleEvent::Lost);
}

TEST_F(IdleWatchOnSmallCompositor, NoIdleProtocolIsOneClearLine)
{
    SmallCompositor compositor(false, false);
    setenv("WAYLAND_DISPLAY", compositor.socket(), 1);
    // Starts at a value other than None, so the check below proves that the failed call wrote it.
    IdleProtocol protocol = IdleProtocol::KdeIdle;
    std::string error;
    EXPECT_FALSE(platform::wayland::openIdleWatch(1000, &protocol, &error));
    EXPECT_EQ(protocol, IdleProtocol::None);
    EXPECT_NE(error.find("no idle protocol"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos);
}

} // namespace

#endif
