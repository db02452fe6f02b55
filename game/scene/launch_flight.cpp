#include "game/scene/launch_flight.h"

i32 ease_toward(i32* value, i32* velocity, i32 target, i32 divisor, i32 minimum_step, i32 smoothing) {
    // Formed in 64 bits; the value and the velocity are kept as 32-bit words.
    const i64 v = *value;
    i64 speed = *velocity;
    const bool up = target >= v;
    const i64 desired = (target - v) / divisor + (up ? minimum_step : -i64(minimum_step));
    speed += (desired - speed) / smoothing;
    if (up ? (speed > desired && speed >= 0) : (speed < desired && speed <= 0)) speed = desired;
    const i64 moved = v + speed;
    *velocity = i32(speed);
    if (up ? moved > target : moved < target) {
        *value = target;
        *velocity = 0;
        return 1;
    }
    *value = i32(moved);
    return 0;
}
