/*
 * Turns fixed lists of text labels into 4-bit texture pages and colour tables for the option,
 * memory-card and start-up screens. labels() picks a set's list, cells() packs one rectangle per
 * label, and cluts() names the colour rows. menu_picture_images() walks labels and cells in step
 * by index, draws into pages holding a byte per texel, and returns the packed pages followed by
 * the colour tables. Drawing takes its positions from cells(), so a change to sizes or packing
 * moves the pictures and the reported cells together.
 */
#include "tools/menu_pictures.h"

#include <cstring>
#include "host/debug_font.h"

namespace tools {

namespace menu_pictures_layout {

namespace {

// The option set, in the order of the game's picture table.
const std::vector<Label> kOptionLabels = {
    {nullptr, 1},
    {"OPTION", 2},
    {"KEY CONFIG", 1},
    {"GAME OPTIONS", 1},
    {"DATA", 1},
    {"SOUND", 1},
    {"GALLERY", 1},
    {"EXIT", 1},
    {"NEW!", 1},
    {"CIRCLE", 1},
    {"CROSS", 1},
    {"TRIANGLE", 1},
    {"SQUARE", 1},
    {"L1", 1},
    {"L2", 1},
    {"R1", 1},
    {"R2", 1},
    {"---", 1},
    {"SHOT", 1},
    {"LOCK", 1},
    {"SPECIAL", 1},
    {"START: DONE", 1},
    {"SELECT: DEFAULT", 1},
    {"LIVES", 1},
    {"DIFFICULTY", 1},
    {"VIBRATION", 1},
    {"PIKA", 1},
    {"MEDALS", 1},
    {"GAUGE ASSIST", 1},
    {"EASY", 1},
    {"NORMAL", 1},
    {"HARD", 1},
    {"VERY HARD", 1},
    {"MAXIMUM", 1},
    {"OFF", 1},
    {"SOFT", 1},
    {"ON", 1},
    {"COMPLETE", 1},
    {"LOAD", 1},
    {"SAVE", 1},
    {"PROFILE", 1},
    {"AUTO SAVE", 1},
    {"VOICE TEST", 1},
    {"BGM TEST", 1},
    {"SE VOLUME", 1},
    {"BGM VOLUME", 1},
    {"NEW", 1},
    {"NAME", 1},
    {"BEST SCORE", 1},
    {"LAUNCHES", 1},
    {"DELETE", 1},
    {"OK", 1},
    {"ALL MEDALS", 1},
    {"CARD BONUS", 1},
    {"YES", 1},
    {"NO", 1},
    {"LOAD FROM THE CARD?", 1},
    {"SAVE TO THE CARD?", 1},
    {"SAVE AFTER EVERY GAME?", 1},
    {"THIS CARD CANNOT BE USED.", 1},
    {"CARD NOT FORMATTED.", 1},
    {"FORMATTING...", 1},
    {"FORMATTING FAILED.", 1},
    {"COULD NOT FORMAT.", 1},
    {"MEMORY CARD ERROR.", 1},
    {"PDA ERROR.", 1},
    {"SAVE DATA ALREADY EXISTS.", 1},
    {"OVERWRITE IT?", 1},
    {"SAVING...", 1},
    {"DO NOT REMOVE THE CARD.", 1},
    {"SAVED.", 1},
    {"NOT SAVED.", 1},
    {"LOADING...", 1},
    {"LOADED.", 1},
    {"NOT LOADED.", 1},
    {"NO MEMORY CARD.", 1},
    {"DELETE THIS PROFILE?", 1},
    {"THIS PDA CANNOT BE USED.", 1},
    {"PDA NOT FORMATTED.", 1},
    {"FORMAT THE CARD?", 1},
    {"ITS DATA WILL BE LOST.", 1},
    {"CHECKING THE CARD...", 1},
    {"THE SAVE DATA IS DAMAGED.", 1},
    {"NO SAVE DATA ON THE CARD.", 1},
};

// Position in the list is the cell index, so inserting or reordering a label shifts the index, and
// usually the place, of the cells after it.
const std::vector<Label> kCardLabels = {
    {"YES", 1},
    {"NO", 1},
    {"LOADING...", 1},
    {"CARD NOT FORMATTED.", 1},
    {"COULD NOT READ THE CARD.", 1},
    {"COULD NOT READ THE PDA.", 1},
    {"STARTING WITHOUT A SAVE.", 1},
    {"PDA NOT FORMATTED.", 1},
    {"THE SAVE DATA IS DAMAGED.", 1},
    {"SAVE AGAIN?", 1},
    {"THIS CARD CANNOT BE USED.", 1},
    {"FORMATTING...", 1},
    {"FORMATTING FAILED.", 1},
    {"COULD NOT FORMAT.", 1},
    {"COULD NOT WRITE THE CARD.", 1},
    {"COULD NOT WRITE THE PDA.", 1},
    {"SAVE DATA ALREADY EXISTS.", 1},
    {"OVERWRITE IT?", 1},
    {"SAVING...", 1},
    {"DO NOT REMOVE THE CARD.", 1},
    {"SAVED.", 1},
    {"NOT SAVED.", 1},
    {"NO MEMORY CARD.", 1},
    {"THIS PDA CANNOT BE USED.", 1},
    {"FORMAT THE CARD?", 1},
    {"CHECKING THE CARD...", 1},
};

const std::vector<Label> kStartupFirstLabels = {
    {"VANTERROW", 2},
    {"FOR PC", 1},
};

// The first line is 177 texels wide and the second 239, so they cannot share a row and the second
// starts at v 26.
const std::vector<Label> kStartupSecondLabels = {
    {"AUTO SAVE", 2},
    {"SAVES TO THE MEMORY CARD", 1},
};

int label_width(const Label& l) {
    if (!l.text) return kPatternSize;
    // The last glyph needs no gap after it, hence the advance less the glyph width. OPTION at
    // scale 2 gives (6 * 10 - 2) * 2 + 1 = 117. At scale 1, 25 characters give 249; 26 would give
    // 259, too wide for a row and for the u8 width.
    return (int(std::strlen(l.text)) * kAdvance - (kAdvance - kGlyphWidth)) * l.scale + 1;
}
int label_height(const Label& l) { return l.text ? kGlyphHeight * l.scale + 1 : kPatternSize; }

}  // namespace

const std::vector<Label>& labels(Set set) {
    // Indexed by the enum value, so the entries must stay in the order of Set; kSetCount itself is
    // not a valid argument.
    static const std::vector<Label>* const kSets[kSetCount] = {&kOptionLabels, &kCardLabels, &kStartupFirstLabels,
                                                               &kStartupSecondLabels};
    return *kSets[set];
}

std::vector<Cell> cells(Set set) {
    std::vector<Cell> out;
    int page = 0, u = 0, v = 0, row_height = 0;
    for (const Label& l : labels(set)) {
        const int w = label_width(l), h = label_height(l);
        // In the option set the pattern ends at u 32, OPTION takes 33 to 149 and KEY CONFIG 151 to
        // 249. GAME OPTIONS, 119 wide, no longer fits and starts the next row at v 33, below the
        // 32-texel pattern and its gap.
        if (u + w > 255) {
            u = 0;
            v += row_height + 1;
            row_height = 0;
        }
        // Tested after the row break, because that break may have moved v down. A new page starts
        // again from its top left corner.
        if (v + h > 255) {
            ++page;
            u = v = row_height = 0;
        }
        // The two checks above keep u + w and v + h at 255 or less, so these narrowing casts lose
        // nothing as long as a single label fits a page.
        out.push_back({u8(u), u8(v), u8(w), u8(h), u16(kFirstPage[set] + page)});
        u += w + 1;
        if (h > row_height) row_height = h;
    }
    return out;
}

std::vector<ClutRow> cluts(Set set) {
    constexpr u16 kShadow = 0x0842;
    switch (set) {
    case Option: {
        std::vector<ClutRow> rows;
        for (int k = 0; k < 8; ++k) {
            // Integer steps from 12 to 31: level 0 gives 12, level 3 gives 12 + 57 / 7 = 20, level
            // 7 gives 31.
            const u16 c = u16(12 + 19 * k / 7);  // 12..31
            // Red sits in the low five bits, green in the next five and blue above them. Blue gets
            // a quarter of the level, which keeps every step yellowish; level 7 is 0x1FFF. Adding
            // 64 to the word moves one row down in video memory.
            rows.push_back({u16(kClutBlink + 64 * k), u16(c | c << 5 | (c / 4) << 10), kShadow});
        }
        rows.push_back({kClutCurrent, 0x03FF, kShadow});                     // yellow
        rows.push_back({kClutItem, 0x5EF7, kShadow});                        // light grey
        rows.push_back({kClutText, 0x7FFF, kShadow});                        // white
        rows.push_back({u16(kClutText + kDim), 0x3DEF, kShadow});            // grey
        rows.push_back({kClutHeading, 0x7F88, kShadow});                     // pale cyan
        rows.push_back({kClutValue, 0x029F, kShadow});                       // orange
        rows.push_back({u16(kClutValue + kDim), 0x1CEE, kShadow});           // dull orange
        rows.push_back({kClutPattern, 0x2884, 0x1442});                      // dark blues
        return rows;
    }
    case Card:
        return {{kClutText, 0x7FFF, kShadow}, {u16(kClutText + kDim), 0x3DEF, kShadow}, {kClutHeading, 0x7F88, kShadow}};
    case StartupFirst:
    case StartupSecond:
        return {{kClutTitle, 0x7FFF, 0x4C63}};
    default:
        return {};
    }
}

}  // namespace menu_pictures_layout

using namespace menu_pictures_layout;

namespace {

constexpr int kPageTexels = 256;

struct Page {
    u16 page;
    // One byte per texel while drawing, holding 0, 1 or 2; image() packs them to four bits.
    std::vector<u8> texels = std::vector<u8>(kPageTexels * kPageTexels, 0);
    int v_last = -1;

