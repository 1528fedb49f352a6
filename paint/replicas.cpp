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
bool openEngineCanvas(Canvas& canvas, int resolution, const Picture* target)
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
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
}

Replicas::~Replicas()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_)
        t.join();
}

bool Replicas::open(int count, int resolution, const Picture* target, std::string* error)
{
    count = std::max(1, count);
    own_ = std::make_unique<Canvas>();
    canvases_.assign(static_cast<std::size_t>(count), nullptr);
    canvases_[0] = own_.get();
    std::vector<char> opened(static_cast<std::size_t>(count), 0);
    opened[0] = openEngineCanvas(*own_, resolution, target);
    running_ = count - 1;
    for (int i = 1; i < count; ++i)
        threads_.emplace_back([this, i, resolution, target, &opened] {
            Canvas canvas;
            opened[static_cast<std::size_t>(i)] = openEngineCanvas(canvas, resolution, target);
            {
                std::lock_guard lock(mutex_);
                canvases_[static_cast<std::size_t>(i)] = &canvas;
                --running_;
            }
            done_.notify_all();
            serve(i);
            brush::releaseStrokeEngine();
        });
    {
        std::unique_lock lock(mutex_);
        done_.wait(lock, [&] { return running_ == 0; });
    }
    if (std::find(opened.begin(), opened.end(), 0) != opened.end()) {
        *error = "not enough memory for the document";
        return false;
    }
    return true;
}

void Replicas::serve(int index)
{
    unsigned long seen = 0;
    for (;;) {
        const std::function<void(int, Canvas&)>* job = nullptr;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return stopping_ || generation_ != seen; });
            if (stopping_)
                return;
            seen = generation_;
            job = job_;
        }
        (*job)(index, *canvases_[static_cast<std::size_t>(index)]);
        {
            std::lock_guard lock(mutex_);
            --running_;
        }
        done_.notify_all();
    }
}

void Replicas::each(const std::function<void(int, Canvas&)>& job)
{
    {
        std::lock_guard lock(mutex_);
        job_ = &job;
        running_ = count() - 1;
        ++generation_;
    }
    wake_.notify_all();
    job(0, *canvases_[0]);
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return running_ == 0; });
}

} // namespace paint
