#include "game/frontend/records/memory_card.h"

#include <cstring>
#include "game/frontend/records/save_image.h"
#include "game/runtime/data_files.h"
#include "game/runtime/heap.h"
#include "game/runtime/pads.h"
#include "game/runtime/records.h"
#include "game/runtime/task.h"
#include "host/le_bytes.h"
#include "host/ptr32.h"
#include "platform/card/memcard.h"

// The substitutes' requests take no arguments: the slot and the
// indication's arguments of the console service are not needed here.
const CardPort kCardPortReal = {
    .report_ready = memcard_report_ready,
    .last_result = memcard_last_result,
    .create = memcard_create,
    .read = memcard_read,
    .write = memcard_write,
    .close = memcard_close,
    .type_query = card_request_done_19,
    .poll_result = card_poll_result,
    .indication_on = card_request_done_6,
    .indication_off = card_request_done_7,
    .erase_slot = memcard_erase_slot,
};
CardPort g_card_port = kCardPortReal;

u8 g_card_op_flags = 0;
u8 g_card_pda = 0;

namespace {

constexpr i32 kSlot = 0;
constexpr i32 kMainFileBlocks = 1;
constexpr i32 kPdaFileBlocks = 14;
constexpr i32 kPdaData = 36;  // "opt/pda.bin", loaded with the option mode's resource set
constexpr u32 kPdaDataHeader = 12;

// Repeats a card request once a frame until the card layer takes it.
template <class Request>
i32 until_taken(Request request) {
    i32 r;
    while ((r = request()) == 0) task_wait(1);
    return r;
}

// The result of the last card command, once it has finished.
i32 last_result() {
    i32 command = 0, result = 0;
    until_taken([&] { return g_card_port.last_result(1, &command, &result); });
    return result;
}

void transfer_indication(bool on) {
    if (on) until_taken([] { return g_card_port.indication_on(); });
    else until_taken([] { return g_card_port.indication_off(); });
}

// The data of "opt/pda.bin": its third word counts the words that follow its
// first 12 bytes. The count is held to the loaded data (the file lies in the
// resource area), and the write is padded with zeros to whole sectors.
i32 write_pda_file() {
    const u8* data = reinterpret_cast<const u8*>(g_resource_files[kPdaData].data.get());
    const u8* end = reinterpret_cast<const u8*>(resource_area_end());
    u32 bytes = 0;
    if (data && data >= reinterpret_cast<const u8*>(resource_area_start()) && data + kPdaDataHeader <= end) {
        const u64 asked = u64(host::load_le32(data + 8)) * 4;
        const u64 room = u64(end - data) - kPdaDataHeader;
        bytes = u32(asked < room ? asked : room);
    }
    const u32 padded = (bytes + kCardSector - 1) / kCardSector * kCardSector;
    u8* buffer = static_cast<u8*>(mem_alloc(padded));
    if (!buffer) return kCardNoMemory;
    if (bytes) std::memcpy(buffer, data + kPdaDataHeader, bytes);
    until_taken([&] { return g_card_port.write(kSlot, kPdaFileName, buffer, 0, i32(padded)); });
    // The written file replaces the old one when it is closed.
    g_card_port.close();
    mem_free(buffer);
    return last_result();
}

i32 write_save_image() {
    save_image_store();
    until_taken([] { return g_card_port.write(kSlot, kSaveFileName, g_save_image, 0, i32(kSaveImageSize)); });
    g_card_port.close();
    return last_result();
}

}  // namespace

i32 card_check() {
    until_taken([] { return g_card_port.report_ready(kSlot); });
    return last_result();
}

u8 card_type_query() {
    until_taken([] { return g_card_port.type_query(); });
    u32 command = 0, word = 0;
    while (g_card_port.poll_result(0, &command, &word) != 1) task_wait(1);
    return word == 0 ? 1 : 0;
}

