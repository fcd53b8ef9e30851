#pragma once
// The main queue: the Qt event loop of the main thread. Work done elsewhere hands its
// result back through here.
#include <QObject>
#include <QPointer>

#include <functional>

// Queues `task` to run on the main thread in a later turn of the event loop; it does not
// run at all when `owner` is gone by then, nor when the application has ended. Callable
// from any thread; make the guard on the main thread, where `owner` lives and is deleted.
void postToMainQueue(const QPointer<QObject>& owner, std::function<void()> task);
