#include "platform/sdl/heap_policy.h"

#if __has_include(<malloc.h>)
#include <malloc.h>
#endif

namespace gr {

void keepHeapCompact() {
#if defined(__GLIBC__)
    // Setting either value fixes both, which turns the moving threshold off.
    mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
    mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
#endif
}

void returnFreeHeap() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace gr
