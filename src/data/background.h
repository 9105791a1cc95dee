#pragma once
// Slow work (a network call, a large file) run off the window's thread: the caller waits in a local
// event loop, so its window keeps painting and shows the hourglass, and gets the result back on its
// own thread. The work must not touch widgets or the main database connection.

#include "data/ui.h"

#include <QEventLoop>
#include <QTimer>
#include <future>
#include <type_traits>

namespace zk {

template <class Work> auto runInBackground(Work work) -> std::invoke_result_t<Work> {
    ui::BusyCursor busy;
    auto future = std::async(std::launch::async, std::move(work));
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (future.wait_for(std::chrono::seconds(0)) == std::future_status::ready) loop.quit();
    });
    poll.start(15);
    if (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    return future.get(); // rethrows what the work threw
}

} // namespace zk
