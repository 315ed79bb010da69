#pragma once

namespace quillon {

// Makes every thread allocate from one heap. A listing is built on a worker thread and
// freed on the window's thread, and the next one is built on a worker again: with a heap
// per thread, what one thread frees stays resident beside what the other takes anew, and
// the peak after many large commands grows by tens of megabytes. Call once, first thing.
void UseOneHeapForAllThreads();

}  // namespace quillon
