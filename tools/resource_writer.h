// Fixture writers for the game's data files: texture packs and
// texture-bearing resource files (tagged blocks of 32-bit little-endian
// words with console images), sound-bank sample folders and music WAVs, and
// a complete data folder with every file of the resource table present and
// valid, so the real program can start on it.
#pragma once
#include <string>
#include <vector>
#include "host/types.h"
#include "tools/tim_writer.h"

namespace tools {

// A tag: four ASCII digits read as one little-endian word ("1000").
u32 tag_word(const char (&digits)[5]);

// The words of a texture pack or texture-bearing file, in the order added.
class PackBuilder {
public:
    // "1000", the skipped word, one run {n, n words} per image, then 0.
    PackBuilder& image_list(const std::vector<TimImage>& images, u32 skipped = 0);
    // "2000", n, the words.
    PackBuilder& kept_block(const std::vector<u32>& words);
    // Loose words (kept one by one in a texture-bearing file).
    PackBuilder& words(const std::vector<u32>& words);
    // "0000".
    PackBuilder& end();

    const std::vector<u32>& words() const { return words_; }
    std::vector<u8> bytes() const;
    // Writes the bytes, creating the file's folders; false on failure.
    bool write(const std::string& path) const;

private:
    std::vector<u32> words_;
};

// Little-endian bytes of words.
std::vector<u8> word_bytes(const std::vector<u32>& words);
// Writes bytes to root/relative, creating folders; a Windows-style relative
// path (backslashes) is written with slashes. False on failure.
bool write_data_file(const std::string& root, const std::string& relative, const std::vector<u8>& bytes);

// The sample files of one sound bank: base\name_NNNN.wav for sample indexes
// 0 .. count - 1, silent 16-bit mono PCM at 16,000 Hz, below root.
bool write_sound_bank_samples(const std::string& root, const std::string& base_name, u32 count);
// A silent music track (16-bit mono PCM) of `frames` samples.
bool write_music_track(const std::string& root, const std::string& name, u32 rate, u32 frames);

// The data folder: every file of the resource table (texture-bearing files
// and texture packs as one small image list and the end tag; program,
// header and other files as plain words; bank headers {0, n, n words}),
// the sample files of all 24 banks and the 53 music tracks. The common
// texture pack com/t_asc.bin carries the project's font image
// (tools/font_image.h) with its colour tables, so data-error messages and
// game text show in frame dumps.
bool write_data_folder(const std::string& root);

}  // namespace tools
