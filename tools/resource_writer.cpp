/*
 * Decides what every file of the game's data folder contains and writes it to disk.
 * data_file_bytes turns a resource id into bytes, mostly by handing images from the picture
 * modules to a PackBuilder, which appends tagged blocks to one word list. The writers at the end
 * pair those bytes with the names of the layout tables, add the sound samples and music, and pass
 * them to write_data_file. They stop at the first failure and leave the files already written in
 * place.
 */
#include "tools/resource_writer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>

#include "host/fs.h"
#include "host/le_bytes.h"
#include "tools/ending_pictures.h"
#include "tools/font_image.h"
#include "tools/hud_pictures.h"
#include "tools/menu_pictures.h"
#include "tools/opening_pictures.h"
#include "tools/result_packs.h"
#include "tools/sample_models.h"
#include "tools/sample_sounds.h"
#include "tools/sample_stage.h"
#include "tools/sample_waves.h"
#include "tools/select_pictures.h"
#include "tools/stage8_pictures.h"
#include "tools/play_pages.h"
#include "tools/sprite_pages.h"
#include "tools/title_pictures.h"
#include "tools/wav_writer.h"

namespace tools {

using namespace data_layout;

// The first byte goes to the lowest bits and the last word is padded with zeros: bytes 1 to 5
// become 0x04030201 and 0x00000005. The byte count is lost, so a reader sees whole words only.
std::vector<u32> bytes_to_words(const std::vector<u8>& bytes) {
    std::vector<u32> w((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= u32(bytes[i]) << (8 * (i % 4));
    return w;
}

namespace {

// Where a backslash is an ordinary character in file names, an unconverted path would make one
// oddly named file instead of folders.
std::string slashes(std::string s) {
    for (char& c : s)
        if (c == '\\') c = '/';
    return s;
}

// A small direct-colour image in a corner of video memory.
TimImage plain_image(u32 id) {
    TimImage im;
    im.mode = 2;
    im.pixels.x = 1016;
    im.pixels.y = 504;
    im.pixels.w = 4;
    im.pixels.h = 2;
    // Mode 2 holds one colour per word, so 4 x 2 texels need 8 words and no table. The id is the
    // colour, which tells the files apart: id 5 gives 0x8005.
    im.pixels.data.assign(8, u16(0x8000 | (id & 0x7FFF)));
    return im;
}

bool is_textured(const std::string& name) {
    const bool bin = name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0;
    // rfind from position 0 matches only at the start, so "prg/" deeper in a path does not count.
    return bin && name.rfind("prg/", 0) != 0 && name != "opt/pda.bin";
}

// The bytes of resource file `id` in the data folder.
std::vector<u8> data_file_bytes(u32 id) {
    // The id must be below kResourceFileCount; callers check it. The tests below run in order and
    // the first match returns, so special files have to come before the general fallbacks at the
    // end.
    const std::string name = kResourceFiles[id];
    for (const SoundBankRow& bank : kSoundBanks) {
        if (bank.header_file != id) continue;
        // A zero, the program count and one zero word per program: 3 programs give 5 words, 20
        // bytes.
        std::vector<u32> header = {0, bank.program_count};
        header.resize(2 + header[1], 0);
        return word_bytes(header);
    }
    if (id == kFontPackFile) {
        std::vector<TimImage> fonts = font_images();
        const std::vector<TimImage> plates = loading_plate_images();
        fonts.insert(fonts.end(), plates.begin(), plates.end());
        // The plates are already appended here, so hud_page_images receives fonts and plates
        // together, and its own images form a second list.
        return PackBuilder().image_list(fonts).image_list(hud_page_images(fonts)).end().bytes();
    }
    using menu_pictures_layout::Set;
    const std::pair<u32, Set> picture_packs[] = {{kOptionPackFile, Set::Option},
                                                 {kAutoSavePackFile, Set::Card},
                                                 {kStartupFirstFile, Set::StartupFirst},
                                                 {kStartupSecondFile, Set::StartupSecond}};
    for (const auto& [file, set] : picture_packs)
        if (id == file) return PackBuilder().image_list(menu_picture_images(set)).end().bytes();
    if (id == kResultsPackFile) return PackBuilder().image_list(result_pack_images()).end().bytes();
    if (id == kRankingPackFile)
        return PackBuilder().image_list(ranking_pack_images()).image_list(ranking_background_images()).end().bytes();
    // The subtraction is unsigned: an id below the first title picture wraps to a huge k and fails
    // the test, so one comparison covers both ends.
    if (const u32 k = id - title_pictures_layout::kTitlePictureFirstFile; k < title_pictures_layout::kTitlePictures)
        return PackBuilder().image_list(title_picture_images(int(k))).end().bytes();
    if (id == sprite_pages_layout::kSpritePackFile) return PackBuilder().image_list(sprite_page_images()).end().bytes();
    for (u32 file : play_pages_layout::kPlayPackFiles)
        if (id == file) return PackBuilder().image_list(play_page_images()).end().bytes();
    for (u32 file : sample_models_layout::kBoss15PackFiles)
        if (id == file) return PackBuilder().image_list(sample_boss15_images()).end().bytes();
    if (id == stage8_pictures_layout::kPackFile) return PackBuilder().image_list(stage8_picture_images()).end().bytes();
    if (id == kTitleFile) return word_bytes(title_pack_words());
    if (id == kSelectFile) return word_bytes(select_pack_words());
    if (id == ending_pictures_layout::kEndingFile) return word_bytes(ending_file_words());
    if (id == ending1_pictures_layout::kEnding1File) return word_bytes(ending1_file_words());
    if (id == opening_pictures_layout::kOpeningFile) return word_bytes(opening_pack_words());
    if (id == sample_models_layout::kShipFile) return sample_ship_file();
    if (id == sample_models_layout::kBossFile) return sample_boss_file();
    // The stages' content and model banks, and the enemy kinds' models.
    std::vector<u8> bytes;
    // The second function is asked only if the first declines the id; whichever accepts leaves the
    // content in bytes.
    if (sample_stage_file(id, bytes) || sample_kind_file(id, bytes)) return bytes;
    if (is_textured(name)) return PackBuilder().image_list({plain_image(id)}).end().bytes();
    // What is left gets 64 zero bytes, so the file exists and is not empty.
    return word_bytes(std::vector<u32>(16, 0));
}

std::string sample_name(const std::string& base_name, u32 k) {
    char name[96];
    std::snprintf(name, sizeof name, "%s_%04u.wav", base_name.c_str(), k);
    return name;
}

}  // namespace

// Each image is converted alone, so its run has its own length for a reader to step over. The
// closing 0 stands where the next length would, and an empty list is just the tag, the skipped
// word and that 0.
PackBuilder& PackBuilder::image_list(const std::vector<TimImage>& images, u32 skipped) {
    words_.push_back(kTagImageList);
    words_.push_back(skipped);
    for (const TimImage& im : images) {
        const std::vector<u32> run = bytes_to_words(tim_bytes({im}));
        words_.push_back(u32(run.size()));
        words_.insert(words_.end(), run.begin(), run.end());
    }
    words_.push_back(0);
    return *this;
}

// The count lets a reader pass the block without looking at its words, which may happen to equal a
// tag.
PackBuilder& PackBuilder::kept_block(const std::vector<u32>& words) {
    words_.push_back(kTagKeptBlock);
    words_.push_back(u32(words.size()));
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
}

PackBuilder& PackBuilder::words(const std::vector<u32>& words) {
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
}

// Only appends the tag; the builder still accepts blocks, so call it last.
PackBuilder& PackBuilder::end() {
    words_.push_back(kTagEnd);
    return *this;
}

std::vector<u8> PackBuilder::bytes() const { return word_bytes(words_); }

bool PackBuilder::write(const std::string& path) const {
    std::error_code ec;
    // With ec a folder error does not throw; the result of the write below decides.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    const std::vector<u8> b = bytes();
    return host::write_file_atomic(path, b.data(), b.size());
}

std::vector<u8> word_bytes(const std::vector<u32>& words) {
    std::vector<u8> out;
    out.reserve(words.size() * 4);
    for (u32 w : words) host::append_le32(out, w);
    return out;
}

bool write_data_file(const std::string& root, const std::string& relative, const std::vector<u8>& bytes,
                     std::string* why) {
    const std::filesystem::path path = std::filesystem::path(root) / slashes(relative);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    // Plain writes: a set of files is made whole by its writer (the sample
    // folder is written aside and moved into place once complete).
    std::FILE* f = std::fopen(path.c_str(), "wb");
    // An empty vector may have a null data pointer, so fwrite is skipped and an empty file counts
    // as success.
    bool ok = f && (bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size());
    // Taken before fclose, which may change errno.
    const int error = ok ? 0 : errno;
    // Buffered bytes may reach the disk only on closing, so a failure here fails the write as
    // well. The close stands before the test of ok so that the file is closed after a failed write
    // too.
    if (f && std::fclose(f) != 0 && ok) ok = false;
    if (!ok && why) *why = "cannot write " + slashes(relative) + ": " + std::strerror(error ? error : errno);
    return ok;
}

bool write_sound_bank_samples(const std::string& root, const std::string& base_name, u32 count) {
    // 160 samples at 16,000 Hz last 10 ms; the same bytes serve every file of the bank.
    const std::vector<u8> silence = pcm16_wav(1, 16000, std::vector<i16>(160, 0));
    for (u32 k = 0; k < count; ++k)
        if (!write_data_file(root, sample_name(base_name, k), silence)) return false;
    return true;
}

bool write_bank_sounds(const std::string& root, u32 bank, std::string* why) {
    // A bad bank number returns false without touching *why.
    if (bank >= kSoundBankCount) return false;
    const SoundBankRow& row = kSoundBanks[bank];
    for (u32 k = 0; k < row.sample_count; ++k)
        if (!write_data_file(root, sample_name(row.sample_base, k), sample_sound_wav(bank, k), why)) return false;
    return true;
}

bool write_music_track(const std::string& root, u32 track, std::string* why) {
    // The range test stands first because && then keeps a bad track from indexing kMusicFiles.
    return track < kMusicTrackCount && write_data_file(root, kMusicFiles[track], sample_music_wav(track), why);
}

bool write_data_folder(const std::string& root, std::string* why) {
    // Stopping at the first failure keeps *why on the file that caused it.
    for (u32 id = 0; id < kResourceFileCount; ++id)
        if (!write_data_file(root, kResourceFiles[id], data_file_bytes(id), why)) return false;
    for (u32 bank = 0; bank < kSoundBankCount; ++bank)
        if (!write_bank_sounds(root, bank, why)) return false;
    for (u32 track = 0; track < kMusicTrackCount; ++track)
        if (!write_music_track(root, track, why)) return false;
    return true;
}

bool write_resource_files(const std::string& root, const std::vector<u32>& ids) {
    for (u32 id : ids) {
        if (id >= kResourceFileCount || !write_data_file(root, kResourceFiles[id], data_file_bytes(id))) return false;
        // The loop goes on after a match, so banks that share a header file all get their samples.
        for (u32 bank = 0; bank < kSoundBankCount; ++bank)
            if (kSoundBanks[bank].header_file == id && !write_bank_sounds(root, bank)) return false;
    }
    return true;
}

// The 0 for a bad bank is also a valid file id, so it does not mark an error by itself.
u32 sound_bank_header_file(u32 bank) { return bank < kSoundBankCount ? kSoundBanks[bank].header_file : 0; }

}  // namespace tools
