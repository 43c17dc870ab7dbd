#include "thread_runner.h"

#include <QMetaObject>
#include <QPointer>
#include <QThread>

namespace orderflip {

ThreadRunner::ThreadRunner(QObject& owner, Report show) : owner_(owner), show_(std::move(show)) {}

ThreadRunner::~ThreadRunner() {
    if (thread_) thread_->wait();
}

bool ThreadRunner::running() const {
    return thread_ && !thread_->isFinished();
}

void ThreadRunner::run(Work work, std::function<void()> done) {
    if (thread_) thread_->wait();
    QObject* owner = &owner_;
    Report show = show_;
    // Posted to the window's thread, where they arrive in order and before the
    // thread's end.
    Report report = [owner, show](int position) {
        QMetaObject::invokeMethod(owner, [show, position] { show(position); }, Qt::QueuedConnection);
    };
    thread_.reset(QThread::create([work = std::move(work), report = std::move(report)] { work(report); }));
    QThread* thread = thread_.get();
    QObject::connect(
        thread, &QThread::finished, owner,
        [this, thread, done = std::move(done)] {
            thread->wait();
            // `done` may start the next step, which replaces the thread.
            if (thread_.get() == thread) thread_.release()->deleteLater();
            done();
        },
        Qt::QueuedConnection);
    thread->start();
}

}  // namespace orderflip
