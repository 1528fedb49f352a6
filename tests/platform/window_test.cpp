// The message queue and window life cycle that the saver host runs on.

#include "platform/window.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace {

// Both window procedures append here in the order messages reach them. Creating a window already
// delivers Create, so tests look at the front or back rather than expect an empty list.
std::vector<platform::MessageType> gReceived;
// Not reset between tests, so it means something only after a Paint in the same test.
platform::WindowRect gLastPaint;

// Handles nothing and never calls defaultWindowProc, so a Close or Input message would leave the
// window standing.
long recordingProc(platform::Window* window, const platform::Message& message)
{
    gReceived.push_back(message.type);
    if (message.type == platform::MessageType::Paint)
        gLastPaint = window->paintRect;
    return 0;
}

struct WindowTest : ::testing::Test {
    void SetUp() override
    {
        // The reset comes before the clear, so nothing a procedure might record during it could
        // stay in the list.
        platform::resetWindows();
        gReceived.clear();
    }
    void TearDown() override { platform::resetWindows(); }
};

// The area is invalidated before the Command is posted, yet Paint must come out second.
// recordingProc does nothing to validate the area, so its being empty at the end is the platform's
// own work.
TEST_F(WindowTest, PostedMessagesArriveInOrderAndPaintComesLast)
{
    auto* window = platform::createWindow(100, 50, recordingProc, nullptr);
    ASSERT_NE(window, nullptr);
    platform::WindowRect r{10, 10, 20, 20};
    platform::invalidateRect(window, &r, false);
    platform::postMessage(window, platform::MessageType::Command, 214);
    platform::Message m;
    std::vector<platform::MessageType> order;
    while (platform::peekMessage(&m)) {
        order.push_back(m.type);
        platform::dispatchMessage(m);
    }
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], platform::MessageType::Command);
    EXPECT_EQ(order[1], platform::MessageType::Paint);
    EXPECT_EQ(gLastPaint.left, 10);
    EXPECT_EQ(gLastPaint.right, 20);
    EXPECT_TRUE(platform::isEmpty(window->invalid));
}

// Clipping gives 0,0,10,10 and 90,40,100,50. The union is their bounding box, so two small corners
// make the whole 100 by 50 window invalid.
TEST_F(WindowTest, InvalidAreaIsClippedAndUnited)
{
    auto* window = platform::createWindow(100, 50, recordingProc, nullptr);
    platform::WindowRect a{-5, -5, 10, 10};
    platform::WindowRect b{90, 40, 200, 200};
    platform::invalidateRect(window, &a, false);
    platform::invalidateRect(window, &b, false);
    EXPECT_EQ(window->invalid.left, 0);
    EXPECT_EQ(window->invalid.top, 0);
    EXPECT_EQ(window->invalid.right, 100);
    EXPECT_EQ(window->invalid.bottom, 50);
    platform::updateWindow(window);
    EXPECT_EQ(gReceived.back(), platform::MessageType::Paint);
}

TEST_F(WindowTest, DestroyDropsPendingMessagesAndPostsQuit)
{
    auto* window = platform::createWindow(10, 10, recordingProc, nullptr);
    platform::postMessage(window, platform::MessageType::Command, 214);
    platform::destroyWindow(window);
    // The window is read after its destruction, so its record must outlive destroyWindow.
    EXPECT_FALSE(window->exists);
    platform::Message m;
    ASSERT_TRUE(platform::peekMessage(&m));
    EXPECT_EQ(m.type, platform::MessageType::Quit);
    EXPECT_FALSE(platform::peekMessage(&m));
    EXPECT_EQ(gReceived.front(), platform::MessageType::Create);
    EXPECT_EQ(gReceived.back(), platform::MessageType::Destroy);
}

TEST_F(WindowTest, TickCountAdvances)
{
    auto start = platform::tickCount();
    auto now = start;
    while (now == start)
        now = platform::tickCount();
    // Unsigned 32-bit subtraction stays right when the count wraps: from 0xFFFFFFF0 to 0x10 gives
    // 32.
    EXPECT_EQ(static_cast<std::uint32_t>(now - start) < 1000u, true);
}

} // namespace

