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
constexpr u32 tag_word(const char (&digits)[5]) {
    return u32(u8(digits[0])) | u32(u8(digits[1])) << 8 | u32(u8(digits[2])) << 16 | u32(u8(digits[3])) << 24;
}

// The data folder's layout: the resource file table (names by file id,
// relative to the folder, "/" between folder and file), the sound banks and
// the music tracks (names relative to the folder, backslashes between the
// parts), and the tags of texture packs and texture-bearing files.
namespace data_layout {

inline constexpr u32 kResourceFileCount = 271;
extern const char* const kResourceFiles[kResourceFileCount];

inline constexpr u32 kSoundBankCount = 24;
struct SoundBankRow {
    u16 header_file;          // resource file id of the bank's header file
    u8 program_count;
    u8 sample_count;          // the largest sample number among the programs
    const char* sample_base;  // sample number k is the file sample_base_NNNN.wav, NNNN = k - 1
};
extern const SoundBankRow kSoundBanks[kSoundBankCount];

inline constexpr u32 kMusicTrackCount = 53;
extern const char* const kMusicFiles[kMusicTrackCount];

inline constexpr u32 kTagImageList = tag_word("1000");
inline constexpr u32 kTagKeptBlock = tag_word("2000");
inline constexpr u32 kTagEnd = tag_word("0000");

// The texture pack of the fonts.
inline constexpr u32 kFontPackFile = 28;
// The picture packs of the option mode and the memory-card screens
// (tools/menu_pictures.h).
inline constexpr u32 kOptionPackFile = 35;       // opt/opt.bin
inline constexpr u32 kAutoSavePackFile = 224;    // rslt/autosave.bin
inline constexpr u32 kStartupSecondFile = 234;   // tim/t_mark.bin
inline constexpr u32 kStartupFirstFile = 270;    // tim/t_sig.bin
// The packs of the results and the ranking sets (tools/result_packs.h).
inline constexpr u32 kResultsPackFile = 225;     // rslt/result.bin
inline constexpr u32 kRankingPackFile = 223;     // rank/rank.bin
// The mode menu's and the selection screen's pictures (tools/select_pictures.h).
inline constexpr u32 kTitleFile = 238;           // title/title.bin
inline constexpr u32 kSelectFile = 60;           // ps/select.bin

}  // namespace data_layout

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
// Words of little-endian bytes, the last one padded with zeros.
std::vector<u32> bytes_to_words(const std::vector<u8>& bytes);
// Writes bytes to root/relative, creating folders; a Windows-style relative
// path (backslashes) is written with slashes. False on failure, with the
// file and the system's reason in *why when given.
bool write_data_file(const std::string& root, const std::string& relative, const std::vector<u8>& bytes,
                     std::string* why = nullptr);

// The sample files of one sound bank: base\name_NNNN.wav for sample indexes
// 0 .. count - 1, silent 16-bit mono PCM at 16,000 Hz, below root.
bool write_sound_bank_samples(const std::string& root, const std::string& base_name, u32 count);
// The sample files of sound bank n as the data folder has them: every
// sample, the generated sounds of tools/sample_sounds.h.
bool write_bank_sounds(const std::string& root, u32 bank, std::string* why = nullptr);
// Music track n (0-based), a generated tune.
bool write_music_track(const std::string& root, u32 track, std::string* why = nullptr);

// The data folder: every file of the resource table (texture-bearing files
// and texture packs as one small image list and the end tag; program,
// header and other files as plain words; bank headers {0, n, n words}),
// the sample files of all 24 banks and the 53 music tracks. The common
// texture pack com/t_asc.bin carries the project's font image
// (tools/font_image.h) with its colour tables, so data-error messages and
// game text show in frame dumps; the option mode's and the card screens'
// packs carry the project's own pictures (tools/menu_pictures.h), as do the
// results and ranking packs (tools/result_packs.h); the title pictures, the
// ranking background and the loading screens' plates are
// tools/title_pictures.h's. Every stage's program file holds playable stage
// content with its model banks (tools/sample_stage.h) and waves of the enemy
// kinds built so far (tools/sample_waves.h); com/delpl.bin holds the
// player's ships and com/boss2.bin the stage-12 boss (tools/sample_models.h);
// the sounds are generated tones (tools/sample_sounds.h). Files are written
// plainly, one after the other: a caller that needs the set whole writes it
// aside first.
bool write_data_folder(const std::string& root, std::string* why = nullptr);
// The resource files of the ids as the data folder has them (a bank's header
// file with its sample files).
bool write_resource_files(const std::string& root, const std::vector<u32>& ids);
// The file id of sound bank n's header.
u32 sound_bank_header_file(u32 bank);

}  // namespace tools
