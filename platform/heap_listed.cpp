/*
 * Pairs each block with a separate list node, so freeing one block walks the list from the newest,
 * while freeing all just empties it from the head.
 */
#include "platform/heap_listed.h"

#include "host/arena.h"

HeapListNode* g_heap_list = nullptr;

namespace {
constexpr u32 kBlockTableSize = 32;
void* g_block_table[kBlockTableSize];
u32 g_block_table_count = 0;
}  // namespace

void* heap_alloc_listed(u32 size) {
    auto* node = static_cast<HeapListNode*>(host::arena_alloc(sizeof(HeapListNode)));
    void* block = host::arena_alloc(size);
    // The list is touched only once both allocations exist, so a failure leaves it unchanged.
    if (!node || !block) {
        host::arena_free(node);
        host::arena_free(block);
        return nullptr;
    }
    node->block = block;
    node->next = g_heap_list;
    g_heap_list = node;
    return block;  // arena blocks come zero-filled
}

void heap_free_listed(void* block) {
    HeapListNode* prev = nullptr;
    for (HeapListNode* n = g_heap_list; n; prev = n, n = n->next) {
        if (n->block != block) continue;
        (prev ? prev->next : g_heap_list) = n->next;
        host::arena_free(n->block);
        host::arena_free(n);
        return;
    }
}

void heap_free_all_listed() {
    while (HeapListNode* n = g_heap_list) {
        // The head advances before its node is freed, since next is read from that node.
        g_heap_list = n->next;
        host::arena_free(n->block);
        host::arena_free(n);
    }
}

void heap_free_block_table() {
    for (u32 i = 0; i < g_block_table_count; ++i) {
        host::arena_free(g_block_table[i]);
        g_block_table[i] = nullptr;
    }
    g_block_table_count = 0;
}