namespace {

// Records before delegating, so a Destroy sent from inside defaultWindowProc is listed after the
// message that caused it.
long defaultingProc(platform::Window* window, const platform::Message& message)
{
    gReceived.push_back(message.type);
    return platform::defaultWindowProc(window, message);
}

TEST_F(WindowTest, DefaultProcedureDestroysOnInputAndOnClose)
{
    for (auto type : {platform::MessageType::Input, platform::MessageType::Close}) {
        SCOPED_TRACE(static_cast<int>(type));
        auto* window = platform::createWindow(10, 10, defaultingProc, nullptr);
        // The control case: an ordinary Command must not close the window, so the next message
        // alone accounts for its end.
        platform::sendMessage(window, platform::MessageType::Command, 214);
        EXPECT_TRUE(window->exists);
        platform::sendMessage(window, type);
        EXPECT_FALSE(window->exists);
        EXPECT_EQ(gReceived.back(), platform::MessageType::Destroy);
    }
}

TEST_F(WindowTest, RequestedCloseArrivesAsCloseMessage)
{
    auto* window = platform::createWindow(10, 10, recordingProc, nullptr);
    // With a zero timeout this only polls. False here shows that the later true comes from the
    // close request.
    EXPECT_FALSE(platform::waitMessage(0));
    platform::requestClose();
    EXPECT_TRUE(platform::closeRequested());
    EXPECT_TRUE(platform::waitMessage(0));
    platform::Message m;
    ASSERT_TRUE(platform::peekMessage(&m));
    EXPECT_EQ(m.type, platform::MessageType::Close);
    EXPECT_EQ(m.window, window);
    // Taking the Close message uses up the request, so one request yields one message.
    EXPECT_FALSE(platform::closeRequested());
    EXPECT_FALSE(platform::peekMessage(&m));
}

TEST_F(WindowTest, WaitReturnsAtOnceWhenSomethingIsPending)
{
    auto* window = platform::createWindow(10, 10, recordingProc, nullptr);
    platform::postMessage(window, platform::MessageType::Command, 214);
    // A wait of a day that returned only on its timeout would never end here.
    EXPECT_TRUE(platform::waitMessage(86'400'000));
    platform::Message m;
    ASSERT_TRUE(platform::peekMessage(&m));
    // The Command has been taken off the queue, so the invalid area alone must end the second
    // wait.
    platform::invalidateRect(window, nullptr, false);
    EXPECT_TRUE(platform::waitMessage(86'400'000));
}

TEST_F(WindowTest, BlockedWaitWakesOnRequestedClose)
{
    platform::createWindow(10, 10, recordingProc, nullptr);
    // The close is asked only once this thread sleeps in the kernel, inside the wait:
    // a close asked before the wait, or a wait that came back by itself, would prove
    // nothing about waking it.
    const std::string state = "/proc/self/task/" + std::to_string(::gettid()) + "/stat";
    std::atomic<bool> waiting{false}, returned{false};
    bool closedWhileBlocked = false;
    // Polls the waiting thread's state for up to 30 seconds. Every way out of the loop reaches
    // requestClose, so the main thread is not left blocked when no sleep is seen.
    std::thread closer([&] {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!returned && std::chrono::steady_clock::now() < end) {
            if (waiting) {
                std::ifstream in(state);
                std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
                // The thread name stands in parentheses and may itself contain one, so the state
                // letter is looked for after the last.
                auto close = text.rfind(')');
                if (close != std::string::npos && text.compare(close, 3, ") S") == 0 && !returned) {
                    closedWhileBlocked = true;
                    break;
                }
            }
            std::this_thread::yield();
        }
        platform::requestClose();
    });
    waiting = true;
    EXPECT_TRUE(platform::waitMessage(86'400'000));
    // Set before the join, so that a sleep in join is not taken for one in waitMessage.
    returned = true;
    closer.join();
    EXPECT_TRUE(closedWhileBlocked) << "the wait came back before the close, or never blocked";
}

TEST_F(WindowTest, HeadlessWaitEndsAtItsTimeout)
{
    platform::createWindow(10, 10, recordingProc, nullptr);
    EXPECT_FALSE(platform::waitMessage(5));
}

TEST_F(WindowTest, BackendWaitIsUsedWhenInstalled)
{
    static std::uint32_t asked = 0;
    platform::Backend backend;
    backend.waitForEvents = [](std::uint32_t ms) { asked = ms; };
    platform::installBackend(backend);
    platform::createWindow(10, 10, recordingProc, nullptr);
    // The backend returns at once without producing a message, so the wait reports false, having
    // handed over its timeout unchanged.
    EXPECT_FALSE(platform::waitMessage(1234));
    EXPECT_EQ(asked, 1234u);
}

} // namespace
