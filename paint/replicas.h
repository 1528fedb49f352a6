#pragma once
// Copies of the canvas, one on each of several threads, all kept in the same
// state: each thread has the engine to itself (its own document, stroke engine and
// registers), so candidate strokes can be played on all copies at once, and every
// stroke that is kept is played on each copy in the same order. What a copy
// measures does not depend on how many copies there are.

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
    [[nodiscard]] bool open(int count, int resolution, const Picture* target, std::string* error);

    int count() const { return static_cast<int>(canvases_.size()); }
    // The first copy, on the caller's thread; read it only while no job runs.
    Canvas& first() { return *canvases_.front(); }

    // Runs job(index, canvas) once on every copy, each on its own thread, and
    // returns when all are done.
    void each(const std::function<void(int, Canvas&)>& job);

private:
    void serve(int index);

    std::vector<Canvas*> canvases_;
    std::unique_ptr<Canvas> own_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    const std::function<void(int, Canvas&)>* job_ = nullptr;
    unsigned long generation_ = 0;
    int running_ = 0;
    bool stopping_ = false;
};

} // namespace paint
