// Stack switching for the cooperative tasks.
//
// One small interface over a hand-written x86-64 switch: a context is just a
// saved stack pointer. Switching pushes the callee-saved registers and the
// SSE/x87 control words on the current stack, stores the stack pointer and
// resumes the other context from its own stack. Nothing is unwound: a context
// that is never resumed again is simply abandoned, so nothing that lives on a
// task stack may own a resource.
//
// Under AddressSanitizer every switch is announced with the fiber hooks, so
// the sanitizer follows the stack changes without false reports.
#pragma once
#include "host/types.h"

namespace host {

// Native saved stack pointer of a context (the main stack lies above 4 GiB).
using ContextSp = u64;

// Prepares a fresh context on the stack whose (exclusive) top is `stack_top`:
// resuming it calls start() on that stack. start must never return.
ContextSp context_prepare(void* stack_top, void (*start)());

// Stack bounds of the context being entered, for the sanitizer.
struct StackBounds {
    const void* bottom = nullptr;
    std::size_t size = 0;
};

// Saves the current context into *save and resumes `to`, whose stack is
// `to_stack`. Returns, with the bounds of the stack that switched back, when
// something resumes *save.
StackBounds context_switch(ContextSp* save, ContextSp to, StackBounds to_stack);

// Leaves the current context for good (it is never resumed) and resumes `to`.
[[noreturn]] void context_exit(ContextSp to, StackBounds to_stack);

// The first thing start() does on its fresh stack; returns the bounds of the
// stack it was entered from.
StackBounds context_started();

}  // namespace host
