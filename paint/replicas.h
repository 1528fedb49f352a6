#pragma once
// Copies of the canvas, one on each of several threads, all kept in the same
// state: each thread has the engine to itself (its own document, stroke engine and
// registers), so candidate strokes can be played on all copies at once. Strokes
// are kept on the first copy only; before its next task each other copy takes the
// pixels they changed and the registers they left, which is what playing them
// would have given it. What a copy measures does not depend on how many there are.

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "paint/canvas.h"

namespace paint {

// The cores this process may run on (at least 1).
int availableCores();

class Replicas {
public:
    Replicas() = default;
    Replicas(const Replicas&) = delete;
    Replicas& operator=(const Replicas&) = delete;
    ~Replicas();

    // Opens `count` canvases of the resolution, measured against `target`, each on
    // its own thread (the first on the caller's), with the engine as a fresh run
    // starts it. False with *error set when one cannot be opened.
    [[nodiscard]] bool open(int count, int resolution, const image::RgbPicture* target, std::string* error);

    int count() const { return static_cast<int>(canvases_.size()); }
    // The first copy, on the caller's thread; read it only while no job runs.
    Canvas& first() { return *canvases_.front(); }

    // Says that the first copy committed `rect`.
    void changed(const image::Rect& rect) { changes_.push_back(rect); }

    // Runs task(i, canvas) for every i in [0, count), each on the copy whose
    // thread comes free first, and returns when all are done. A task may read the
    // first copy's committed pixels and play and take back on its own canvas.
    using Task = std::function<void(int, Canvas&)>;
    void run(int count, const Task& task);

private:
    void serve(int index);
    void work(int index);
    void catchUp(int index);

    std::vector<Canvas*> canvases_;
    std::vector<std::size_t> caughtUp_; // changes each copy has taken
    std::vector<image::Rect> changes_;
    Canvas::Registers registers_;
    std::unique_ptr<Canvas> own_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const Task* task_ = nullptr;
    int tasks_ = 0;
    int nextTask_ = 0;
    int doneTasks_ = 0;
    int starting_ = 0;
    bool stopping_ = false;
};

} // namespace paint
