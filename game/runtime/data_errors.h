// Whether the player has been told of damaged data: for code that fails
// because of data and must not tell twice (the data-error frames are
// data_files.h's).
#pragma once

// Whether any data-error frame (of a load, a file's damage or a sound file)
// has been shown since the last resource_set_load began: the data that set
// brought has told the player of its damage. Forgetting what was reported
// (data_file_errors_forget) counts as nothing shown.
bool data_errors_shown_since_set_load();
