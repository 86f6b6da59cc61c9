// The modal waiting loop.
#include "common/ui/modal_wait.h"

#include <QCoreApplication>
#include <QThread>

namespace zentova {

void ModalWait(const std::function<bool()>& finished)
{
    // FIXME: drain the hand-over queue of worker threads here too once it exists.
    while (!finished()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (!finished())
            QThread::msleep(1);
    }
}

} // namespace zentova
