/*
 * Runs the load and save dialogs around the card tasks, waiting frame by frame, so both must be
 * called from a task. Each starts an operation, polls g_card_status and turns the final code into
 * a message number by table. Dialog and window share an answer byte: -1 while undecided, 0 or more
 * once answered, and the dialog writes 0 itself to close a progress message. The pool has to run
 * during these waits, or no window would move on.
 */
#include "game/frontend/card_dialogs.h"

#include "game/frontend/records/memory_card.h"
#include "game/frontend/records/save_image.h"
#include "game/frontend/screens/menu_objects.h"
#include "game/frontend/screens/menu_tables.h"
#include "game/runtime/data_files.h"
#include "game/runtime/display.h"
#include "game/draw2d/transition.h"
#include "game/runtime/records.h"
#include "game/runtime/resource_sets.h"
#include "game/runtime/task.h"
#include "platform/card/memcard.h"

namespace {

constexpr i32 kAutoSavePack = 224;  // rslt/autosave.bin
constexpr i32 kPictureFrames = 210;
constexpr i32 kFadeInFrames = 15;
constexpr i32 kFadeOutFrames = 16;

// Load dialog messages.
constexpr i32 kLoadClosing = 3;
constexpr i32 kLoadReading = 5;
// Save dialog messages.
constexpr i32 kSaveAskRetry = 0;
constexpr i32 kSaveFormatting = 3;
constexpr i32 kSaveFormatFailed1 = 4;
constexpr i32 kSaveFormatFailed = 5;
constexpr i32 kSaveWriting = 9;
constexpr i32 kSaveNotSaved = 11;
constexpr i32 kSaveAskFormat = 15;
constexpr i32 kSaveChecking = 16;

// The column is the card status and the second row is for PDA cards; -1 means no message. Status 2
// gives message 1 on a plain card and 2 on a PDA card.
constexpr i8 kLoadTable[2][9] = {{-1, -1, 1, 3, 0, -1, -1, -1, 6}, {-1, -1, 2, 3, 4, -1, -1, -1, 6}};
// A card file that cannot be opened for writing (5) is a write error: it
// says so and that nothing was saved, as the other failed writes do.
constexpr i8 kSaveTable[2][8] = {{10, 12, 6, 11, 2, 6, 8, 1}, {10, 12, 7, 11, 14, 7, 8, 13}};
constexpr i8 kFormatFailureTable[2][2] = {{12, 12}, {6, 7}};

// Runs the dialog's pool and waits a frame, n times.
void card_dialog_wait(MenuCopy copy, i32 n) {
    for (i32 i = 0; i < n; ++i) {
        menu_pool_run(copy);
        task_wait(1);
    }
}

// The answer is taken by reference because the window changes it while the pool runs; a copy would
// stay at -1 and the loop would not end.
i8 wait_answer(MenuCopy copy, const i8& answer) {
    while (answer < 0) card_dialog_wait(copy, 1);
    return answer;
}

// Opens a message and waits for its answer.
i8 ask(MenuCopy copy, i32 message, i32 initial = 0) {
    i8 answer = -1;
    message_window_open(copy, message, g_menu_copies[copy].window_slot, initial, nullptr, &answer);
    return wait_answer(copy, answer);
}

// One start-up picture: fades in, stays, fades out.
void picture_screen(const u16* resources, u8 group) {
    resource_set_load(resources);
    const u8 list[] = {group, kPartListEnd};
    PartList* parts = part_list_build(list, g_card_groups);
    task_create(-kTaskTransition, 0, 0);
    task_wait(1);
    transition_start(0, kFadeInFrames, 0);
    // The picture is linked again for each of the 210 frames. The fade-out starts when 15 are
    // left, after 195 frames, and the parts are freed three frames after the transition task is
    // killed.
    for (i32 left = kPictureFrames; left > 0; --left) {
        if (left == kFadeInFrames) transition_start(1, kFadeOutFrames, 0);
        part_list_link(parts, &g_front_ot[4]);
        task_wait(1);
    }
    task_kill(kTaskTransition);
    task_wait(3);
    display_set_512();
    part_list_free(parts);
}

// Works because the running states rise from -4 to -1 and results are 0 or more. Waiting for -2
// therefore also ends when the check fails with a positive code.
void wait_card_status(MenuCopy copy, i32 below) {
    while (g_card_status < below) card_dialog_wait(copy, 1);
}

}  // namespace

i32 card_load_message(i32 status, bool pda) {
    if (status < 0 || status > 8) return -1;
    return kLoadTable[pda ? 1 : 0][status];
}

i32 card_save_message(i32 status, bool pda) {
    // A code outside the table is shown as a read or write error, so the caller always gets a
    // valid message number.
    if (status < 0 || status > 7) status = kCardIoFailed;
    return kSaveTable[pda ? 1 : 0][status];
}

i32 card_format_failure_message(i32 code, bool pda) {
    return kFormatFailureTable[code == 2 ? 1 : 0][pda ? 1 : 0];
}

