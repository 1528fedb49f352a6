/*
 * Runs a job's tasks in parallel on several canvases, one per thread, with the caller's thread
 * working on canvas 0. run() publishes the job under mutex_ and wakes the threads waiting in
 * serve(); they and the caller then draw task numbers from nextTask_ in work(). Before a task,
 * catchUp() brings a worker's canvas level with canvas 0. open() must have succeeded before run()
 * is called.
 */
#include "paint/replicas.h"

#include <sched.h>

#include <algorithm>

#include "brush/scatter.h"
#include "brush/stroke.h"
#include "fill/noise.h"
#include "image/undo.h"

namespace paint {
namespace {

// As a fresh run of the saver or the render tool starts: undo recording off, the
// stroke engine ready, both registers at their start values.
bool openEngineCanvas(Canvas& canvas, int resolution, const image::RgbPicture* target)
{
    image::setUndoOff(true);
    if (!brush::initStrokeEngine() || !canvas.open(resolution, target))
        return false;
    brush::resetScatter();
    fill::resetGradientNoise();
    return true;
}

} // namespace

int availableCores()
{
    // The affinity mask can allow fewer cores than the machine has; hardware_concurrency() is the
    // fallback and may return 0, hence the max.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Replicas::~Replicas()
{
    {
        // Set under the lock, so that a worker between testing its condition and falling asleep
        // cannot miss the wake-up.
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool Replicas::open(int count, int resolution, const image::RgbPicture* target, std::string* error)
{
    count = std::max(1, count);
    own_ = std::make_unique<Canvas>();
    canvases_.assign(static_cast<std::size_t>(count), nullptr);
    caughtUp_.assign(static_cast<std::size_t>(count), 0);
    canvases_[0] = own_.get();
    // char rather than bool: vector<bool> packs bits, and threads writing neighbouring entries
    // would race.
    std::vector<char> opened(static_cast<std::size_t>(count), 0);
    opened[0] = openEngineCanvas(*own_, resolution, target);
    starting_ = count - 1;
    for (int i = 1; i < count; ++i)
        threads_.emplace_back([this, i, resolution, target, &opened] {
            // Lives on this thread's stack, so the pointer in canvases_ is good until serve()
            // returns.
            Canvas canvas;
            opened[static_cast<std::size_t>(i)] = openEngineCanvas(canvas, resolution, target);
            {
                std::lock_guard lock(mutex_);
                canvases_[static_cast<std::size_t>(i)] = &canvas;
                --starting_;
            }
            done_.notify_all();
            serve(i);
            brush::releaseStrokeEngine();
        });
    {
        std::unique_lock lock(mutex_);
        // The threads hold a reference to the local `opened`, so this wait must come before any
        // return.
        done_.wait(lock, [&] { return starting_ == 0; });
    }
    if (std::find(opened.begin(), opened.end(), 0) != opened.end()) {
        *error = "not enough memory for the document";
        return false;
    }
    return true;
}

void Replicas::catchUp(int index)
{
    if (index == 0)
        return;
    Canvas& canvas = *canvases_[static_cast<std::size_t>(index)];
    std::size_t& done = caughtUp_[static_cast<std::size_t>(index)];
    // With 5 changes recorded and 3 taken, copies rectangles 3 and 4; a further task in the same
    // job finds nothing left to copy.
    for (; done < changes_.size(); ++done)
        canvas.copyFrom(*canvases_[0], changes_[done]);
    Canvas::setRegisters(registers_);
}

// Takes tasks until none is left; called with the lock held, and returns with it.
void Replicas::work(int index)
{
    std::unique_lock lock(mutex_, std::adopt_lock);
    while (nextTask_ < tasks_) {
        const int task = nextTask_++;
        const Task* job = task_;
        lock.unlock();
        catchUp(index);
        (*job)(task, *canvases_[static_cast<std::size_t>(index)]);
        lock.lock();
        if (++doneTasks_ == tasks_)
            done_.notify_all();
    }
    lock.release();
}

void Replicas::serve(int index)
{
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stopping_ || nextTask_ < tasks_; });
        if (stopping_)
            return;
        // release() gives up ownership without unlocking, so work() starts with the mutex held.
        lock.release();
        work(index);
        lock = std::unique_lock(mutex_, std::adopt_lock);
    }
}

void Replicas::run(int count, const Task& task)
{
    if (count <= 0)
        return;
    std::unique_lock lock(mutex_);
    registers_ = Canvas::registers();
    task_ = &task;
    tasks_ = count;
    nextTask_ = 0;
    doneTasks_ = 0;
    wake_.notify_all();
    lock.release();
    work(0);
    lock = std::unique_lock(mutex_, std::adopt_lock);
    done_.wait(lock, [&] { return doneTasks_ == tasks_; });
    // With both at 0 the workers' wake condition is false until the next job.
    tasks_ = 0;
    nextTask_ = 0;
    task_ = nullptr;
}

} // namespace paint