    // Texels outside the page are dropped. v_last records the lowest row touched and stays -1 on
    // an untouched page.
    void set(int u, int v, u8 value) {
        if (u < 0 || u >= kPageTexels || v < 0 || v >= kPageTexels) return;
        u8& t = texels[v * kPageTexels + u];
        // Shadow only lands on an empty texel while ink always wins, so the result does not depend
        // on the order in which neighbouring strokes are drawn.
        if (value == 1 || t == 0) t = value;  // ink over shadow
        if (v > v_last) v_last = v;
    }
    TimImage image() const {
        TimImage im;
        im.mode = 0;
        // Page 0x0C, for example, goes to x 768, y 0.
        im.pixels.x = u16((page & 15) * 64);
        im.pixels.y = u16((page >> 4 & 1) * 256);
        // Width counts 16-bit words, four texels to a word, and the leftmost texel goes into the
        // lowest four bits.
        im.pixels.w = kPageTexels / 4;
        // Rows below the last one drawn are left out of the image.
        im.pixels.h = u16(v_last + 1);
        for (int v = 0; v <= v_last; ++v) {
            const u8* row = &texels[v * kPageTexels];
            for (int u = 0; u < kPageTexels; u += 4)
                im.pixels.data.push_back(u16(row[u] | row[u + 1] << 4 | row[u + 2] << 8 | row[u + 3] << 12));
        }
        return im;
    }
};

void draw_glyph(Page& p, char c, int u, int v, int scale) {
    const u8* rows = host::debug_font_glyph(u8(c));
    const int w = kGlyphWidth * scale, h = kGlyphHeight * scale;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Nearest-sample scaling: at scale 1 the eight target columns read source columns 0,
            // 0, 1, 1, 2, 3, 3, 4, so strokes differ slightly in width.
            const int col = x * host::kDebugGlyphWidth / w, row = y * host::kDebugGlyphHeight / h;
            // The leftmost glyph column is the highest of the used bits.
            if ((rows[row] >> (host::kDebugGlyphWidth - 1 - col)) & 1)
                for (int bold = 0; bold < 2; ++bold) {
                    p.set(u + x + bold + 1, v + y + 1, 2);
                    p.set(u + x + bold, v + y, 1);
                }
        }
}

void draw_pattern(Page& p, int u, int v) {
    // Diagonal stripes four texels wide that leave no transparent texel. They repeat every 8
    // texels, so copies of the 32-texel cell join without a seam.
    for (int y = 0; y < kPatternSize; ++y)
        for (int x = 0; x < kPatternSize; ++x) p.set(u + x, v + y, ((x + y) / 4) % 2 ? 1 : 2);
}

TimImage clut_image(const ClutRow& c) {
    std::vector<u16> colours(16, 0);
    colours[1] = c.ink;
    colours[2] = c.shadow;
    return clut_row_image(c.word, colours);
}

}  // namespace

std::vector<TimImage> menu_picture_images(Set set) {
    const std::vector<Label>& ls = labels(set);
    const std::vector<Cell> cs = cells(set);
    std::vector<Page> pages;
    for (std::size_t i = 0; i < ls.size(); ++i) {
        const Cell& c = cs[i];
        while (pages.size() <= std::size_t(c.page - kFirstPage[set])) pages.push_back({u16(kFirstPage[set] + pages.size())});
        // Taken only after the list has grown far enough, since growing it can move the pages and
        // leave an earlier reference dangling.
        Page& p = pages[c.page - kFirstPage[set]];
        if (!ls[i].text) {
            draw_pattern(p, c.u, c.v);
            continue;
        }
        for (int k = 0; ls[i].text[k]; ++k) draw_glyph(p, ls[i].text[k], c.u + k * kAdvance * ls[i].scale, c.v, ls[i].scale);
    }
    std::vector<TimImage> images;
    for (const Page& p : pages)
        if (p.v_last >= 0) images.push_back(p.image());
    for (const ClutRow& c : cluts(set)) images.push_back(clut_image(c));
    return images;
}

}  // namespace tools
