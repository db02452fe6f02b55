#include "tools/resource_writer.h"

#include <cstdio>
#include <filesystem>

#include "game/runtime/data_files.h"
#include "game/runtime/music.h"
#include "game/runtime/sound_effects.h"
#include "host/fs.h"
#include "tools/font_image.h"
#include "host/le_bytes.h"
#include "tools/wav_writer.h"

namespace tools {

namespace {

std::vector<u32> bytes_to_words(const std::vector<u8>& bytes) {
    std::vector<u32> w((bytes.size() + 3) / 4, 0);
    for (std::size_t i = 0; i < bytes.size(); ++i) w[i / 4] |= u32(bytes[i]) << (8 * (i % 4));
    return w;
}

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
    im.pixels.data.assign(8, u16(0x8000 | (id & 0x7FFF)));
    return im;
}

bool is_textured(const std::string& name) {
    const bool bin = name.size() > 4 && name.compare(name.size() - 4, 4, ".bin") == 0;
    return bin && name.rfind("prg/", 0) != 0 && name != "opt/pda.bin";
}

// The bytes of resource file `id` in the data folder.
std::vector<u8> data_file_bytes(u32 id) {
    const std::string name = g_resource_files[id].name.get();
    for (u32 bank = 0; bank < kSoundBankCount; ++bank) {
        if (u32(g_sound_banks[bank].file_id) != id) continue;
        std::vector<u32> header = {0, u32(g_sound_banks[bank].program_count)};
        header.resize(2 + header[1], 0);
        return word_bytes(header);
    }
    if (name == "com/t_asc.bin") {
        return PackBuilder().image_list(font_images()).end().bytes();
    }
    if (is_textured(name)) return PackBuilder().image_list({plain_image(id)}).end().bytes();
    return word_bytes(std::vector<u32>(16, 0));
}

}  // namespace

u32 tag_word(const char (&digits)[5]) {
    return u32(u8(digits[0])) | u32(u8(digits[1])) << 8 | u32(u8(digits[2])) << 16 | u32(u8(digits[3])) << 24;
}

PackBuilder& PackBuilder::image_list(const std::vector<TimImage>& images, u32 skipped) {
    words_.push_back(tag_word("1000"));
    words_.push_back(skipped);
    for (const TimImage& im : images) {
        const std::vector<u32> run = bytes_to_words(tim_bytes({im}));
        words_.push_back(u32(run.size()));
        words_.insert(words_.end(), run.begin(), run.end());
    }
    words_.push_back(0);
    return *this;
}

PackBuilder& PackBuilder::kept_block(const std::vector<u32>& words) {
    words_.push_back(tag_word("2000"));
    words_.push_back(u32(words.size()));
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
}

PackBuilder& PackBuilder::words(const std::vector<u32>& words) {
    words_.insert(words_.end(), words.begin(), words.end());
    return *this;
}

PackBuilder& PackBuilder::end() {
    words_.push_back(tag_word("0000"));
    return *this;
}

std::vector<u8> PackBuilder::bytes() const { return word_bytes(words_); }

bool PackBuilder::write(const std::string& path) const {
    std::error_code ec;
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

bool write_data_file(const std::string& root, const std::string& relative, const std::vector<u8>& bytes) {
    const std::filesystem::path path = std::filesystem::path(root) / slashes(relative);
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    return host::write_file_atomic(path.string(), bytes.data(), bytes.size());
}

bool write_sound_bank_samples(const std::string& root, const std::string& base_name, u32 count) {
    const std::vector<u8> silence = pcm16_wav(1, 16000, std::vector<i16>(160, 0));
    for (u32 k = 0; k < count; ++k) {
        char name[96];
        std::snprintf(name, sizeof name, "%s_%04u.wav", base_name.c_str(), k);
        if (!write_data_file(root, name, silence)) return false;
    }
    return true;
}

bool write_music_track(const std::string& root, const std::string& name, u32 rate, u32 frames) {
    return write_data_file(root, name, pcm16_wav(1, rate, std::vector<i16>(frames, 0)));
}

bool write_data_folder(const std::string& root) {
    for (u32 id = 0; id < kResourceFileCount; ++id)
        if (!write_data_file(root, g_resource_files[id].name.get(), data_file_bytes(id))) return false;
    for (u32 bank = 0; bank < kSoundBankCount; ++bank) {
        const SoundBankEntry& entry = g_sound_banks[bank];
        u32 samples = 0;
        for (i32 i = 0; i < entry.program_count; ++i)
            if (entry.programs[i].sample > samples) samples = entry.programs[i].sample;
        if (!write_sound_bank_samples(root, g_sound_bank_names[bank], samples)) return false;
    }
    for (u32 track = 0; track < kBgmTrackCount; ++track)
        if (!write_music_track(root, g_bgm_files[track], 16000, 8000)) return false;
    return true;
}

}  // namespace tools
