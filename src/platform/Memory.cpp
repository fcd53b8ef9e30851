#include "platform/Memory.h"

#include <QByteArray>
#include <QFile>

#include <malloc.h>

void releaseFreedMemory() {
    malloc_trim(0);
}

ResidentMemory residentMemory() {
    ResidentMemory memory;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text)) return memory;
    // Lines such as "VmRSS:\t  123456 kB".
    const auto kilobytes = [](const QByteArray& line) {
        return line.mid(line.indexOf(':') + 1).trimmed().split(' ').value(0).toLongLong() * 1024;
    };
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) memory.current = kilobytes(line);
        else if (line.startsWith("VmHWM:")) memory.peak = kilobytes(line);
    }
    return memory;
}