namespace {

i32 write_operation() {
    const bool second = g_card_op_flags & kCardSecondFile;
    g_card_op_flags = u8(g_card_op_flags & ~kCardSecondFile);
    g_card_pda = 0;
    g_card_status = kCardStatusChecking;
    const i32 check = card_check();
    const u8 pda = card_type_query();
    if (second && !pda) return check;
    g_card_pda = pda;
    if (check != 0 && check != 3) return check;
    if ((g_card_op_flags & kCardOverwriteOld) && check != 3) g_card_op_flags |= kCardMayOverwrite;
    if (second) transfer_indication(true);
    const i32 created =
        g_card_port.create(kSlot, second ? kPdaFileName : kSaveFileName, second ? kPdaFileBlocks : kMainFileBlocks);
    if (created != 0 && !(created == kCardExists && (g_card_op_flags & kCardMayOverwrite))) {
        if (second) transfer_indication(false);
        return created;
    }
    g_card_status = kCardStatusWriting;
    const i32 result = second ? write_pda_file() : write_save_image();
    if (second) transfer_indication(false);
    return result;
}

i32 read_operation() {
    g_card_pda = 0;
    u8* buffer = static_cast<u8*>(mem_alloc(kSaveImageSize));
    if (!buffer) return kCardNoMemory;
    g_card_status = kCardStatusChecking;
    const i32 check = card_check();
    g_card_pda = card_type_query();
    if (check != 0 && check != 3) {
        mem_free(buffer);
        return check;
    }
    g_card_status = kCardStatusReading;
    until_taken([&] { return g_card_port.read(kSlot, kSaveFileName, buffer, 0, i32(kSaveImageSize)); });
    i32 status = last_result();

    u8 record[kCardSector];
    bool record_read = false;
    if (g_card_pda) {
        until_taken([&] { return g_card_port.read(kSlot, kPdaFileName, record, kPdaRecordAt, kCardSector); });
        record_read = last_result() == 0;
    }
    if (status == 0) status = save_image_accept(buffer, g_card_op_flags & kCardOnlyAutoSave);
    // The second file's record counts even when the save was refused.
    if (record_read) pda_record_apply(record);
    mem_free(buffer);
    return status;
}

}  // namespace

namespace {

void* card_operation_start(u8 flags, TaskEntry* body) {
    g_card_op_flags = flags;
    g_card_status = kCardStatusRequested;
    void* task = task_create(kTaskCallOverlay, fn_addr32(body), 0);
    if (!task) g_card_status = i8(kCardIoFailed);
    return task;
}

}  // namespace

void* card_write_start(u8 flags) { return card_operation_start(flags, card_write_save); }
void* card_read_start(u8 flags) { return card_operation_start(flags, card_read_save); }

// The card file is closed before the status is set, so that a write whose
// file could not replace the old one reports it, and so that a caller that
// sees the status finds the card free.
void card_write_save(void*, u32) {
    const i32 status = write_operation();
    g_card_port.close();
    g_card_status = i8(status);
}

void card_read_save(void*, u32) {
    const i32 status = read_operation();
    g_card_port.close();
    g_card_status = i8(status);
}

u16 card_record_crc(const u8* bytes, i32 length) {
    u32 crc = 0xFFFF;
    for (i32 i = 0; i < length; ++i) {
        crc ^= bytes[i];
        for (int b = 0; b < 8; ++b) crc = (crc & 1) ? (crc >> 1) ^ 0x8408 : crc >> 1;
    }
    return u16(~crc);
}

void pda_record_apply(const u8* block) {
    if (card_record_crc(block, 12) != host::load_le16(block + 12)) return;
    const u32 value = host::load_le32(block);
    if (value > g_settings.pda_best) g_settings.pda_best = value;
    if (block[8] != 0) {
        if (!(g_settings.flags & kSettingsUnlockCard)) g_settings.flags |= kSettingsUnlockCard | kSettingsUnlockNew;
        else g_settings.flags |= kSettingsUnlockCard;
    }
}