void card_load_dialog() {
    constexpr MenuCopy kCopy = kMenuLoadDialog;
    menu_pool_init(kCopy);
    picture_screen(g_resource_set_card1, kCardGrpStartupFirst);
    picture_screen(g_resource_set_card2, kCardGrpStartupSecond);

    i8 reading = -1;
    message_window_open(kCopy, kLoadReading, g_menu_copies[kCopy].window_slot, 0, nullptr, &reading);
    card_dialog_wait(kCopy, 30);
    card_read_start(kCardOnlyAutoSave);
    wait_card_status(kCopy, 0);
    const i32 status = g_card_status;
    // The reading message closes (with its zoom) before the next one opens.
    reading = 0;
    // Status 3 would map to message 3, which is the closing message opened below, so asking here
    // would show it twice.
    if (status != kCardNoMemory) {
        const i32 message = card_load_message(status, g_card_pda);
        // Success, no card (1) and no save (5) end quietly; the 20 frames let the reading window
        // finish closing.
        if (message < 0) {
            card_dialog_wait(kCopy, 20);
            return;
        }
        ask(kCopy, message);
    }
    i8 answer = -1;
    MessageWindow* w = message_window_open(kCopy, kLoadClosing, g_menu_copies[kCopy].window_slot, 0, nullptr, &answer);
    message_window_set_zoom_target(w, kLayoutPoint);
    wait_answer(kCopy, answer);
    card_dialog_wait(kCopy, 15);
}

void card_save_dialog() {
    constexpr MenuCopy kCopy = kMenuSaveDialog;
    if (!(g_settings.flags & kSettingsAutoSave)) return;
    const i32 slot = g_menu_copies[kCopy].window_slot;
    u8 op = kCardOverwriteOld;
    bool retry = false, declined = false;
    // The answer bytes of the windows the dialog closes itself: a window
    // reads its byte until it has closed, so they live as long as the dialog.
    i8 checking = -1, writing = -1, formatting = -1;
    g_card_status = 0;
    texture_pack_load(kAutoSavePack);
    display_set_512();
    menu_pool_init(kCopy);
    g_menu_systems[kCopy].previous_window = kLayoutPoint;

    for (bool done = false; !done;) {
        if (retry) {
            i8 answer = -1;
            MessageWindow* w = message_window_open(kCopy, kSaveAskRetry, slot, 1, nullptr, &answer);
            message_window_set_cancel(w, -1);
            message_window_set_zoom_target(w, kLayoutPoint);
            if (wait_answer(kCopy, answer) != 0) {
                declined = true;
                break;
            }
            // After a failure the overwrite permission is withdrawn, so an existing save comes
            // back as kCardExists and the player is asked before it is replaced.
            op = 0;
        }
        message_window_open(kCopy, kSaveChecking, slot, 0, nullptr, &checking);
        card_dialog_wait(kCopy, 15);
        card_write_start(op);
        card_dialog_wait(kCopy, 1);
        wait_card_status(kCopy, kCardStatusWriting);
        checking = 0;
        // A failed check or create has already set a positive code, and the writing message is
        // then skipped. Otherwise it stays for at least 15 frames, however fast the write is.
        if (g_card_status < 0) {
            message_window_open(kCopy, kSaveWriting, slot, 0, nullptr, &writing);
            card_dialog_wait(kCopy, 15);
            wait_card_status(kCopy, 0);
            writing = 0;
        }
        i32 status = g_card_status;
        i8 answer = -1;
        MessageWindow* w = message_window_open(kCopy, card_save_message(status, g_card_pda), slot, 0, nullptr, &answer);
        if (status == 0) message_window_set_zoom_target(w, kLayoutPoint);
        wait_answer(kCopy, answer);

        if (status == 0) {
            card_dialog_wait(kCopy, 15);
            done = true;
        } else if (status == kCardExists && answer != 0) {
            // Status 0 here doesn't mean saved: it clears retry while done stays false, so the
            // loop writes again at once, now with permission. A 0 answer keeps status 6 and leads
            // to the retry question.
            op = kCardOverwriteOld;
            status = 0;
        } else if (status == kCardCannotCreate && ask(kCopy, kSaveAskFormat) != 0) {
            message_window_open(kCopy, kSaveChecking, slot, 0, nullptr, &checking);
            // The check runs once, in the first pass, and 23 frames of waiting follow, so the
            // checking message can be read.
            for (i32 frames = 0;; ++frames) {
                if (frames == 0) {
                    status = card_check();
                    g_card_pda = card_type_query();
                }
                if (frames >= 23) break;
                card_dialog_wait(kCopy, 1);
            }
            checking = 0;
            // The card is erased only if this second check still reports it as unformatted. If it
            // now reports 0, the loop goes straight to another write.
            if (status == kCardCannotCreate) {
                message_window_open(kCopy, kSaveFormatting, slot, 0, nullptr, &formatting);
                card_dialog_wait(kCopy, 17);
                status = g_card_port.erase_slot(0);
                formatting = 0;
                if (status == 0) {
                    retry = false;
                    continue;
                }
            }
            if (status == 1 || status == 2) {
                ask(kCopy, card_format_failure_message(status, g_card_pda));
                ask(kCopy, status == 1 ? kSaveFormatFailed1 : kSaveFormatFailed);
                // Codes 1 and 2 have had their own two messages; changing them to 4 skips the
                // not-saved message below but still leads to the retry question.
                status = kCardCannotCreate;
            }
        }
        if (status == kCardNoFolder || status == kCardIoFailed || status == kCardCannotOpen || status == 7)
            ask(kCopy, kSaveNotSaved);
        retry = status != 0;
    }
    // A finished save has already waited its 15 frames inside the loop; a declined retry left by
    // break and needs them here, before the display mode changes.
    if (declined) card_dialog_wait(kCopy, 15);
    display_set_320();
}
