/*
 * Moves a step-script cursor through its words: operands are consumed while a step is on its first
 * frame, flag bit 0 records that this frame has passed, and replacing the step clears the bit
 * again.
 */
#include "game/render/step_script_words.h"

namespace {

struct WaitLocals {
    StepScriptCursor cursor;
    i32 count;
};

Fn32<StepFunction> g_empty_script[1] = {};

}  // namespace

Fn32<StepFunction>* step_script_empty() { return g_empty_script; }

i32 step_operand(StepScriptCursor* cursor) {
    const i32 v = i32(cursor->script->addr);
    cursor->script = cursor->script.get() + 1;
    return v;
}

bool step_first_frame(StepScriptCursor* cursor) {
    if (cursor->flags & 1) return false;
    cursor->flags |= 1;
    return true;
}

void step_replace(StepScriptCursor* cursor, StepFunction* next) {
    cursor->step = next;
    cursor->flags &= u8(~1u);
}

void step_end(StepScriptCursor* cursor) { step_replace(cursor, nullptr); }

i32 script_step_wait(StepScriptCursor* cursor, void*) {
    auto* w = reinterpret_cast<WaitLocals*>(cursor);
    if (step_first_frame(cursor)) w->count = step_operand(cursor);
    // An operand of 2 gives 1, 0, -1, so the step ends on its third call.
    if (--w->count < 0) step_end(cursor);
    return 0;
}
