// Process entry of the game.
#include "host/arena.h"
#include "host/debug.h"

int main() {
    host::arena_init();
    host::debug_string("vanterrow: nothing to run yet\n");
    return 0;
}
