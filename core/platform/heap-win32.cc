#include "platform/heap.h"

namespace quillon {

// The process heap is already shared by every thread.
void UseOneHeapForAllThreads() {}

}  // namespace quillon
