/*
 * Plays one bank's two programs on a fixed timeline, where each wait yields the task for whole
 * frames so that every volume ramp moves one step a frame.
 */
#include "game/scene/launch_flight.h"

#include "game/runtime/sound_effects.h"
#include "game/runtime/task.h"

void launch_sound_task(void*, u32) {
    constexpr i32 bank = kLaunchSoundBank;
    task_wait(70);
    se_play_volume(bank, 0, 0);
    for (i32 k = 1; k <= 40; ++k) {
        task_wait(1);
        se_set_volume(bank, 0, k * 4096 / 40);
    }
    se_play(bank, 1);
    for (i32 j = 0; j <= 28; ++j) {
        task_wait(1);
        // Falls from 4061 to 3106, just above the final fade's first level of 3028.
        se_set_volume(bank, 0, (29696 - 1024 * j) / 30 + 3072);
    }
    task_wait(90);
    for (i32 j = 0; j <= 68; ++j) {
        task_wait(1);
        se_set_volume(bank, 0, (211968 - 3072 * j) / 70);
    }
    se_stop(bank, 0);
}
