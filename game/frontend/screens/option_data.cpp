// The data screen of the option mode: the card flows (loading, saving,
// formatting), the profile list and editor, and the auto-save switch.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include "game/frontend/records/memory_card.h"
#include "game/frontend/records/save_image.h"
#include "game/frontend/screens/menu_pictures.h"
#include "game/frontend/screens/menu_tables.h"
#include "game/frontend/screens/option_screens.h"
#include "game/runtime/display.h"
#include "game/runtime/pads.h"
#include "game/runtime/sound_effects.h"
#include "platform/card/memcard.h"

namespace {

using namespace option_parts;

constexpr i32 kWindowSlot = 3;
constexpr i32 kDeleteSlot = 4;
// Frames kept between the last answer and the end of a flow.
constexpr i32 kAfterAnswer = 13;

PacketTag* screen_entry() { return &g_front_ot[4]; }

// ---- Card flows ----------------------------------------------------------------------

constexpr i8 kLoadMessages[2][9] = {{20, 25, 12, 21, 7, 37, 0, 0, 36}, {20, 25, 13, 21, 29, 37, 0, 0, 36}};
// A card file that cannot be opened for writing (5) shows the card error,
// as a failed write does, and then "not saved".
constexpr i8 kSaveMessages[2][8] = {{17, 25, 12, 18, 7, 12, 15, 6}, {17, 25, 13, 18, 29, 13, 15, 28}};

// A load goes kLoadAsk, kLoadAnswer, then the steps from kStartAfterDelay to kResultAnswer; a save
// enters the same steps from kSaveAnswer. kWaitFinished is skipped when the check already ends
// with a result. The format steps are reached from a save's result, or directly by a flow started
// as neither load nor save.
enum CardStep : u8 {
    kLoadAsk,
    kLoadAnswer,
    kSaveAsk,
    kSaveAnswer,
    kStartAfterDelay,   // the checking message stays 15 frames before the operation starts
    kWaitChecked,       // the card is being checked
    kWaitFinished,      // the card is being read or written
    kResult,
    kResultAnswer,
    kFormatAsk,
    kFormatAnswer,
    kFormatCheck,
    kFormatErase,
    kMessages,          // shows the queued messages one after another, then finishes
    kFinishing,
};

// State of one card flow, run by card_operation_update. The steps wait as long as answer is
// negative, so code that goes on without a window has to put a value of 0 or more there itself.
struct CardOperation {
    MenuObject head;
    u8 flow;
    u8 step;
    u8 unasked;
    u8 overwrite;
    i8 answer;       // the answer of the window waited on
    i8 busy;         // the answer byte of a window the flow closes itself
    i8 status;
    u8 zoom_used;    // the first window zooms out of OptionModeState::zoom_start
    i16 timer;
    u8 finish;       // card_result when the flow ends
    u8 queued;
    u8 then_ask;     // after the queued messages: the save question again
    i8 queue[2];
};

// Gives the zoom rectangle to the first window only; the call marks it as used, so later windows
// get null.
const MenuRect* zoom_source(CardOperation* c) {
    if (c->zoom_used) return nullptr;
    c->zoom_used = 1;
    return &g_option_mode.zoom_start;
}

MessageWindow* open(CardOperation* c, i32 message, i32 initial = 0) {
    return message_window_open(kMenuOption, message, kWindowSlot, initial, zoom_source(c), &c->answer);
}

// Uses busy instead of answer, so that a progress window cannot be taken for an answer to a
// question.
void open_busy(CardOperation* c, i32 message) {
    message_window_open(kMenuOption, message, kWindowSlot, 0, zoom_source(c), &c->busy);
}

void close_busy(CardOperation* c) { c->busy = 0; }

// Only prepares the end: kFinishing counts the frames down and then hands the result to
// card_result. With 0 frames it does so on its first pass.
void finish(CardOperation* c, u8 result, i32 frames) {
    c->finish = result;
    c->timer = i16(frames);
    c->step = kFinishing;
}

// Shows the messages (-1: none) one after another; then the save question
// again, or the end of the flow.
void show_messages(CardOperation* c, i8 first, i8 second, bool then_ask) {
    c->queue[0] = first;
    c->queue[1] = second;
    c->queued = 0;
    c->then_ask = then_ask;
    // No window is open yet; 0 lets kMessages pass its wait for an answer and open the first
    // message.
    c->answer = 0;
    c->step = kMessages;
}

// The load results that need "not loaded" after their own message. Status 3 is left out because
// its own message in kLoadMessages is already that one (21).
bool bad_load(i32 status) { return status == 1 || status == 2 || status == 4 || status == 5 || status == 8; }

// One step of the flow per call. A step opens a window or starts work and sets the next step,
// which waits for the answer, the timer or g_card_status; the end is reported through card_result.
i32 card_operation_update(MenuObject* o) {
    auto* c = reinterpret_cast<CardOperation*>(o);
    OptionModeState& m = g_option_mode;
    // Read again at each call, so kFormatErase picks its error message by the type that
    // kFormatCheck has just queried.
    const bool pda = g_card_pda != 0;
    switch (c->step) {
    case kLoadAsk:
        open(c, kMsgAskLoad, 1);
        c->step = kLoadAnswer;
        return 0;
    case kLoadAnswer:
        if (c->answer < 0) return 0;
        // Answer 0 goes on with the load; another one ends the flow before the card is touched.
        if (c->answer != 0) {
            finish(c, kCardFlowFinished, 0);
            return 1;
        }
        open_busy(c, kMsgChecking);
        c->timer = 15;
        c->step = kStartAfterDelay;
        return 0;
    case kSaveAsk:
        // Used when a save is started again without its question: the answer 0 stands in for the
        // agreement. The flag is cleared, so a later return to kSaveAsk does open the window.
        if (c->unasked) {
            c->unasked = 0;
            c->answer = 0;
        } else {
            MessageWindow* w = open(c, kMsgAskSave, 1);
            if (m.exit_prompt) message_window_set_cancel(w, -1);
        }
        c->step = kSaveAnswer;
        return 1;
    case kSaveAnswer:
        if (c->answer < 0) return 0;
        if (c->answer != 0) {
            finish(c, kCardFlowFinished, kAfterAnswer);
            return 1;
        }
        // In the exit prompt an existing save is replaced without the separate overwrite question.
        if (m.exit_prompt) c->overwrite = 1;
        open_busy(c, kMsgChecking);
        c->timer = 15;
        c->step = kStartAfterDelay;
        return 0;
    case kStartAfterDelay:
        // With 15 set, fourteen calls return here and the fifteenth starts the card operation.
        if (--c->timer > 0) return 0;
        if (c->flow == kFlowLoad) card_read_start(0);
        else card_write_start(c->overwrite ? kCardMayOverwrite : 0);
        c->step = kWaitChecked;
        return 0;
    case kWaitChecked:
        // The status is negative while the card is at work. Below kCardStatusWriting it is still
        // being checked, from there up to -1 the transfer runs, and 0 or more is the final result.
        if (g_card_status < kCardStatusWriting) return 0;
        close_busy(c);
        if (g_card_status >= 0) {
            c->step = kResult;
            return 1;
        }
        open_busy(c, c->flow == kFlowLoad ? kMsgReading : kMsgWriting);
        c->timer = 0;
        c->step = kWaitFinished;
        return 0;
    case kWaitFinished:
        // Keeps the message up until the twentieth call even if the card is done sooner, so that
        // it does not just flash by.
        if (++c->timer < 20 || g_card_status < 0) return 0;
        close_busy(c);
        c->step = kResult;
        return 1;
    case kResult: {
        // Kept in the object because kResultAnswer chooses by it only after the window has been
        // answered, some frames later.
        c->status = g_card_status;
        i32 message;
        // The load table holds statuses 0-8 and the save table 0-7; anything above shows the card
        // error. The first index picks the PDA row: load status 4 gives message 7 for a card and
        // 29 for a PDA.
        if (c->flow == kFlowLoad) message = c->status <= 8 ? kLoadMessages[pda][c->status] : i32(kMsgCardError);
        else message = c->status <= 7 ? kSaveMessages[pda][c->status] : i32(kMsgCardError);
        open(c, message);
        c->step = kResultAnswer;
        return 0;
    }
    case kResultAnswer:
        if (c->answer < 0) return 0;
        // A load has no retry of its own: it ends after its result, with "not loaded" in between
        // for the statuses of bad_load.
        if (c->flow == kFlowLoad) {
            if (bad_load(c->status)) show_messages(c, kMsgNotLoaded, -1, false);
            else finish(c, kCardFlowFinished, kAfterAnswer);
            return 1;
        }
        switch (c->status) {
        case 0:
            option_saved_copy_take();
            finish(c, kCardFlowFinished, kAfterAnswer);
            return 1;
        case kCardNoMemory:
            finish(c, kCardFlowAgain, kAfterAnswer);
            return 1;
        case kCardCannotCreate:
            // The object turns into a format flow and keeps running. Because flow is no longer a
            // load, its messages end in kCardFlowAgain, on which the data screen starts the save
            // afresh.
            c->flow = kFlowFormat;
            c->step = kFormatAsk;
            return 1;
        case kCardExists:
            // Here a nonzero answer agrees, the reverse of the load and save questions, where 0
            // goes ahead. Agreeing repeats the write with kCardMayOverwrite; refusing returns to
            // the save question.
            c->overwrite = c->answer != 0;
            if (c->overwrite) {
                open_busy(c, kMsgChecking);
                c->timer = 15;
                c->step = kStartAfterDelay;
                return 0;
            }
            c->step = kSaveAsk;
            return 1;
        case 7:
            // A nonzero answer ends this object and has the data screen start a new save without
            // the question; 0 asks the question again within this one.
            if (c->answer != 0) finish(c, kCardFlowAgainUnasked, 15);
            else c->step = kSaveAsk;
            return 1;
        default:
            // Permission to overwrite does not outlast a failed attempt: the next try asks about
            // an existing save again, unless the exit prompt grants it.
            c->overwrite = 0;
            show_messages(c, kMsgNotSaved, -1, true);
            return 1;
        }
    case kFormatAsk:
        open(c, kMsgAskFormat, 0);
        c->step = kFormatAnswer;
        return 0;
    case kFormatAnswer:
        if (c->answer < 0) return 0;
        // 0 refuses the format and leads back to a newly asked save; any other answer goes on to
        // check the card.
        if (c->answer == 0) {
            finish(c, kCardFlowAgain, kAfterAnswer);
            return 1;
        }
        open_busy(c, kMsgChecking);
        c->timer = 30;
        c->step = kFormatCheck;
        return 0;
    case kFormatCheck:
        if (--c->timer > 0) return 0;
        c->status = i8(card_check());
        g_card_pda = card_type_query();
        close_busy(c);
        // The card is checked again before it is erased, since it may have been changed while the
        // question was open. Only the status that led to formatting allows the erase.
        if (c->status == kCardCannotCreate) {
            open_busy(c, kMsgFormatting);
            c->timer = 15;
            c->step = kFormatErase;
            return 0;
        }
        c->step = kFormatErase;
        // -1 tells kFormatErase that nothing is to be erased, only the status of the check
        // reported. A status of 0 there means that the card needs no format, and the save starts
        // again.
        c->timer = -1;
        return 1;
    case kFormatErase:
        if (c->timer >= 0) {
            if (--c->timer > 0) return 0;
            const i32 r = g_card_port.erase_slot(0);
            // The port's -1 is turned into kCardIoFailed so that the switch below finds it; other
            // results are used as they are.
            c->status = i8(r == -1 ? kCardIoFailed : r);
            close_busy(c);
        }
        switch (c->status) {
        case 0:
            // The user has already agreed to save, so after the format the save runs again without
            // its question.
            finish(c, kCardFlowAgainUnasked, kAfterAnswer);
            break;
        case 1:
            show_messages(c, kMsgNoCard, kMsgFormatFailed1, false);
            break;
        case kCardIoFailed:
            show_messages(c, pda ? kMsgPdaError : kMsgCardError, kMsgFormatFailed, false);
            break;
        default:
            show_messages(c, kMsgFormatFailed, -1, false);
            break;
        }
        return 1;
    case kMessages:
        if (c->answer < 0) return 0;
        // One message is opened per answer. An entry of -1 ends the queue early: {kMsgNotLoaded,
        // -1} shows one window, {kMsgNoCard, kMsgFormatFailed1} shows two.
        if (c->queued < 2 && c->queue[c->queued] >= 0) {
            open(c, c->queue[c->queued++]);
            return 0;
        }
        if (c->then_ask) c->step = kSaveAsk;
        else finish(c, c->flow == kFlowLoad ? kCardFlowFinished : kCardFlowAgain, kAfterAnswer);
        return 1;
    case kFinishing:
        // The value is tested before it is lowered: 13 makes thirteen calls wait and the
        // fourteenth report the result.
        if (c->timer-- > 0) return 0;
        m.card_result = c->finish;
        o->update = nullptr;
        return 0;
    default:
        o->update = nullptr;
        return 0;
    }
}

// ---- Profile list --------------------------------------------------------------------

constexpr i32 kListPositions = 8;
// Position i lies at -210 + 60 * i, so the eight positions run from -210 to 210, evenly about the
// centre.
constexpr i32 kListX0 = -210, kListStep = 60, kListY = -8;
constexpr i32 kListCloseFrames = 12;

// The list of profiles. order holds slot numbers of g_profiles sorted by name, of which the first
// count are valid; cursor is a list position, not a slot, and positions from count on offer a new
// profile.
struct ProfileList {
    MenuObject head;
    Ptr32<PartList> parts;
    Ptr32<TextLines> text;
    Ptr32<MenuObject> blink;
    u8 order[kProfileCount];
    u8 count;
    i8 cursor;
    i16 timer;
};

const u8 kProfileListGroups[] = {kGrpProfileHeading, kGrpProfileNew, kPartListEnd};

// Packs the name with its first letter highest, so comparing the numbers sorts by letter: "AAA" is
// 0x414141 and "AAB" 0x414142. The value 0 marks an empty slot.
u32 name_value(const ProfileRecord& p) { return u32(p.name[0]) << 16 | u32(p.name[1]) << 8 | p.name[2]; }

MenuObject* profile_editor_start(i32 index, i32 cursor);

// Releases what the list draws with. Both callers change update straight after, since
// profile_list_input would still use these pointers.
void profile_list_end(ProfileList* l) {
    if (l->blink) l->blink->update = nullptr;
    part_list_free(l->parts.get());
    text_lines_free(l->text.get());
    l->parts = nullptr;
    l->text = nullptr;
    l->blink = nullptr;
}

i32 profile_list_closing(MenuObject* o) {
    auto* l = reinterpret_cast<ProfileList*>(o);
    if (l->timer-- > 0) return 0;
    g_option_mode.card_result = kCardFlowFinished;
    o->update = nullptr;
    return 0;
}

i32 profile_list_input(MenuObject* o) {
    auto* l = reinterpret_cast<ProfileList*>(o);
    const u16 keys = menu_pad_read(kMenuOption, 0);
    if (keys & padbit::Triangle) {
        se_play(4, 3);
        profile_list_end(l);
        l->timer = kListCloseFrames;
        o->update = profile_list_closing;
        return 0;
    }
    if (keys & padbit::Cross) {
        se_play(4, 4);
        ProfileRecord& edit = g_option_mode.edit_copy;
        // -1 stands for a profile that has no slot yet; editor_store looks for one when it is
        // confirmed.
        i32 index = -1;
        if (l->cursor < l->count) {
            index = l->order[l->cursor];
            edit = g_profiles[index];
        } else {
            edit = ProfileRecord{};
            std::memcpy(edit.name, "AAA", 3);
        }
        // An existing profile opens with the cursor on OK (4), a new one on its first letter (0).
        // The list then ends without setting card_result, which stays with the editor to report.
        profile_editor_start(index, index >= 0 ? 4 : 0);
        profile_list_end(l);
        o->update = nullptr;
        return 0;
    }
    if (keys & (padbit::Left | padbit::Right)) {
        // Adding 7 modulo 8 is one step back without a negative value: from position 0 it gives 7.
        l->cursor = i8((l->cursor + ((keys & padbit::Right) ? 1 : kListPositions - 1)) % kListPositions);
        se_play(4, 2);
    }
    const bool on_new = l->cursor >= l->count;
    // Only the "new" pictures can blink. On a profile the count is 0, and the yellow text below
    // shows the cursor instead.
    blink_move(l->blink.get(), kProfileNew + (on_new ? l->cursor : 0), on_new ? 1 : 0, kClutValue);
    part_list_link(l->parts.get(), screen_entry());
    for (i32 i = 0; i < l->count; ++i) {
        const ProfileRecord& p = g_profiles[l->order[i]];
        const char name[4] = {char(p.name[0]), char(p.name[1]), char(p.name[2]), 0};
        text_line_link(l->text.get(), i, kListX0 + kListStep * i, kListY, name,
                       i == l->cursor ? kFontClutYellow : kFontClutWhite, screen_entry());
    }
    return 0;
}

// Lets one update pass without reading the pad, so that the press that opened the list does not
// choose in it as well.
i32 profile_list_begin(MenuObject* o) {
    o->update = profile_list_input;
    return 0;
}

// ---- Profile editor ------------------------------------------------------------------

constexpr char kNameAlphabet[] = " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-,.?!/()'\"";
constexpr i32 kAlphabetSize = sizeof kNameAlphabet - 1;
// The space, 26 letters, 10 digits and 10 marks.
static_assert(kAlphabetSize == 47);

// Cursor positions 0-2 are the three letters of the name, followed by the two buttons.
enum EditorCursor : i8 { kCursorDelete = 3, kCursorOk = 4, kEditorPositions = 5 };
enum EditorPhase : u8 { kEditing, kDeleteAsked, kDeleteWait, kEditorClosing };

// State of the editor. index is the slot in g_profiles or -1 for a new profile; letter holds
// positions in kNameAlphabet, not characters. The rest of the record being edited lies in
// OptionModeState::edit_copy.
struct ProfileEditor {
    MenuObject head;
    Ptr32<PartList> parts;
    Ptr32<TextLines> text;
    Ptr32<MenuObject> blink;
    i8 index;
    i8 cursor;
    i8 answer;
    u8 phase;
    i16 timer;
    u8 letter[3];
    u8 deleted;
};

const u8 kEditorGroups[] = {kGrpProfileHeading, kGrpEditorLabels, kGrpEditorButtons, kPartListEnd};
// The editor's list has the heading first.
constexpr i32 kEditorFirst = 1;
constexpr MenuRect kEditorRect = {0, 0, 320, 160};

// Inverse of kNameAlphabet. A character outside it becomes a space and is stored as one if the
// name is confirmed.
u8 alphabet_index(u8 c) {
    for (i32 i = 0; i < kAlphabetSize; ++i)
        if (u8(kNameAlphabet[i]) == c) return u8(i);
    return 0;  // shown as a space
}

bool holds_all_medals(const ProfileRecord& p) { return (p.medals & kMedalShipMask) == kMedalShipMask; }

// Frees the display and starts the closing count. editor_draw must not run after this, so callers
// return at once.
void editor_end(ProfileEditor* e, i32 frames) {
    if (e->blink) e->blink->update = nullptr;
    part_list_free(e->parts.get());
    text_lines_free(e->text.get());
    e->parts = nullptr;
    e->text = nullptr;
    e->blink = nullptr;
    e->timer = i16(frames);
    e->phase = kEditorClosing;
}

// Ranking entries carry their own copy of the name, which has to follow when the profile is
// renamed.
void rename_ranking_entries(i32 index, const u8 name[3]) {
    for (auto& mode : g_ranking_tables)
        for (auto& table : mode)
            for (RankingEntry& r : table)
                if (r.profile == index) std::memcpy(r.name, name, 3);
}

// Writes the edited copy into its slot and makes it the current profile. A new profile takes the
// first slot whose name value is 0; a name of three spaces is 0x202020, so such a slot still
// counts as taken.
void editor_store(ProfileEditor* e) {
    ProfileRecord& edit = g_option_mode.edit_copy;
    i32 index = e->index;
    if (index < 0) {
        for (i32 i = 0; i < i32(kProfileCount); ++i)
            if (name_value(g_profiles[i]) == 0) {
                index = i;
                break;
            }
        if (index < 0) return;  // every slot is taken: nothing to store
    }
    for (i32 i = 0; i < 3; ++i) edit.name[i] = u8(kNameAlphabet[e->letter[i]]);
    rename_ranking_entries(index, edit.name);
    g_profiles[index] = edit;
    g_settings.profile = i8(index);
}

// Detaches the profile from the rankings, whose entries keep their names, and picks the first
// other used slot as the current profile, or -1 if none is left. The record itself is emptied
// later, at the end of kDeleteWait.
void editor_delete(ProfileEditor* e) {
    const i32 index = e->index;
    if (index < 0) return;
    for (auto& mode : g_ranking_tables)
        for (auto& table : mode)
            for (RankingEntry& r : table)
                if (r.profile == index) r.profile = kNoProfile;
    if (g_settings.profile == index) {
        g_settings.profile = -1;
        // The deleted slot still has its name at this point, so it has to be excluded by number.
        for (i32 i = 0; i < i32(kProfileCount); ++i)
            if (i != index && name_value(g_profiles[i]) != 0) {
                g_settings.profile = i8(i);
                break;
            }
    }
}

void editor_draw(ProfileEditor* e) {
    const ProfileRecord& edit = g_option_mode.edit_copy;
    TextLines* t = e->text.get();
    PacketTag* entry = screen_entry();
    const bool on_button = e->cursor >= kCursorDelete;
    // On a button, cursor 3 or 4 becomes the DELETE or OK part after the heading. On a letter the
    // count is 0, and the letter's colour marks it.
    blink_move(e->blink.get(), kEditorFirst + kEditorDelete + (on_button ? e->cursor - kCursorDelete : 0),
               on_button ? 1 : 0, kClutItem);
    part_list_link(e->parts.get(), entry);
    for (i32 i = 0; i < 3; ++i) {
        const char c[2] = {kNameAlphabet[e->letter[i]], 0};
        text_line_link(t, i, 10 + 16 * i, -64, c, i == e->cursor ? kFontClutYellow : kFontClutWhite, entry);
    }
    // The record keeps its scores by mode; the screen shows the highest of them all.
    u32 best = 0;
    for (const auto& mode : edit.best_by_mode)
        for (u32 s : mode) best = std::max(best, s);
    char line[16];
    std::snprintf(line, sizeof line, "%010u", best);
    text_line_link(t, 3, 10, -44, line, kFontClutWhite, entry);
    // Capped so that the number stays within its four digits.
    std::snprintf(line, sizeof line, "%04u", std::min<u32>(edit.launches, 9999));
    text_line_link(t, 4, 10, -24, line, kFontClutWhite, entry);
    if (holds_all_medals(edit)) text_line_link(t, 5, 10, -4, "ENABLE", kFontClutWhite, entry);
    // Taken from the common settings, so this line is the same for every profile.
    if (g_settings.flags & kSettingsUnlockCard) text_line_link(t, 6, 10, 16, "ENABLE", kFontClutWhite, entry);
}

i32 profile_editor_update(MenuObject* o) {
    auto* e = reinterpret_cast<ProfileEditor*>(o);
    switch (e->phase) {
    case kEditing: {
        const u16 keys = menu_pad_read(kMenuOption, padbit::Left | padbit::Right | padbit::Cross);
        if (keys & padbit::Triangle) {
            se_play(4, 3);
            // Leaving this way drops the edits but still makes an existing profile the current
            // one.
            if (e->index >= 0) g_settings.profile = e->index;
            editor_end(e, kAfterAnswer);
            return 0;
        }
        if (keys & padbit::Cross) {
            if (e->cursor == kCursorOk) {
                se_play(4, 4);
                editor_store(e);
                editor_end(e, kAfterAnswer);
                return 0;
            }
            if (e->cursor == kCursorDelete) {
                se_play(4, 4);
                message_window_open(kMenuOption, kMsgAskDelete, kDeleteSlot, 0, &kEditorRect, &e->answer);
                e->phase = kDeleteAsked;
                return 0;
            }
        }
        if (keys & (padbit::Left | padbit::Right)) {
            // Five positions in a ring: adding 4 steps back, from the first letter to OK.
            e->cursor = i8((e->cursor + ((keys & padbit::Right) ? 1 : kEditorPositions - 1)) % kEditorPositions);
            se_play(4, 2);
        }
        if (e->cursor < 3 && (keys & (padbit::Up | padbit::Down))) {
            u8& l = e->letter[e->cursor];
            // Down goes forward through the alphabet and Up back, both wrapping: from the space
            // (0), Up gives 46, the last mark.
            l = u8((l + ((keys & padbit::Down) ? 1 : kAlphabetSize - 1)) % kAlphabetSize);
            se_play(4, 2);
        }
        editor_draw(e);
        return 0;
    }
    case kDeleteAsked:
        editor_draw(e);
        if (e->answer < 0) return 0;
        // In this window 1 means yes. The rankings and the current profile change at once, while
        // the record is emptied after the wait.
        e->deleted = e->answer == 1;
        if (e->deleted) editor_delete(e);
        e->timer = 14;
        e->phase = kDeleteWait;
        return 0;
    case kDeleteWait:
        // Counts down 14 calls. If nothing was deleted, the last one still draws and returns to
        // editing; after a deletion it goes on below to empty the record and close.
        if (--e->timer > 0 || !e->deleted) {
            // The packets are linked only while the editor keeps them.
            editor_draw(e);
            if (e->timer <= 0) e->phase = kEditing;
            return 0;
        }
        if (e->index >= 0) {
            ProfileRecord& p = g_profiles[e->index];
            // A zero name makes the slot free for editor_store, which later replaces the whole
            // record, so the other fields may stay.
            std::memset(p.name, 0, sizeof p.name);
            p.last_route = 0;
        }
        editor_end(e, kAfterAnswer);
        return 0;
    case kEditorClosing:
        if (e->timer-- > 0) return 0;
        g_option_mode.card_result = kCardFlowFinished;
        o->update = nullptr;
        return 0;
    default:
        o->update = nullptr;
        return 0;
    }
}

// edit_copy must be filled before the call, because the letters are taken from it. If no object
// can be made, the flow is reported as finished; otherwise the data screen would wait for it
// forever.
MenuObject* profile_editor_start(i32 index, i32 cursor) {
    auto* e = reinterpret_cast<ProfileEditor*>(option_object_create(kClassProfileEditor));
    if (!e) {
        g_option_mode.card_result = kCardFlowFinished;
        return nullptr;
    }
    e->index = i8(index);
    e->cursor = i8(cursor);
    for (i32 i = 0; i < 3; ++i) e->letter[i] = alphabet_index(g_option_mode.edit_copy.name[i]);
    PartList* list = part_list_build(kEditorGroups, g_option_groups);
    e->parts = list;
    e->text = text_lines_create();
    e->blink = blink_start(list, 0, 0);
    return &e->head;
}

// The editor opens on the press that chose it: it takes input from the next
// frame.
i32 profile_editor_begin(MenuObject* o) {
    o->update = profile_editor_update;
    return 0;
}

// ---- Data screen ---------------------------------------------------------------------

enum DataRow : i8 { kRowLoad, kRowSave, kRowProfile, kRowAutoSave, kDataRowCount };
// Outside kDataIdle the screen does not read the pad: it waits for card_result, for the auto-save
// answer or for the short delay after it.
enum DataPhase : u8 { kDataIdle, kDataFlow, kDataAutoSaveAsked, kDataAutoSaveWait };

struct DataScreen {
    ScreenBase base;
    u8 phase;
    i8 answer;
    i16 timer;
};

const u8 kDataGroups[] = {kGrpDataHeading, kGrpDataRows, kGrpDataValues, kPartListEnd};

// Shows or hides the whole screen. Everything is revealed first and then one of the two auto-save
// values hidden again, so the order of the calls matters.
void data_show(DataScreen* d, bool visible) {
    PartList* list = d->base.parts.get();
    parts_set_hidden(list, 0, list ? list->count : 0, !visible);
    if (!visible) return;
    const bool on = g_settings.flags & kSettingsAutoSave;
    parts_set_hidden(list, kDataAutoSave, 1, on);
    parts_set_hidden(list, kDataAutoSave + 1, 1, !on);
    blink_move(d->base.blink.get(), kDataRows + g_option_mode.data_row, 1, kClutItem);
}

// Starts the flow of the current row and puts the screen in kDataFlow. card_result is set to
// running beforehand, because data_input takes any other value as the end of the flow.
bool start_flow(DataScreen* d, bool unasked) {
    OptionModeState& m = g_option_mode;
    m.card_result = kCardFlowRunning;
    // The place of the chosen row, out of which the first window zooms; rows are 20 apart, so row
    // 2 gives y = 0.
    m.zoom_start = {-20, i16(-40 + 20 * m.data_row), 80, 13};
    MenuObject* o = nullptr;
    switch (m.data_row) {
    case kRowLoad:
        o = card_operation_start(kFlowLoad, false);
        break;
    case kRowSave:
        o = card_operation_start(kFlowSave, unasked);
        break;
    case kRowProfile:
        o = profile_list_start(-1);
        // The profile list takes the place of the screen, while the card flows open their windows
        // over it.
        if (o) data_show(d, false);
        break;
    default:
        break;
    }
    // With no object to report an end, this makes data_input return to idle on its next call.
    if (!o) m.card_result = kCardFlowFinished;
    d->phase = kDataFlow;
    d->base.busy = 1;
    return o != nullptr;
}

i32 data_closing(MenuObject* o);

i32 data_input(MenuObject* o) {
    auto* d = reinterpret_cast<DataScreen*>(o);
    if (!screen_opening(&d->base)) return 0;
    OptionModeState& m = g_option_mode;
    d->base.busy = d->phase != kDataIdle;
    switch (d->phase) {
    case kDataFlow:
        if (m.card_result == kCardFlowRunning) return 0;
        if (m.card_result == kCardFlowFinished) {
            d->phase = kDataIdle;
            data_show(d, true);
            return 0;
        }
        // The flow asked to be run again. data_row has not moved in the meantime, so the same flow
        // starts, with or without its question.
        start_flow(d, m.card_result == kCardFlowAgainUnasked);
        return 0;
    case kDataAutoSaveAsked:
        if (d->answer < 0) return 0;
        d->timer = kAfterAnswer;
        d->phase = kDataAutoSaveWait;
        return 0;
    case kDataAutoSaveWait:
        if (--d->timer > 0) return 0;
        // Answer 0 switches auto save on, any other off; the remaining flags are kept.
        g_settings.flags = u8(d->answer == 0 ? g_settings.flags | kSettingsAutoSave : g_settings.flags & ~kSettingsAutoSave);
        d->phase = kDataIdle;
        data_show(d, true);
        return 0;
    default:
        break;
    }
    const u16 keys = menu_pad_read(kMenuOption, 0);
    if (keys & padbit::Triangle) {
        screen_close(&d->base);
        o->update = data_closing;
        return 0;
    }
    i8& row = m.data_row;
    // Up and Left step back by adding 3 modulo 4, so LOAD wraps to AUTO SAVE.
    if (keys & (padbit::Up | padbit::Left)) row = i8((row + kDataRowCount - 1) % kDataRowCount);
    else if (keys & (padbit::Down | padbit::Right)) row = i8((row + 1) % kDataRowCount);
    if (keys & padbit::Cross) {
        se_play(4, 4);
        if (row == kRowAutoSave) {
            // The window starts on the choice that matches the present setting: 0 when auto save
            // is on, 1 when it is off.
            message_window_open(kMenuOption, kMsgAskAutoSave, kWindowSlot, (g_settings.flags & kSettingsAutoSave) ? 0 : 1,
                                nullptr, &d->answer);
            d->phase = kDataAutoSaveAsked;
            d->base.busy = 1;
        } else {
            start_flow(d, false);
        }
    }
    // Once the profile flow has started the screen has to stay hidden; showing it here would undo
    // what start_flow did.
    data_show(d, d->phase != kDataFlow || row != kRowProfile);
    return 0;
}

i32 data_closing(MenuObject* o) {
    auto* d = reinterpret_cast<DataScreen*>(o);
    if (!screen_closed(&d->base)) return 0;
    // The main menu is requested only after the closing has ended.
    g_option_mode.request = kRequestMainMenu;
    o->update = nullptr;
    return 0;
}

i32 data_start(MenuObject* o) {
    auto* d = reinterpret_cast<DataScreen*>(o);
    i8& row = g_option_mode.data_row;
    // The row is remembered outside this object, so it is brought into range before it selects a
    // part.
    row = i8(std::clamp<i32>(row, 0, kDataRowCount - 1));
    screen_begin(&d->base, kDataGroups, 1, kDataRows + row, 1);
    data_show(d, true);
    o->update = data_input;
    return 0;
}

}  // namespace

