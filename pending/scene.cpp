/*
 * A weak launch flight that notes its call and does nothing else.
 */
#include "pending/pending.h"

#include "game/scene/launch_flight.h"

VT_PENDING void launch_cutscene_flight(LaunchContext*) { pending_note("launch_cutscene_flight"); }
