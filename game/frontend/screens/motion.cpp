/*
 * Moves one value along a line in fixed point: motion_init turns a start, a distance and a frame
 * count into a speed and its change per frame, and motion_step adds them up each frame until the
 * count runs out.
 */
#include "game/frontend/screens/motion.h"

void motion_init(Motion* m, i32 start, i32 distance, i32 frames, i32 mode) {
    const i32 n = frames > 0 ? frames : 1;
    const i64 d = distance;
    m->position = start * 256;
    m->target = (start + distance) * 256;
    m->frames = frames > 0 ? frames : 0;
    switch (mode) {
        case kEaseOut:
            m->speed = i32(d * 512 / n + d * 256 / (i64(n) * n));
            m->accel = i32(-(d * 512 / (i64(n) * n)));
            break;
        case kEaseIn:
            m->speed = 0;
            m->accel = i32(d * 512 / (i64(n) * n));
            break;
        default:
            // 10 pixels in 3 frames give 853 a frame, 2559 in all; motion_step's last frame sets
            // 2560.
            m->speed = i32(d * 256 / n);
            m->accel = 0;
            break;
    }
    if (m->frames == 0) m->position = m->target;
}

i32 motion_step(Motion* m) {
    if (m->frames <= 0) {
        m->position = m->target;
        return 0;
    }
    m->position += m->speed;
    m->speed += m->accel;
    if (--m->frames > 0) return 1;
    m->position = m->target;
    return 0;
}
