#pragma once
// The process's own memory, as the system counts it. Any thread.
#include <QImage>
#include <QtGlobal>

// Hands the heap's freed pages back to the system. The allocator keeps what a run of
// large images freed for reuse, so without this an idle app holds its busiest moment's
// memory. Costs a few milliseconds: call it once a run has ended, not per file.
void releaseFreedMemory();

// Makes the heap hand what is freed back to the system as it goes, in the heaps of worker
// threads too. Left to itself, the allocator raises its thresholds after each large image
// it frees and then keeps up to 64 MB at the top of each thread's heap, which
// releaseFreedMemory cannot reach once that thread has ended: an idle app would hold what
// its recognition and framing threads last used. Large blocks then come straight from the
// system and go back when freed. Call once at start-up, before any worker thread starts.
void returnFreedMemoryPromptly();

// Resident memory in bytes: now, and the highest it has been since the process began.
// Zero where the system does not tell.
struct ResidentMemory {
    qint64 current = 0;
    qint64 peak = 0;
};
ResidentMemory residentMemory();

// An image whose pixels, zero-filled, lie in a mapping of their own: handed back to the
// system the moment the last copy of the image goes, instead of staying in the heap for
// reuse, and in huge pages where the system offers them, which spares the page faults of
// touching a fresh canvas. For the large, short-lived images of a render. A null image
// when the memory cannot be had.
QImage imageInOwnMemory(int width, int height, QImage::Format format);
