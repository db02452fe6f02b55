// The card operations: writing and reading the save image (and the second
// card file of PDA-type cards) as cooperative tasks (kTaskCallOverlay) that
// report progress in g_card_status (game/runtime/records.h):
//   -4 requested, -3 checking the card, -2 writing, -1 reading (any negative
//   value: still running), 0 done, positive: the failure code
//   (1 no card (its folder cannot be made), 2 read or write error, 3 no
//   memory, 4 cannot create (an unformatted card), 5 cannot open (on
//   reading: no save; on writing: the save was refused), 6 exists and may
//   not be overwritten, 8 damaged save).
// Callers start one operation, then poll g_card_status once a frame until it
// is no longer negative. Card slot 0 only.
//
// A request the card layer refuses is repeated once a frame. A save is
// written to a temporary file that replaces the old one only when the whole
// write succeeded (platform/card/memcard.h): an interrupted or failed write
// leaves the previous save as it was.
#pragma once
#include "host/types.h"

inline constexpr i8 kCardStatusRequested = -4;
inline constexpr i8 kCardStatusChecking = -3;
inline constexpr i8 kCardStatusWriting = -2;
inline constexpr i8 kCardStatusReading = -1;

// g_card_op_flags.
inline constexpr u8 kCardMayOverwrite = 0x01;  // an existing main file may be overwritten
inline constexpr u8 kCardSecondFile = 0x02;    // (writing) the second file instead of the save image
inline constexpr u8 kCardOnlyAutoSave = 0x04;  // (reading) keep a save only when its auto-save is on
inline constexpr u8 kCardOverwriteOld = 0x08;  // (writing) may overwrite unless the card is new

inline constexpr const char* kPdaFileName = "BASLPMP52817DEDOV";
inline constexpr u32 kPdaRecordAt = 768;

// The card services the operations call (platform/card/memcard.h and the
// card request substitutes of game/runtime/pads.h). Tests put a scripted
// card in their place (card type, check results, refused requests) and
// restore the real one.
struct CardPort {
    i32 (*report_ready)(i32 slot);
    i32 (*last_result)(i32 slot, i32* command, i32* result);
    i32 (*create)(i32 slot, const char* name, i32 blocks);
    i32 (*read)(i32 slot, const char* name, void* buffer, i32 offset, i32 size);
    i32 (*write)(i32 slot, const char* name, const void* buffer, i32 offset, i32 size);
    void (*close)();
    i32 (*type_query)();                 // the card-type request
    i32 (*poll_result)(i32 mode, u32* command, u32* word);
    i32 (*indication_on)();              // transfer indication of a PDA card
    i32 (*indication_off)();
    i32 (*erase_slot)(i32 slot);         // formatting: 0 done, else the failure
};
extern const CardPort kCardPortReal;
extern CardPort g_card_port;

extern u8 g_card_op_flags;
// 1 when the card-type query of the last operation reported a PDA card.
extern u8 g_card_pda;

// Store the flags, set g_card_status to -4 and start the task; return what
// task_create returns (null when no task slot is free: g_card_status then
// holds 2, a card error, so that no caller waits for a task that never runs).
void* card_write_start(u8 flags);
void* card_read_start(u8 flags);
// The card check and the card-type query as the operations make them
// (tasks only: a refused request is repeated a frame later): the check's
// result (0 ready, 3 a new card, other codes a failure), and 1 for a PDA
// card.
i32 card_check();
u8 card_type_query();
// The task bodies.
void card_write_save(void* params, u32 arg);
void card_read_save(void* params, u32 arg);

// CRC-16 as the second file's record carries it: reflected polynomial
// 0x8408, initial 0xFFFF, complemented; a length below 1 gives 0.
u16 card_record_crc(const u8* bytes, i32 length);
// The 128-byte block of the second file's record: when its CRC holds, raises
// pda_best to its value and takes its unlock (settings flag bit 5, and bit 6
// when bit 5 was clear). A block whose CRC fails changes nothing.
void pda_record_apply(const u8* block);
