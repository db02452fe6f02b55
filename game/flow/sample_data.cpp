#include "game/flow/sample_data.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <set>
#include "host/fs.h"
#include "platform/display/screen_notice.h"
#include "tools/resource_writer.h"
#include "tools/uv_save.h"

namespace {

namespace fs = std::filesystem;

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

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

bool any_data_folder(const std::string& root) {
    for (const std::string& folder : data_folders())
        if (is_folder(host::resolve_path(root + "/" + folder))) return true;
    return false;
}

bool fail(std::string* why, const std::string& text) {
    if (why) *why = text;
    return false;
}

std::string system_reason(int error) { return std::strerror(error); }

// Makes the folder's entries durable.
void sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the whole set into the staging folder and marks it complete. The
// files are not forced to the disk one by one (that would cost seconds on
// a first start right after a build): the set guards against a start that
// is cut short or a disk that fills up, and a file a power cut damaged
// shows its loader's message; deleting the data folders writes the set
// afresh.
bool write_staged(const std::string& root, const std::string& staging, std::string* why) {
    std::error_code ec;
    fs::remove_all(staging, ec);
    if (!fs::create_directory(staging, ec)) return fail(why, "cannot create " + staging + ": " + ec.message());
    if (!tools::write_data_folder(staging, why)) return false;
    if (!exists(host::resolve_path(root + "/" + tools::uv_save_layout::kFileName))) {
        const std::vector<u8> bytes = tools::uv_save_matching_soft_device();
        if (!tools::write_data_file(staging, tools::uv_save_layout::kFileName, bytes, why)) return false;
    }
    const std::string mark = staging + "/" + kSampleCompleteMark;
    if (!host::write_file_atomic(mark, "", 0)) return fail(why, "cannot mark the sample data complete: " + system_reason(errno));
    return true;
}

// Moves `from` to `to`: whole when nothing is there yet, else entry by
// entry into the folder that is (a file replaces a file of its name).
bool move_into(const std::string& from, const std::string& to, std::string* why) {
    if (!exists(to) || !is_folder(to) || !is_folder(from)) {
        if (::rename(from.c_str(), to.c_str()) == 0) return true;
        return fail(why, "cannot move " + to + " into place: " + system_reason(errno));
    }
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(from, ec))
        if (!move_into(e.path().string(), to + "/" + e.path().filename().string(), why)) return false;
    if (ec) return fail(why, "cannot read " + from + ": " + ec.message());
    return true;
}

// Moves every entry of a complete staging folder into place (what an
// earlier, interrupted move placed is there already and no longer in the
// staging folder), then drops the staging folder.
bool move_staged(const std::string& root, const std::string& staging, std::string* why) {
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(staging, ec)) {
        const std::string name = e.path().filename().string();
        if (name != kSampleCompleteMark && !move_into(e.path().string(), root + "/" + name, why)) return false;
    }
    if (ec) return fail(why, "cannot read " + staging + ": " + ec.message());
    sync_folder(root);
    fs::remove_all(staging, ec);
    return true;
}

}  // namespace

bool sample_data_needed(const std::string& root) {
    return exists(root + "/" + kSampleStagingFolder + "/" + kSampleCompleteMark) || !any_data_folder(root);
}

bool sample_data_write(const std::string& root, std::string* why) {
    const std::string staging = root + "/" + kSampleStagingFolder;
    // A complete set that an earlier start could not move into place in
    // full is moved now; anything else staged is thrown away and written
    // again.
    if (!exists(staging + "/" + kSampleCompleteMark) && !write_staged(root, staging, why)) {
        std::error_code ec;
        fs::remove_all(staging, ec);
        return false;
    }
    return move_staged(root, staging, why);
}

bool sample_data_ensure(const std::string& root) {
    std::string why;
    if (!sample_data_needed(root) || sample_data_write(root, &why)) return true;
    tell_player("the sample data folder could not be written (" + why + ")", "SAMPLE DATA NOT WRITTEN:", why);
    return false;
}
