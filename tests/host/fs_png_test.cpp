#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/fs.h"
#include "host/png.h"
#include "tests/support/open_descriptors.h"

namespace {

std::string make_temp_dir() {
    char tmpl[] = "/tmp/vt_fs_XXXXXX";
    const char* d = mkdtemp(tmpl);
    return d ? d : "";
}

void touch(const std::string& p) { std::ofstream(p) << "x"; }

// The names in folder `dir`, sorted.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(dir.c_str())) {
        while (dirent* e = ::readdir(d))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ResolvePath, BackslashesAndCaseInsensitiveComponents) {
    std::string root = make_temp_dir();
    ASSERT_FALSE(root.empty());
    mkdir((root + "/vab").c_str(), 0755);
    mkdir((root + "/vab/Wav").c_str(), 0755);
    touch(root + "/vab/Wav/00_Coin_0001.wav");

    struct Case { const char* in; std::string want; } cases[] = {
        {"\\vab\\wav\\00_coin_0001.wav", root + "/vab/Wav/00_Coin_0001.wav"},
        {"\\VAB\\WAV\\00_COIN_0001.WAV", root + "/vab/Wav/00_Coin_0001.wav"},
        {"/vab/Wav/00_Coin_0001.wav", root + "/vab/Wav/00_Coin_0001.wav"},
        // Missing components keep their spelling, so new files are made as spelled.
        {"\\VAB\\wav\\New_File.bin", root + "/vab/Wav/New_File.bin"},
        {"\\nothing\\Here.txt", root + "/nothing/Here.txt"},
    };
    for (const Case& c : cases) EXPECT_EQ(host::resolve_path(root + c.in), c.want) << c.in;

    // Relative paths resolve against the current folder.
    char old[4096];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir(root.c_str()), 0);
    EXPECT_EQ(host::resolve_path(".\\VAB\\wav\\00_coin_0001.WAV"), "./vab/Wav/00_Coin_0001.wav");
    EXPECT_EQ(host::resolve_path("vab\\WAV"), "vab/Wav");
    ASSERT_EQ(chdir(old), 0);
}

void write_text(const std::string& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

// What a descriptor holds from its position on.
std::string read_all(int fd) {
    std::string s;
    char buf[256];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) s.append(buf, std::size_t(n));
    return s;
}

std::string read_all(std::FILE* f) {
    std::string s;
    char buf[256];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    return s;
}

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using Stream = std::unique_ptr<std::FILE, FileCloser>;

// The exact spelling opens as it is; any other goes to the case-insensitive
// match, as resolve_path resolves it.
TEST(OpenResolved, ExactSpellingFirstThenCaseInsensitiveMatch) {
    const std::string root = make_temp_dir();
    ASSERT_EQ(::mkdir((root + "/Snd").c_str(), 0755), 0);
    write_text(root + "/Snd/Coin.wav", "mixed");
    write_text(root + "/Snd/coin.wav", "lower");
    write_text(root + "/Snd/Only.wav", "only");

    struct Case {
        const char* path;
        const char* want;  // null: does not open
    } cases[] = {
        {"\\Snd\\Coin.wav", "mixed"},
        {"/Snd/coin.wav", "lower"},
        {"\\SND\\ONLY.WAV", "only"},  // every component matched
        {"\\snd\\Only.wav", "only"},  // the folder matched, the name exact
        {"\\Snd\\None.wav", nullptr},
        {"\\Snd\\Only.wav\\inner", nullptr},  // a file in a folder's place
    };
    for (const Case& c : cases) {
        const int fd = host::open_resolved(root + c.path, O_RDONLY);
        if (!c.want) {
            EXPECT_LT(fd, 0) << c.path;
            continue;
        }
        ASSERT_GE(fd, 0) << c.path;
        EXPECT_EQ(read_all(fd), c.want) << c.path;
        EXPECT_NE(::fcntl(fd, F_GETFD) & FD_CLOEXEC, 0) << c.path;
        ::close(fd);
    }
}