// Makes the object and chooses its first step; the work begins with its first update. Null means
// that none could be made, which start_flow turns into a finished flow.
MenuObject* card_operation_start(CardFlow flow, bool unasked) {
    auto* c = reinterpret_cast<CardOperation*>(option_object_create(kClassCardOperation));
    if (!c) return nullptr;
    c->flow = flow;
    c->unasked = unasked;
    c->step = flow == kFlowLoad ? kLoadAsk : flow == kFlowSave ? kSaveAsk : kFormatAsk;
    return &c->head;
}

// Builds the sorted list of used slots and its display. The cursor goes to the preselected
// profile, else to the current one, else to the first position; -1 asks for no preselection.
MenuObject* profile_list_start(i32 preselected) {
    auto* l = reinterpret_cast<ProfileList*>(option_object_create(kClassProfileList));
    if (!l) return nullptr;
    for (u32 i = 0; i < kProfileCount; ++i)
        if (name_value(g_profiles[i]) != 0) l->order[l->count++] = u8(i);
    // Stable, so profiles with the same name stay in slot order.
    std::stable_sort(l->order, l->order + l->count,
                     [](u8 a, u8 b) { return name_value(g_profiles[a]) < name_value(g_profiles[b]); });
    auto position = [&](i32 index) -> i32 {
        for (i32 i = 0; i < l->count; ++i)
            if (l->order[i] == index) return i;
        return -1;
    };
    i32 cursor = position(preselected);
    if (cursor < 0) cursor = position(g_settings.profile);
    l->cursor = i8(std::max(cursor, 0));
    PartList* list = part_list_build(kProfileListGroups, g_option_groups);
    l->parts = list;
    l->text = text_lines_create();
    parts_set_hidden(list, kProfileNew, kListPositions, true);
    // Shows "new" only from the first free position on: with 3 profiles, at positions 3-7.
    parts_set_hidden(list, kProfileNew + l->count, kListPositions - l->count, false);
    l->blink = blink_start(list, 0, 0);
    return &l->head;
}

// Each row pairs the first update function with the size of the object. The extern declarations in
// menu_tables.h are needed here, since a const object at namespace scope would otherwise be local
// to this source.
const MenuClassRow g_data_screen_class = {data_start, sizeof(DataScreen)};
const MenuClassRow g_card_operation_class = {card_operation_update, sizeof(CardOperation)};
const MenuClassRow g_profile_list_class = {profile_list_begin, sizeof(ProfileList)};
const MenuClassRow g_profile_editor_class = {profile_editor_begin, sizeof(ProfileEditor)};
