// Placeholders for functions of subsystems that are not built yet.
//
// Each function is declared in the header where it will live; the files of
// this folder only define it with VT_PENDING (a weak definition, so a test
// can supply a recording fake of the same name): it logs its name once to
// the debug sink with pending_note and returns the neutral value. The change
// that builds a function deletes its placeholder (a test fails while both
// exist).
#pragma once

#define VT_PENDING __attribute__((weak))

// Logs "pending: <name>" to the debug sink the first time a name is seen.
void pending_note(const char* name);
