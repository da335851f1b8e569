/* A host allocator table for the C11 test programs that counts live bytes and blocks, so a
 * program can check that every object it made gave its memory back. */
#ifndef ZARIRIROVI_TESTS_COUNTING_ALLOCATOR_H
#define ZARIRIROVI_TESTS_COUNTING_ALLOCATOR_H

#include <stdlib.h>

#include "zaririrovi.h"

typedef struct Counting {
    long long liveBytes;
    long long liveBlocks;
    long long calls;
} Counting;

static void* countedAlloc(void* context, uint64_t length, uint8_t alignment, uint64_t ra) {
    Counting* counting = context;
    void* memory = NULL;
    size_t align = (size_t)1 << alignment;
    (void)ra;
    if (align < sizeof(void*)) align = sizeof(void*);
    if (posix_memalign(&memory, align, length ? length : 1) != 0) return NULL;
    counting->liveBytes += (long long)length;
    counting->liveBlocks += 1;
    counting->calls += 1;
    return memory;
}

static void countedFree(void* context, void* memory, uint64_t length, uint8_t alignment,
                        uint64_t ra) {
    Counting* counting = context;
    (void)alignment;
    (void)ra;
    counting->liveBytes -= (long long)length;
    counting->liveBlocks -= 1;
    free(memory);
}

static const TesseltAllocatorVtable countingTable = {countedAlloc, NULL, NULL, countedFree};

#endif