// Reading leaves the access time as it was (the system would stamp it
// at this read: it is older than the file's last change).
TEST(OpenResolved, ReadKeepsTheAccessTime) {
    const std::string root = make_temp_dir();
    const std::string p = root + "/old.bin";
    write_text(p, "data");
    const timespec times[2] = {{946684800, 0}, {UTIME_OMIT, 0}};  // accessed in 2000
    ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
    const int fd = host::open_resolved(p, O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(read_all(fd), "data");
    ::close(fd);
    struct stat st;
    ASSERT_EQ(::stat(p.c_str(), &st), 0);
    EXPECT_EQ(st.st_atim.tv_sec, 946684800);
}

// A small file is read at once: the stream keeps the bytes it was opened
// with and seeks within them; a file over the limit is read as it is now.
TEST(OpenReadStream, SmallFileServedFromItsBytesAtOpening) {
    const std::string root = make_temp_dir();
    write_text(root + "/Small.bin", "0123456789");
    Stream image(host::open_read_stream(root + "\\small.BIN", 10));
    Stream plain(host::open_read_stream(root + "/Small.bin", 9));
    ASSERT_TRUE(image && plain);
    write_text(root + "/Small.bin", "abcdefghij");  // rewritten in place

    std::FILE* f = image.get();
    ASSERT_EQ(std::fseek(f, 0, SEEK_END), 0);
    EXPECT_EQ(std::ftell(f), 10);
    ASSERT_EQ(std::fseek(f, -3, SEEK_END), 0);
    EXPECT_EQ(read_all(f), "789");
    ASSERT_EQ(std::fseek(f, 2, SEEK_SET), 0);
    ASSERT_EQ(std::fseek(f, 3, SEEK_CUR), 0);
    EXPECT_EQ(std::ftell(f), 5);
    EXPECT_EQ(read_all(f), "56789");
    EXPECT_NE(std::fseek(f, -11, SEEK_END), 0) << "no seek before the start";
    ASSERT_EQ(std::fseek(f, 12, SEEK_SET), 0);
    char c;
    EXPECT_EQ(std::fread(&c, 1, 1, f), 0u);
    EXPECT_TRUE(std::feof(f));
    EXPECT_FALSE(std::ferror(f));

    EXPECT_EQ(read_all(plain.get()), "abcdefghij");
}

// Whatever is not a regular file of a size one read confirms gets a plain
// stream from its start: a file whose reported size is not what it holds
// (as a file that grows between the size query and the read), a folder,
// which opens and fails on reading as fopen's does; a missing path gives
// null.
TEST(OpenReadStream, OtherFilesGetAPlainStream) {
    Stream status(host::open_read_stream("/proc/self/status", 1 << 20));
    ASSERT_TRUE(status);
    EXPECT_EQ(read_all(status.get()).rfind("Name:", 0), 0u);

    const std::string root = make_temp_dir();
    Stream folder(host::open_read_stream(root, 1 << 20));
    ASSERT_TRUE(folder);
    char c;
    EXPECT_EQ(std::fread(&c, 1, 1, folder.get()), 0u);
    EXPECT_TRUE(std::ferror(folder.get()));

    EXPECT_FALSE(host::open_read_stream(root + "/missing.wav", 1 << 20));
}

// A kept file is served as read at start-up only while the system reports
// it unchanged: a file changed, replaced or removed since reads as it is now.
TEST(FileImagesKeep, KeptBytesServedOnlyWhileTheFileIsUnchanged) {
    const std::string root = make_temp_dir();
    const std::string names[] = {"same", "longer", "retimed", "replaced", "removed"};
    for (const std::string& n : names) write_text(root + "/" + n, "kept:" + n);
    std::vector<std::string> paths;
    for (const std::string& n : names) paths.push_back(root + "\\" + n);
    paths.push_back(root + "\\missing");
    host::file_images_keep(paths, 16);

    write_text(root + "/longer", "now:longer!");
    write_text(root + "/retimed", "now:retim");  // the same size, a new modification time
    const timespec times[2] = {{UTIME_OMIT, 0}, {946684800, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/retimed").c_str(), times, 0), 0);
    write_text(root + "/replaced.new", "now:replaced");
    ASSERT_EQ(::rename((root + "/replaced.new").c_str(), (root + "/replaced").c_str()), 0);
    ASSERT_EQ(::unlink((root + "/removed").c_str()), 0);

    struct Case {
        const char* name;
        const char* want;  // null: does not open
    } cases[] = {
        {"same", "kept:same"},
        {"longer", "now:longer!"},
        {"retimed", "now:retim"},
        {"replaced", "now:replaced"},
        {"removed", nullptr},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        Stream f(host::open_read_stream(root + "\\" + c.name, 16));
        if (!c.want) {
            EXPECT_FALSE(f) << c.name;
            continue;
        }
        ASSERT_TRUE(f) << c.name;
        EXPECT_EQ(read_all(f.get()), c.want) << c.name;
    }
}

TEST(WriteFileAtomic, ReplacesWholeFile) {
    std::string root = make_temp_dir();
    std::string p = root + "/save.bin";
    const u32 synced = host::folder_syncs();
    ASSERT_TRUE(host::write_file_atomic(p, "old data", 8));
    EXPECT_EQ(host::folder_syncs(), synced + 1) << "the rename is made durable";
    ASSERT_TRUE(host::write_file_atomic(p, "new", 3));
    std::vector<u8> got;
    ASSERT_TRUE(host::read_file(p, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "new");
    // A folder that does not exist fails and writes nothing; a folder in
    // the file's place stays, and the temporary file goes. Either says why.
    EXPECT_FALSE(host::write_file_atomic(root + "/no/such/file", "x", 1));
    EXPECT_EQ(errno, ENOENT);
    ASSERT_EQ(::mkdir((root + "/dir").c_str(), 0755), 0);
    ASSERT_TRUE(host::write_file_atomic(root + "/dir/inner", "kept", 4));
    EXPECT_FALSE(host::write_file_atomic(root + "/dir", "x", 1));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_TRUE(host::read_file(root + "/dir/inner", got));
    EXPECT_EQ(names_in(root), (std::vector<std::string>{"dir", "save.bin"})) << "no temporary file stays";
}

// A file held locked, as a write under way holds its temporary file.
class Held {
public:
    explicit Held(const std::string& path) : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << path;
    }
    ~Held() { ::close(fd_); }

private:
    int fd_;
};

// A write killed before its file is in place leaves its temporary file: the
// next write of that file removes every such leftover that no process holds,
// and nothing else (another file's, a write under way, a name of another
// shape, a folder). Writing again and again leaves no descriptor open.
TEST(WriteFileAtomic, LeftoversOfUnfinishedWritesGo) {
    const std::string root = make_temp_dir();
    for (const char* name : {"UVSAVE.BIN.90.tmp", "UVSAVE.BIN.19_10.tmp"}) touch(root + "/" + name);
    const std::vector<std::string> others = {"OTHER.BIN.11.tmp",  "UVSAVE.BIN..tmp",   "UVSAVE.BIN.11",
                                             "UVSAVE.BIN.1x.tmp", "UVSAVE.BIN.7_.tmp", "UVSAVE.BIN.tmp",
                                             "UVSAVE.BIN.x_3.tmp", "XUVSAVE.BIN.11.tmp"};
    for (const std::string& name : others) touch(root + "/" + name);
    ASSERT_EQ(::mkdir((root + "/UVSAVE.BIN.14.tmp").c_str(), 0755), 0);
    Held under_way(root + "/UVSAVE.BIN.13.tmp");
    const std::size_t descriptors = testing_support::open_descriptors();
    for (int i = 0; i < 20; ++i) ASSERT_TRUE(host::write_file_atomic(root + "/UVSAVE.BIN", "new", 3));
    EXPECT_EQ(testing_support::open_descriptors(), descriptors);
    std::vector<std::string> kept = others;
    for (const char* name : {"UVSAVE.BIN", "UVSAVE.BIN.13.tmp", "UVSAVE.BIN.14.tmp"}) kept.push_back(name);
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(names_in(root), kept);
}

// Two copies of the program writing one file at once (two processes here)
// each write a temporary file of their own: every write lands whole, and a
// file already there under this process's temporary name that another
// process holds (a copy of the same id in another process namespace) is
// neither written nor removed.
TEST(WriteFileAtomic, TwoWritersNeverFailOrMixEachOthersWrites) {
    const std::string root = make_temp_dir();
    const std::string p = root + "/UVSAVE.BIN";
    const std::string leftover = p + "." + std::to_string(::getpid()) + ".tmp";
    ASSERT_TRUE(host::write_file_atomic(leftover, "theirs", 6));
    Held theirs(leftover);
    constexpr int kWrites = 60;
    auto write_many = [&](char fill) {
        const std::string bytes(4096, fill);
        int failed = 0;
        for (int i = 0; i < kWrites; ++i) failed += !host::write_file_atomic(p, bytes.data(), bytes.size());
        return failed;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) ::_exit(write_many('A'));
    const int failed = write_many('B');
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the other writer's failed writes";
    EXPECT_EQ(failed, 0) << "this writer's failed writes";
    std::vector<u8> got;
    ASSERT_TRUE(host::read_file(p, got));
    ASSERT_EQ(got.size(), 4096u);
    EXPECT_TRUE(std::all_of(got.begin(), got.end(), [&](u8 b) { return b == got[0]; })) << "one writer's bytes only";
    ASSERT_TRUE(host::read_file(leftover, got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "theirs");
    EXPECT_EQ(names_in(root).size(), 2u) << "no temporary file of the two writers stays";
}

TEST(Png, RoundTripOf555Pixels) {
    std::string p = make_temp_dir() + "/f.png";
    const u16 px[4] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};  // red, green, blue, white
    u8 rgb[12];
    host::rgb555_to_rgb(px, 2, 2, 4, rgb);
    EXPECT_EQ(rgb[0], 255);
    EXPECT_EQ(rgb[4], 255);
    EXPECT_EQ(rgb[8], 255);
    ASSERT_TRUE(host::png_write_rgb(p, 2, 2, rgb));
    int w = 0, h = 0;
    std::vector<u8> back;
    ASSERT_TRUE(host::png_read_rgb(p, w, h, back));
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(back, std::vector<u8>(rgb, rgb + 12));
    EXPECT_FALSE(host::png_read_rgb(p + ".missing", w, h, back));
}

}  // namespace
