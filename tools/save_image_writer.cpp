/*
 * Builds a whole save image in memory from a plain description. The image starts as zeros, so
 * whatever the description leaves out stays zero; header, rankings, profiles and settings are then
 * stored at fixed offsets. The checksum goes in last because it sums the finished bytes, and its
 * own word lies outside the sum.
 */
#include "tools/save_image_writer.h"

#include <cstring>
#include "host/le_bytes.h"

namespace tools {

using namespace save_image_layout;

namespace {

void put_name(std::vector<u8>& out, u32 at, const std::string& name) {
    for (u32 i = 0; i < 3 && i < name.size(); ++i) out[at + i] = u8(name[i]);
}

}  // namespace

std::vector<u8> save_image_bytes(const SaveImageFields& fields) {
    std::vector<u8> out(kSize, 0);
    out[0] = 'S';
    out[1] = 'C';
    out[2] = 0x11;
    out[3] = 1;
    host::store_le16(out, 80, 1);
    std::memcpy(&out[82], "CRD0", 4);
    for (const SaveRanking& r : fields.rankings) {
        // Places run fastest, then ships, then modes: mode 1, ship 2, place 3 is entry (1 * 5 + 2)
        // * 14 + 3 = 101, at 384 + 808 = 1192. The caller keeps each index below its count.
        const u32 at = kRankingsAt + ((r.mode * kShips + r.ship) * kPlaces + r.place) * kEntryBytes;
        host::store_le32(out, at, r.score);
        put_name(out, at + 4, r.name);
        out[at + 7] = r.profile;
    }
    for (const SaveProfile& p : fields.profiles) {
        const u32 at = kProfilesAt + p.index * kProfileBytes;
        for (u32 m = 0; m < kModes; ++m)
            for (u32 s = 0; s < kShips; ++s) host::store_le32(out, at + kBestByModeAt + 4 * (m * kShips + s), p.best_by_mode[m][s]);
        for (u32 s = 0; s < kShips; ++s) host::store_le32(out, at + kBestByShipAt + 4 * s, p.best_by_ship[s]);
        host::store_le16(out, at + kMedalsAt, p.medals);
        host::store_le16(out, at + kLaunchesAt, p.launches);
        put_name(out, at + kNameAt, p.name);
        out[at + kLastRouteAt] = p.last_route;
        // Route 10 sets bit 2 of byte 1; a route listed twice changes nothing.
        for (u32 r : p.routes_flown) out[at + kRoutesFlownAt + r / 8] |= u8(1u << (r % 8));
    }
    const SaveSettings& s = fields.settings;
    const u32 at = kSettingsAt;
    std::memcpy(&out[at + kKeyConfigAt], s.key_config, 8);
    host::store_le32(out, at + kPdaBestAt, s.pda_best);
    host::store_le32(out, at + kGalleryViewedAt, s.gallery_viewed);
    const u8 bytes[] = {u8(s.display_x), u8(s.display_y), u8(s.profile), s.lives,     s.difficulty, s.vibration,
                        s.se_volume,     s.bgm_volume,    s.reserved0,   s.flags,     s.gallery_level, s.reserved1};
    std::memcpy(&out[at + kDisplayXAt], bytes, sizeof bytes);
    host::store_le32(out, kChecksumAt, save_image_sum(out));
    return out;
}

u32 save_image_sum(const std::vector<u8>& image) {
    u32 sum = 0;
    for (u32 i = 0; i < kChecksumWords; ++i) sum += host::load_le32(&image[4 * i]);
    return sum;
}

}  // namespace tools
