#include "core/BackgroundWork.h"

#include <QThread>

#include <algorithm>

QThreadPool& BackgroundPools::userInitiated() {
    if (!userInitiated_) {
        userInitiated_ = std::make_unique<QThreadPool>();
        userInitiated_->setMaxThreadCount(std::max(2, QThread::idealThreadCount()));
    }
    return *userInitiated_;
}
