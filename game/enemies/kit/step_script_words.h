// The step-script words and the common steps live with the runner in the
// render library, where the presentation screens reach them too.
#pragma once
#include <algorithm>
#include <tuple>
#include "game/render/step_script_words.h"

// The scripts of a kind that starts one of them by number (a parameter's
// bits): script n of the list, the last for any n beyond it. Each keeps its
// words as StepScriptWords does.
//
//     StepScriptSet<kScript0, kScript1, kScript2> g_scripts;  // g_scripts.start(e.parameter & 15)
template <auto&... Steps>
class StepScriptSet {
public:
    static_assert(sizeof...(Steps) > 0);
    Fn32<StepFunction>* start(u32 n) {
        return std::apply(
            [n](auto&... words) {
                Fn32<StepFunction>* const starts[] = {words.start()...};
                return starts[std::min<u32>(n, sizeof...(Steps) - 1)];
            },
            words_);
    }

private:
    std::tuple<StepScriptWords<Steps>...> words_;
};
