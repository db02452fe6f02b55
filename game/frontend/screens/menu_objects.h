// Menu objects: the building blocks of the option mode and the two
// memory-card dialogs.
//
// A menu object is a record in a private first-fit heap (the pool) whose
// first word is its update function: update(object) != 0 calls the (possibly
// replaced) update again at once, 0 is done for this frame, and a null update
// frees the record on the next pass. A class table maps a class number to the
// update that starts an object and the object's size. Screens, fades,
// highlights, window panels, zoom rectangles and message windows are all
// menu objects; a screen waits for objects to end by counting the live ones.
//
// The family exists three times with the same layout (MenuCopy): the option
// mode (21 classes, 2,048-byte pool) and each card dialog (2 classes, zoom
// rectangle and message window, 1,024-byte pool). Each copy keeps its own
// pool, pass cursor, key-repeat counter and previous-window rectangle.
//
// Guarantees of one pass (menu_pool_run):
// - objects run in the order of their blocks in the pool;
// - an object created during the pass behind the one being run (the pass
//   cursor) runs later in the same pass; one that lands in a gap in front of
//   the cursor runs from the next pass;
// - an object whose update is null is freed when the pass reaches it.
// A pool that cannot hold a new object makes none (menu_object_create
// returns null): the caller goes on without it.
//
// Pictures: every screen graphic is a run of picture parts (textured quads
// from the mode's texture set) built into two packet chains, one per display
// buffer, linked into the front table every frame. Main thread only.
#pragma once
#include <cstddef>
#include "Lib_VA2DA/Code/LibApi/gpu_packets.h"
#include "host/ptr32.h"
#include "host/types.h"

enum MenuCopy : u8 { kMenuOption, kMenuLoadDialog, kMenuSaveDialog, kMenuCopyCount };

struct MenuObject;
using MenuUpdate = i32(MenuObject* object);

// The header of every menu object; the class's fields follow it.
struct MenuObject {
    Fn32<MenuUpdate> update;
    u8 class_id;
    u8 copy;
    u16 reserved;
};
static_assert(sizeof(MenuObject) == 8 && offsetof(MenuObject, update) == 0);

struct MenuClassRow {
    MenuUpdate* update;
    u32 work_size;  // bytes, header included
};
// A class table: an entry per class number, in class order.
struct MenuClassEntry {
    u8 class_id;
    const MenuClassRow* row;
};
using MenuClassTable = const MenuClassEntry*;
constexpr bool menu_classes_in_order(const MenuClassEntry* table, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (table[i].class_id != i) return false;
    return true;
}

// ---- The option mode's classes ----------------------------------------------

enum OptionClass : u8 {
    kClassPartPlacer,       // a run of parts at a template position plus an offset, for 2 frames
    kClassStepAnimation,    // every period frames the next step (a run of parts) of a group
    kClassScriptAnimation,  // steps {first part, count, delay, continue} one after another
    kClassFade,             // brightness fade of a run of parts
    kClassStaggeredFade,    // every period frames a fade on the next run of parts
    kClassWindowPanel,      // opens and draws a framed window panel
    kClassBlink,            // cycles the colour table of a run of parts
    kClassZoomRect,         // a turning outline that zooms between two rectangles
    kClassVibrationPulse,   // the vibration test pulse
    kClassMainMenu,
    kClassKeyConfig,
    kClassGameOptions,
    kClassData,
    kClassSound,
    kClassMainMenuAlt,      // a second row for the main menu; no code creates it
    kClassProfileList,
    kClassProfileEditor,
    kClassBestScores,       // no code creates it
    kClassCardFiles,        // no code creates it
    kClassCardOperation,
    kClassMessageWindow,
    kOptionClassCount,
};
static_assert(kOptionClassCount == 21);

// The dialogs' classes.
enum DialogClass : u8 { kDialogZoomRect, kDialogMessageWindow, kDialogClassCount };

// ---- Rectangles -------------------------------------------------------------

// Centre and size in screen pixels (relative to the centre of the picture).
struct MenuRect {
    i16 x, y, w, h;
};
// The layout point of the message windows: a rectangle of no size.
inline constexpr MenuRect kLayoutPoint = {0, -28, 0, 0};

// ---- Picture parts ----------------------------------------------------------

// One picture of a texture set: its place in its 4-bit texture page.
struct PictureCell {
    u8 u, v, w, h;
    u16 page;
};

inline constexpr u16 kPartSemiTransparent = 0x01;
inline constexpr u16 kPartHidden = 0x02;

// A part: the top-left corner of a picture relative to the screen centre.
struct PicturePart {
    i16 x, y;
    u16 picture;
    u16 flags;
};

struct PartGroup {
    u8 id;           // the group's row number
    u16 count;
    u16 clut;        // colour-table word; + kPartDimClut dims the part
    u16 page_bits;   // semi-transparency mode bits of the texture page word
    const PicturePart* parts;
    const PictureCell* cells;  // the texture set the pictures come from
};

