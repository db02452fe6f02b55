#include "host/context.h"

#include <cstdlib>
#include <cstring>
#include "host/sanitizers.h"

#if defined(VT_ASAN)
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#define VT_FIBER_ASAN 1
#endif

#if !defined(__x86_64__)
#error "the task switch is written for x86-64"
#endif

// vt_context_switch(u64* save, u64 to): push rbp, rbx, r12-r15 and the
// control words, store rsp into *save, load rsp = to, restore the same from
// there and return into the other context.
asm(R"(
    .text
    .globl vt_context_switch
    .type vt_context_switch, @function
vt_context_switch:
    pushq %rbp
    pushq %rbx
    pushq %r12
    pushq %r13
    pushq %r14
    pushq %r15
    subq $8, %rsp
    stmxcsr (%rsp)
    fnstcw 4(%rsp)
    movq %rsp, (%rdi)
    movq %rsi, %rsp
    ldmxcsr (%rsp)
    fldcw 4(%rsp)
    addq $8, %rsp
    popq %r15
    popq %r14
    popq %r13
    popq %r12
    popq %rbx
    popq %rbp
    ret
    .size vt_context_switch, .-vt_context_switch

    .globl vt_context_trampoline
    .type vt_context_trampoline, @function
vt_context_trampoline:
    xorl %ebp, %ebp
    callq *%rbx
    ud2
    .size vt_context_trampoline, .-vt_context_trampoline
)");

extern "C" void vt_context_switch(host::ContextSp* save, host::ContextSp to);
extern "C" void vt_context_trampoline();

namespace host {

ContextSp context_prepare(void* stack_top, void (*start)()) {
    u64 top = reinterpret_cast<u64>(stack_top) & ~u64(15);
    // After the switch pops the frame below, `ret` lands in the trampoline
    // with rsp = top - 16 (16-byte aligned), which calls start (kept in rbx).
    u64 sp = top - 80;
    u8* p = reinterpret_cast<u8*>(sp);
    std::memset(p, 0, 80);
    u32 mxcsr;
    u16 fcw;
    asm volatile("stmxcsr %0" : "=m"(mxcsr));
    asm volatile("fnstcw %0" : "=m"(fcw));
    std::memcpy(p + 0, &mxcsr, 4);
    std::memcpy(p + 4, &fcw, 2);
    // p+8 r15, p+16 r14, p+24 r13, p+32 r12, p+40 rbx, p+48 rbp, p+56 return
    u64 fn = reinterpret_cast<u64>(start);
    u64 tramp = reinterpret_cast<u64>(&vt_context_trampoline);
    std::memcpy(p + 40, &fn, 8);
    std::memcpy(p + 56, &tramp, 8);
    return sp;
}

#ifdef VT_FIBER_ASAN
StackBounds context_switch(ContextSp* save, ContextSp to, StackBounds to_stack) {
    void* fake = nullptr;
    __sanitizer_start_switch_fiber(&fake, to_stack.bottom, to_stack.size);
    vt_context_switch(save, to);
    StackBounds from;
    __sanitizer_finish_switch_fiber(fake, &from.bottom, &from.size);
    return from;
}

void context_exit(ContextSp to, StackBounds to_stack) {
    __sanitizer_start_switch_fiber(nullptr, to_stack.bottom, to_stack.size);
    ContextSp dead;
    vt_context_switch(&dead, to);
    std::abort();
}

StackBounds context_started() {
    StackBounds from;
    __sanitizer_finish_switch_fiber(nullptr, &from.bottom, &from.size);
    return from;
}
#else
StackBounds context_switch(ContextSp* save, ContextSp to, StackBounds) {
    vt_context_switch(save, to);
    return {};
}

void context_exit(ContextSp to, StackBounds) {
    ContextSp dead;
    vt_context_switch(&dead, to);
    std::abort();
}

StackBounds context_started() { return {}; }
#endif

}  // namespace host
