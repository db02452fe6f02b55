// The sample data folder. The game's own data files cannot be shipped with
// the program, so a program that finds none of its data folders beside it
// writes a project-made sample set there (every file of the resource table,
// written by the fixture writers: playable content for every stage, the
// ships, the stage-12 boss, generated sounds and music; see
// tools/resource_writer.h) and a texture-coordinate calibration result that
// matches the software device, so the first start does not measure for
// thousands of frames. A folder that holds any data folder is left exactly
// as it is.
//
// The set appears whole or not at all: it is written into a staging folder
// beside the data folders, made durable, marked complete, and only then are
// its folders moved into place. A start that was cut short leaves the
// staging folder behind; the next start finishes the move of a complete set,
// or throws an incomplete one away and writes the set again.
#pragma once
#include <string>

// The staging folder's name, and the mark of a complete set inside it.
inline constexpr const char* kSampleStagingFolder = ".sample-data";
inline constexpr const char* kSampleCompleteMark = "COMPLETE";

// True when none of the data folders (the resource files' folders, the
// sound banks' and the music's) exists in `root`, or an earlier start left
// a complete set whose move into place it did not finish.
bool sample_data_needed(const std::string& root);
// Writes the sample set into `root` (and "UVSAVE.BIN" when there is none),
// replacing files of the same names, or finishes the move of one that an
// earlier start left complete in its staging folder. False when the set
// could not be written, with the file and the system's reason in *why when
// given; nothing of it is then in place.
bool sample_data_write(const std::string& root, std::string* why = nullptr);
// Writes the sample set into `root` when it needs one; a set that cannot be
// written is told to the player, on standard error and on screen ("SAMPLE
// DATA NOT WRITTEN:" and why). False then.
bool sample_data_ensure(const std::string& root);