inline constexpr u8 kPartListEnd = 255;
constexpr bool part_groups_in_order(const PartGroup* table, u32 n) {
    for (u32 i = 0; i < n; ++i)
        if (table[i].id != i) return false;
    return true;
}
inline constexpr u16 kPartDimClut = 512;
inline constexpr i16 kPartHiddenX = 256;  // hidden parts are moved off screen
inline constexpr u8 kPartNeutral = 128;

// A built part list: both buffers' packets and each part's home position.
struct PartList {
    u16 count;
    u16 reserved;
    Ptr32<PacketFT4> packets[2];  // count each, chained in order
    Ptr32<i16> home;              // x, y pairs
};

// Builds the groups of a list (group numbers ended by kPartListEnd) from the
// copy's group table. Null when no memory was left (the caller draws
// nothing).
PartList* part_list_build(const u8* groups, const PartGroup* table);
void part_list_free(PartList* list);
// The current display buffer's chain at the head of the entry.
void part_list_link(const PartList* list, PacketTag* entry);
// Writes into the current buffer's copy, or with `both` into both.
void parts_place(PartList* list, i32 first, i32 n, i32 dx, i32 dy, bool both = true);
void parts_set_hidden(PartList* list, i32 first, i32 n, bool hidden);
void parts_set_clut(PartList* list, i32 first, i32 n, u16 clut, bool both = true);
void parts_set_level(PartList* list, i32 first, i32 n, u8 level, bool both = true);
u16 part_clut(const PartList* list, i32 index);
// The bounding box of the list's parts at their home positions.
MenuRect parts_bounds(const PartList* list);
// Moves the home positions of the whole list.
void parts_shift_home(PartList* list, i32 dx, i32 dy);
// The last group number of a list (kPartListEnd for an empty one).
u8 last_group(const u8* groups);

// A bordered box whose dark fill hides what lies behind it, so a message
// window stands clear of the screen it opens over (two copies, one per
// display buffer).
struct FrameBoxBlock {
    u32 mode[2];
    PacketTile fill;
    PacketTile edge[4];
};
struct FrameBox {
    FrameBoxBlock block[2];
};
FrameBox* frame_box_create();
void frame_box_free(FrameBox* box);
// The current buffer's copy around the rectangle, at the head of the entry.
void frame_box_link(FrameBox* box, const MenuRect& rect, PacketTag* entry);

// Lines of font text (digits, name letters), rebuilt every frame: each line
// its own draw-mode prim and up to kTextLineGlyphs glyphs of the medium font.
inline constexpr i32 kTextLines = 12, kTextLineGlyphs = 12;
struct TextLines {
    struct Line {
        u32 mode[2];
        PacketSprite glyphs[kTextLineGlyphs];
    } line[2][kTextLines];
};
TextLines* text_lines_create();
void text_lines_free(TextLines* lines);
// Line `index` of the current buffer: the text (at most kTextLineGlyphs
// characters are drawn) at (x, y), at the head of the entry.
void text_line_link(TextLines* lines, i32 index, i32 x, i32 y, const char* text, u16 clut, PacketTag* entry);
inline constexpr u16 kFontClutWhite = 0x5030, kFontClutYellow = 0x5070;

// ---- Messages ---------------------------------------------------------------

// choices: 0 none, 2 two answers, kChoicesFromOutside the owner sets the
// answer. no_zoom bit k: no closing zoom after answer k.
inline constexpr i8 kChoicesFromOutside = -1;
struct MessageRow {
    const u8* groups;  // part list; its last group holds the choice parts, one per answer
    i8 choices;
    u16 no_zoom;
};

// ---- The copies -------------------------------------------------------------

// What the copies of the message window do differently.
struct MenuCopyRow {
    u32 pool_size;
    MenuClassTable classes;
    u32 class_count;
    u8 zoom_class;
    u8 window_class;
    bool triangle_cancels;   // triangle answers the cancel answer
    bool decide_raw;         // cross plays its sound without the attract mute
    bool move_raw;           // left/right the same
    u16 auto_close;          // a window without choice closes by itself after this many frames (0 never)
    u8 window_slot;          // ordering-table entry of the windows
    const MessageRow* messages;
    u32 message_count;
    const PartGroup* groups;
};

struct MenuSystem {
    Ptr32<u8> pool;
    Ptr32<MenuObject> cursor;  // the object being run; null outside a pass
    u8 repeat;                 // menu_pad_read's counter
    u8 zoom_turn;              // the turn the last zoom took (0 forward, 1 back)
    u16 reserved;
    MenuRect previous_window;  // the source of the next window's zoom when none is given
};
extern MenuSystem g_menu_systems[kMenuCopyCount];
// Filled in by the screens' sources; tests may replace rows (save and restore).
extern MenuCopyRow g_menu_copies[kMenuCopyCount];

