// The sample data folder. The game's own data files cannot be shipped with
// the program, so a program that finds none of its data folders beside it
// writes a project-made sample set there (every file of the resource table,
// silent sound banks and music, written by the fixture writers) and a
// texture-coordinate calibration result that matches the software device,
// so the first start does not measure for thousands of frames. A folder
// that holds any data folder is left exactly as it is.
#pragma once
#include <string>

// True when none of the data folders (the resource files' folders, the
// sound banks' and the music's) exists in `root`.
bool sample_data_needed(const std::string& root);
// Writes the sample set into `root`, and "UVSAVE.BIN" when there is none;
// false when a file could not be written.
bool sample_data_write(const std::string& root);
