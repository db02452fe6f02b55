#include "game/flow/sample_data.h"

#include <set>
#include <sys/stat.h>
#include "host/fs.h"
#include "tools/resource_writer.h"
#include "tools/uv_save.h"

namespace {

// The first folder of a data path ("com/com.bin", "vab\wav\00_coin"), or
// empty for a file at the root.
std::string top_folder(const std::string& path) {
    const std::size_t cut = path.find_first_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

std::set<std::string> data_folders() {
    using namespace tools::data_layout;
    std::set<std::string> folders;
    for (const char* name : kResourceFiles) folders.insert(top_folder(name));
    for (const SoundBankRow& bank : kSoundBanks) folders.insert(top_folder(bank.sample_base));
    for (const char* track : kMusicFiles) folders.insert(top_folder(track));
    folders.erase(std::string());
    return folders;
}

bool is_folder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

bool sample_data_needed(const std::string& root) {
    for (const std::string& folder : data_folders())
        if (is_folder(host::resolve_path(root + "/" + folder))) return false;
    return true;
}

bool sample_data_write(const std::string& root) {
    if (!tools::write_data_folder(root)) return false;
    const std::string uv_save = host::resolve_path(root + "/" + tools::uv_save_layout::kFileName);
    struct stat st;
    if (::stat(uv_save.c_str(), &st) == 0) return true;
    const std::vector<u8> bytes = tools::uv_save_matching_soft_device();
    return host::write_file_atomic(uv_save, bytes.data(), bytes.size());
}
