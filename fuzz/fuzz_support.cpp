/*
 * Prepares the process before fuzzing: environment first, then the game's tables.
 */
#include "fuzz/fuzz_support.h"

#include "game/flow/tables.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    setenv("VANTERROW_HEADLESS", "1", 1);
    setenv("VANTERROW_QUIET", "1", 1);
    game_tables_install();
    return 0;
}
