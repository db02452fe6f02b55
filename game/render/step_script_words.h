// Step scripts written as tables of steps.
//
// A step script is a null-terminated list of 32-bit words: a step's address
// followed by its operand words (game/render/ot_links.h runs it). Scripts
// are written here as constexpr lists of script_step(step, operands...) and
// turned into their words once, in static storage (below 2 GiB, as the
// cursor's 32-bit pointer needs):
//
//     constexpr ScriptStep kPodSteps[] = {script_step(hop_step_setup), script_step(script_step_wait, 60)};
//     StepScriptWords<kPodSteps> g_pod_script;   // g_pod_script.start() for step_script_init
//
// A step reads its operands on its first frame with step_operand, in the
// order they are written, which moves the cursor past them.
#pragma once
#include <array>
#include <cstddef>
#include "game/render/ot_links.h"
#include "host/types.h"

inline constexpr std::size_t kScriptStepOperands = 9;

struct ScriptStep {
    StepFunction* step;
    std::array<i32, kScriptStepOperands> operands;
    u8 count;
};

template <class... Operands>
constexpr ScriptStep script_step(StepFunction* step, Operands... operands) {
    static_assert(sizeof...(Operands) <= kScriptStepOperands);
    return {step, {i32(operands)...}, u8(sizeof...(Operands))};
}

// The words of a list of steps, the end marker included.
template <std::size_t N>
constexpr std::size_t script_word_count(const ScriptStep (&steps)[N]) {
    std::size_t words = 1;
    for (const ScriptStep& s : steps) words += 1u + s.count;
    return words;
}

template <auto& Steps>
class StepScriptWords {
public:
    static constexpr std::size_t kWords = script_word_count(Steps);
    StepScriptWords() {
        std::size_t w = 0;
        for (const ScriptStep& s : Steps) {
            words_[w++] = s.step;
            for (u32 i = 0; i < s.count; ++i) words_[w++] = Fn32<StepFunction>::from_word(u32(s.operands[i]));
        }
        words_[w] = nullptr;
    }
    Fn32<StepFunction>* start() { return words_; }

private:
    Fn32<StepFunction> words_[kWords];
};

// A script that has ended: the cursor's script points at an end marker.
Fn32<StepFunction>* step_script_empty();

// The next operand word of the current step.
i32 step_operand(StepScriptCursor* cursor);

// True once, on the step's first frame (it sets the cursor's flag bit 0,
// which the runner clears whenever a step starts).
bool step_first_frame(StepScriptCursor* cursor);

// Replaces the current step by another, which starts afresh.
void step_replace(StepScriptCursor* cursor, StepFunction* next);
// Ends the current step: the script goes on with its next word.
void step_end(StepScriptCursor* cursor);

// The common wait of the step-script kinds. Operand: n; it counts n down
// once a frame and ends when it goes negative (n + 1 frames). Its count is
// the first word after the cursor (the kinds keep their step locals there).
i32 script_step_wait(StepScriptCursor* cursor, void* owner);