// Prepares the copy's pool (empty), clears its counter and cursor.
void menu_pool_init(MenuCopy copy);
// The object, or null when the pool cannot hold it or the class is unknown.
MenuObject* menu_object_create(MenuCopy copy, u32 class_id);
void menu_pool_run(MenuCopy copy);
i32 menu_object_count(MenuCopy copy);
void menu_objects_end_class(MenuCopy copy, u32 class_id);
// The first live object of the class, or null.
MenuObject* menu_object_find(MenuCopy copy, u32 class_id);
// Newly pressed buttons if any (the repeat counter restarts); else, while the
// same buttons are held as on the last frame and none of them is in the
// mask, the held buttons after 30 frames and then every 4; else 0.
u16 menu_pad_read(MenuCopy copy, u16 no_repeat_mask);

// The option copy by its own names.
MenuObject* option_object_create(u32 class_id);
void option_pool_init();
void option_pool_run();
i32 option_object_count();
void option_objects_end_class(u32 class_id);

// ---- Message windows and zoom rectangles ------------------------------------

// Opens message `message` of the copy's table in ordering-table entry `slot`
// of the front table; the answer byte is set to -1 and receives the answer
// when the window closes. zoom_from: the rectangle the window zooms out of
// and back into (null: the previous window's). Null when the pool is full:
// the answer byte then holds the initial answer at once.
struct MessageWindow;
MessageWindow* message_window_open(MenuCopy copy, i32 message, i32 slot, i32 initial_answer, const MenuRect* zoom_from,
                                   i8* answer);
// The window answers cancel with cancel_answer (-1: triangle does nothing).
void message_window_set_cancel(MessageWindow* window, i8 cancel_answer);
// Where the closing zoom shrinks to.
void message_window_set_zoom_target(MessageWindow* window, const MenuRect& target);
// The window's rectangle.
MenuRect message_window_rect(const MessageWindow* window);

// The messages of the copy's windows that take input now, in pool order (up
// to max of them); their count.
i32 message_windows_waiting(MenuCopy copy, i32* messages, i32 max);

// A zoom from one rectangle to another over `frames` frames; plays (4, 0).
MenuObject* zoom_rect_start(MenuCopy copy, const MenuRect& from, const MenuRect& to, i32 frames);
// Angle (4,096 per turn) and rectangle of frame t of a zoom (t = frames down to 0).
struct ZoomFrame {
    MenuRect rect;
    i32 angle;
};
ZoomFrame zoom_rect_frame(const MenuRect& from, const MenuRect& to, i32 t, i32 frames, bool back);

// ---- Generic option classes -------------------------------------------------

// Class 0: the run at its home position plus (dx, dy), this buffer and the next.
MenuObject* part_placer_start(PartList* list, i32 first, i32 n, i32 dx, i32 dy);
// Class 1: steps of n parts from `first`, one shown at a time, each for period frames.
MenuObject* step_animation_start(PartList* list, i32 first, i32 n, i32 steps, i32 period);
// Class 2: a script of steps; a step with continue 0 ends the animation after its delay.
struct ScriptStep {
    u8 first, count, delay, go_on;
};
MenuObject* script_animation_start(PartList* list, const ScriptStep* steps);
// Class 3: fades a run in (to full) or out over `frames` frames.
MenuObject* fade_start(PartList* list, i32 first, i32 n, i32 frames, bool fade_in);
// Class 4: every period frames a fade-in of the next run of `run` parts, `runs` runs.
MenuObject* staggered_fade_start(PartList* list, i32 first, i32 run, i32 runs, i32 period, i32 frames);
// Class 5: a window panel around a width at a centre; links the list's parts
// once it is open.
MenuObject* window_panel_start(PartList* list, i32 centre_x, i32 centre_y, i32 width);
// Class 6: blinks a run of parts.
MenuObject* blink_start(PartList* list, i32 first, i32 n);
// Moves a blink to another run (the old run gets `rest_clut`).
void blink_move(MenuObject* blink, i32 first, i32 n, u16 rest_clut);
// Class 8: the test pulse at a vibration level: 64 frames, frame k = 63
// down to 0 asking the big motor for vibration_pulse_strength(k, level).
MenuObject* vibration_pulse_start(i32 level);
// 63 + sine(64 k) x (level x 64) / 4096, held inside the motor's range 0-255
// (the swing goes below 0 from level 1 on).
u8 vibration_pulse_strength(i32 k, i32 level);

inline constexpr u16 kClutBlink = 17648;       // + 64 x level (0..7)
inline constexpr u16 kClutCurrent = 17649;     // the current main-menu item
inline constexpr u16 kClutItem = 17713;        // the other items
// The blink's colour-table word at step `counter` (0..26).
u16 blink_clut(i32 counter);
