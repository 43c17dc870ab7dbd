#include "thread_runner.h"

namespace orderflip::win32 {

ThreadRunner::~ThreadRunner() {
    if (thread_.joinable()) thread_.join();
}

void ThreadRunner::run(Work work, std::function<void()> done) {
    if (thread_.joinable()) thread_.join();
    done_ = std::move(done);
    const HWND window = window_;
    // Messages posted by one thread arrive in order, so every report comes before
    // the end.
    thread_ = std::thread([window, work = std::move(work)] {
        const Report report = [window](int position) {
            ::PostMessageW(window, progressMessage, static_cast<WPARAM>(position), 0);
        };
        work(report);
        ::PostMessageW(window, doneMessage, 0, 0);
    });
}

bool ThreadRunner::handle(UINT message, WPARAM wParam) {
    if (message == progressMessage) {
        show_(static_cast<int>(wParam));
        return true;
    }
    if (message != doneMessage) return false;
    if (thread_.joinable()) thread_.join();
    // `done` may start the next step, which sets a new one.
    auto done = std::move(done_);
    done_ = nullptr;
    if (done) done();
    return true;
}

}  // namespace orderflip::win32
