#include "game/runtime/resource_sets.h"

const u16 g_resource_set_attract[] = {
    kSetWhole | 51,  // prg/prgAtrct.bin
    2,  // atrct/t_net0.bin
    1,  // atrct/atrct.bin
    10,  // com/delpl.bin
    kSetBank | 21,  // sound bank 21
    0,
};

const u16 g_resource_set_title[] = {
    kSetWhole | 57,  // prg/prgTitle.bin
    238,  // title/title.bin
    kSetBank | 4,  // sound bank 4
    0,
};

const u16 g_resource_set_options[] = {
    kSetWhole | 53,  // prg/prgOpt.bin
    kSetWhole4 | 36,  // opt/pda.bin
    35,  // opt/opt.bin
    kSetBank | 4,  // sound bank 4
    0,
};

const u16 g_resource_set_select[] = {
    kSetWhole | 56,  // prg/prgSel.bin
    60,  // ps/select.bin
    kSetBank | 4,  // sound bank 4
    kSetBank | 5,  // sound bank 5
    0,
};

const u16 g_resource_set_results[] = {
    kSetWhole | 55,  // prg/prgRslt.bin
    225,  // rslt/result.bin
    kSetBank | 4,  // sound bank 4
    0,
};

const u16 g_resource_set_ranking[] = {
    kSetWhole | 54,  // prg/prgRank.bin
    223,  // rank/rank.bin
    0,
};

const u16 g_resource_set_ending1[] = {
    kSetWhole | 52,  // prg/prgEnd.bin
    10,  // com/delpl.bin
    31,  // end1/end1.bin
    kSetBank | 22,  // sound bank 22
    kSetBank | 23,  // sound bank 23
    0,
};

const u16 g_resource_set_ending2[] = {
    kSetWhole | 52,  // prg/prgEnd.bin
    32,  // end2/end2.bin
    33,  // end2/scr10.bin
    kSetBank | 22,  // sound bank 22
    kSetBank | 23,  // sound bank 23
    0,
};

const u16 g_resource_set_card1[] = {
    270,  // tim/t_sig.bin
    0,
};

const u16 g_resource_set_card2[] = {
    kSetWhole | 59,  // prg/prgAuld.bin
    224,  // rslt/autosave.bin
    234,  // tim/t_mark.bin
    kSetBank | 4,  // sound bank 4
    0,
};

namespace {

// The stage sets. Each starts with the stage's program file, lists its scene
// file and the enemy and model files its objects use (its own folder's, then
// the common ones), then its "zz" file (the "p" variant with the alternative
// stage packs; the special mode has its "s" files) and ends with its sound
// bank. Common files of every stage: the item models (com/item.bin, or
// com/itemS.bin in the special mode), the item carrier (com/itemc.bin) and
// the missile (com/miss.bin); the original mode adds the warning flyer
// (com/e99np.bin). The stage-6 hatches take their models from r6/scr6S.bin
// in both modes; the scripts of stages 4, 14 and 15 read the original scene
// file in both modes.
constexpr u16 kOriginalStage1[] = {
    kSetWhole | 37,  // prg/prg1.bin
    65,  // r1/scr1.bin
    61,  // r1/e12hmR1.bin
    62,  // r1/ene30R1.bin
    63,  // r1/ene51R1.bin
    64,  // r1/m21crR1.bin
    67,  // r1/t_net1.bin
    10,  // com/delpl.bin
    13,  // com/e09.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    21,  // com/miss.bin
    kSetVariant | 68,  // r1/zz1.bin
    kSetBank | 7,  // sound bank 7
    0,
};

constexpr u16 kOriginalStage2[] = {
    kSetWhole | 44,  // prg/prg2.bin
    127,  // r2/scr2.bin
    110,  // r2/e05.bin
    111,  // r2/e06r2.bin
    112,  // r2/e12hmR2.bin
    113,  // r2/e38acR2.bin
    114,  // r2/e50cmR2.bin
    115,  // r2/e53r2.bin
    116,  // r2/e54r2.bin
    117,  // r2/ene08R2.bin
    118,  // r2/ene17R2.bin
    119,  // r2/ene32.bin
    120,  // r2/m00.bin
    121,  // r2/m01wcR2.bin
    122,  // r2/m05mhR2.bin
    123,  // r2/m32r2.bin
    124,  // r2/piece.bin
    125,  // r2/r2obj.bin
    126,  // r2/salcanR2.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    19,  // com/m10zl.bin
    21,  // com/miss.bin
    175,  // r5/e61wf.bin
    kSetVariant | 129,  // r2/zz2.bin
    kSetBank | 11,  // sound bank 11
    0,
};

constexpr u16 kOriginalStage3[] = {
    kSetWhole | 45,  // prg/prg3.bin
    142,  // r3/scr3.bin
    133,  // r3/e03fw.bin
    134,  // r3/e06r3.bin
    135,  // r3/e18rc.bin
    136,  // r3/e19.bin
    137,  // r3/e38acR3.bin
    138,  // r3/e50cmR3.bin
    139,  // r3/e54r3.bin
    140,  // r3/m09.bin
    141,  // r3/m31rlR3.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    19,  // com/m10zl.bin
    20,  // com/m44.bin
    21,  // com/miss.bin
    175,  // r5/e61wf.bin
    kSetVariant | 144,  // r3/zz3.bin
    kSetBank | 14,  // sound bank 14
    0,
};

constexpr u16 kOriginalStage4[] = {
    kSetWhole | 46,  // prg/prg4.bin
    164,  // r4/scr4.bin
    148,  // r4/e06r4.bin
    149,  // r4/e12hmR4.bin
    150,  // r4/e38acR4.bin
    151,  // r4/e50cmR4.bin
    152,  // r4/e53r4.bin
    153,  // r4/ene17R4.bin
    154,  // r4/ene20R4.bin
    155,  // r4/ene35R4.bin
    156,  // r4/ene36.bin
    157,  // r4/ene39.bin
    158,  // r4/m05mhR4.bin
    159,  // r4/m17.bin
    160,  // r4/m20ypR4.bin
    161,  // r4/m21crR4.bin
    162,  // r4/m32r4.bin
    163,  // r4/salcanR4.bin
    13,  // com/e09.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    21,  // com/miss.bin
    27,  // com/r4com.bin
    kSetVariant | 166,  // r4/zz4.bin
    kSetBank | 16,  // sound bank 16
    0,
};

constexpr u16 kOriginalStage5[] = {
    kSetWhole | 47,  // prg/prg5.bin
    182,  // r5/scr5.bin
    170,  // r5/e04rr.bin
    171,  // r5/e14wr.bin
    172,  // r5/e50cmR5.bin
    173,  // r5/e53r5.bin
    174,  // r5/e54r5.bin
    175,  // r5/e61wf.bin
    176,  // r5/ene02R5.bin
    177,  // r5/ene08R5.bin
    178,  // r5/ene20R5.bin
    179,  // r5/ene30R5.bin
    180,  // r5/m01wcR5.bin
    181,  // r5/m07.bin
    184,  // r5/w08r5.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    20,  // com/m44.bin
    21,  // com/miss.bin
    kSetVariant | 185,  // r5/zz5.bin
    kSetBank | 8,  // sound bank 8
    0,
};

constexpr u16 kOriginalStage6[] = {
    kSetWhole | 48,  // prg/prg6.bin
    203,  // r6/scr6.bin
    204,  // r6/scr6S.bin
    189,  // r6/e06r6.bin
    190,  // r6/e12hmR6.bin
    191,  // r6/e38acR6.bin
    192,  // r6/e50cmR6.bin
    193,  // r6/e52.bin
    194,  // r6/e53r6.bin
    195,  // r6/e60hs.bin
    196,  // r6/ene20R6.bin
    197,  // r6/ene35R6.bin
    198,  // r6/ene51R6.bin
    199,  // r6/m05mhR6.bin
    200,  // r6/m20ypR6.bin
    201,  // r6/m31rlR6.bin
    202,  // r6/m32r6.bin
    205,  // r6/w08r6.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    21,  // com/miss.bin
    175,  // r5/e61wf.bin
    kSetVariant | 206,  // r6/zz6.bin
    kSetBank | 13,  // sound bank 13
    0,
};

constexpr u16 kOriginalStage8[] = {
    kSetWhole | 49,  // prg/prg8.bin
    210,  // r8/scr8.bin
    211,  // r8/t_r8.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 212,  // r8/zz8.bin
    kSetBank | 9,  // sound bank 9
    0,
};

constexpr u16 kOriginalStage9[] = {
    kSetWhole | 50,  // prg/prg9.bin
    216,  // r9/boss9.bin
    217,  // r9/ene02R9.bin
    218,  // r9/t_r9.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 219,  // r9/zz9.bin
    kSetBank | 18,  // sound bank 18
    0,
};

constexpr u16 kOriginalStage12[] = {
    kSetWhole | 38,  // prg/prg12.bin
    72,  // r12/scr12.bin
    9,  // com/boss2.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 74,  // r12/zz12.bin
    kSetBank | 12,  // sound bank 12
    0,
};

constexpr u16 kOriginalStage13[] = {
    kSetWhole | 39,  // prg/prg13.bin
    79,  // r13/scr13.bin
    78,  // r13/boss3.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 81,  // r13/zz13.bin
    kSetBank | 15,  // sound bank 15
    0,
};

constexpr u16 kOriginalStage14[] = {
    kSetWhole | 40,  // prg/prg14.bin
    86,  // r14/scr14.bin
    85,  // r14/boss4.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    27,  // com/r4com.bin
    kSetVariant | 88,  // r14/zz14.bin
    kSetBank | 17,  // sound bank 17
    0,
};

constexpr u16 kOriginalStage15[] = {
    kSetWhole | 41,  // prg/prg15.bin
    93,  // r15/scr15.bin
    92,  // r15/boss1.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 95,  // r15/zz15.bin
    kSetBank | 10,  // sound bank 10
    0,
};

constexpr u16 kOriginalStage16[] = {
    kSetWhole | 42,  // prg/prg16.bin
    99,  // r16/scr16.bin
    9,  // com/boss2.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 101,  // r16/zz16.bin
    kSetBank | 12,  // sound bank 12
    0,
};

constexpr u16 kOriginalStage19[] = {
    kSetWhole | 43,  // prg/prg19.bin
    105,  // r19/boss19.bin
    14,  // com/e99np.bin
    15,  // com/item.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 106,  // r19/zz19.bin
    kSetBank | 18,  // sound bank 18
    0,
};

constexpr u16 kSpecialStage1[] = {
    kSetWhole | 37,  // prg/prg1.bin
    66,  // r1/scr1S.bin
    61,  // r1/e12hmR1.bin
    62,  // r1/ene30R1.bin
    63,  // r1/ene51R1.bin
    64,  // r1/m21crR1.bin
    67,  // r1/t_net1.bin
    10,  // com/delpl.bin
    13,  // com/e09.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    21,  // com/miss.bin
    kSetVariant | 70,  // r1/zz1s.bin
    kSetBank | 7,  // sound bank 7
    0,
};

constexpr u16 kSpecialStage2[] = {
    kSetWhole | 44,  // prg/prg2.bin
    128,  // r2/scr2S.bin
    110,  // r2/e05.bin
    111,  // r2/e06r2.bin
    112,  // r2/e12hmR2.bin
    113,  // r2/e38acR2.bin
    114,  // r2/e50cmR2.bin
    115,  // r2/e53r2.bin
    116,  // r2/e54r2.bin
    117,  // r2/ene08R2.bin
    118,  // r2/ene17R2.bin
    119,  // r2/ene32.bin
    120,  // r2/m00.bin
    121,  // r2/m01wcR2.bin
    122,  // r2/m05mhR2.bin
    123,  // r2/m32r2.bin
    124,  // r2/piece.bin
    125,  // r2/r2obj.bin
    126,  // r2/salcanR2.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    19,  // com/m10zl.bin
    21,  // com/miss.bin
    175,  // r5/e61wf.bin
    kSetVariant | 131,  // r2/zz2s.bin
    kSetBank | 11,  // sound bank 11
    0,
};

constexpr u16 kSpecialStage3[] = {
    kSetWhole | 45,  // prg/prg3.bin
    143,  // r3/scr3S.bin
    133,  // r3/e03fw.bin
    134,  // r3/e06r3.bin
    135,  // r3/e18rc.bin
    136,  // r3/e19.bin
    137,  // r3/e38acR3.bin
    138,  // r3/e50cmR3.bin
    139,  // r3/e54r3.bin
    140,  // r3/m09.bin
    141,  // r3/m31rlR3.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    19,  // com/m10zl.bin
    20,  // com/m44.bin
    21,  // com/miss.bin
    175,  // r5/e61wf.bin
    kSetVariant | 146,  // r3/zz3s.bin
    kSetBank | 14,  // sound bank 14
    0,
};

constexpr u16 kSpecialStage4[] = {
    kSetWhole | 46,  // prg/prg4.bin
    164,  // r4/scr4.bin
    165,  // r4/scr4S.bin
    148,  // r4/e06r4.bin
    149,  // r4/e12hmR4.bin
    150,  // r4/e38acR4.bin
    151,  // r4/e50cmR4.bin
    152,  // r4/e53r4.bin
    153,  // r4/ene17R4.bin
    154,  // r4/ene20R4.bin
    155,  // r4/ene35R4.bin
    156,  // r4/ene36.bin
    157,  // r4/ene39.bin
    158,  // r4/m05mhR4.bin
    159,  // r4/m17.bin
    160,  // r4/m20ypR4.bin
    161,  // r4/m21crR4.bin
    162,  // r4/m32r4.bin
    163,  // r4/salcanR4.bin
    13,  // com/e09.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    21,  // com/miss.bin
    27,  // com/r4com.bin
    kSetVariant | 168,  // r4/zz4s.bin
    kSetBank | 16,  // sound bank 16
    0,
};

constexpr u16 kSpecialStage5[] = {
    kSetWhole | 47,  // prg/prg5.bin
    183,  // r5/scr5S.bin
    170,  // r5/e04rr.bin
    171,  // r5/e14wr.bin
    172,  // r5/e50cmR5.bin
    173,  // r5/e53r5.bin
    174,  // r5/e54r5.bin
    175,  // r5/e61wf.bin
    176,  // r5/ene02R5.bin
    177,  // r5/ene08R5.bin
    178,  // r5/ene20R5.bin
    179,  // r5/ene30R5.bin
    180,  // r5/m01wcR5.bin
    181,  // r5/m07.bin
    184,  // r5/w08r5.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    20,  // com/m44.bin
    21,  // com/miss.bin
    kSetVariant | 187,  // r5/zz5s.bin
    kSetBank | 8,  // sound bank 8
    0,
};

constexpr u16 kSpecialStage6[] = {
    kSetWhole | 48,  // prg/prg6.bin
    204,  // r6/scr6S.bin
    189,  // r6/e06r6.bin
    190,  // r6/e12hmR6.bin
    191,  // r6/e38acR6.bin
    192,  // r6/e50cmR6.bin
    193,  // r6/e52.bin
    194,  // r6/e53r6.bin
    195,  // r6/e60hs.bin
    196,  // r6/ene20R6.bin
    197,  // r6/ene35R6.bin
    198,  // r6/ene51R6.bin
    199,  // r6/m05mhR6.bin
    200,  // r6/m20ypR6.bin
    201,  // r6/m31rlR6.bin
    202,  // r6/m32r6.bin
    205,  // r6/w08r6.bin
    12,  // com/e01fr.bin
    13,  // com/e09.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    18,  // com/m02wj.bin
    21,  // com/miss.bin
    175,  // r5/e61wf.bin
    kSetVariant | 208,  // r6/zz6s.bin
    kSetBank | 13,  // sound bank 13
    0,
};

constexpr u16 kSpecialStage8[] = {
    kSetWhole | 49,  // prg/prg8.bin
    210,  // r8/scr8.bin
    211,  // r8/t_r8.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 214,  // r8/zz8s.bin
    kSetBank | 9,  // sound bank 9
    0,
};

constexpr u16 kSpecialStage9[] = {
    kSetWhole | 50,  // prg/prg9.bin
    216,  // r9/boss9.bin
    217,  // r9/ene02R9.bin
    218,  // r9/t_r9.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 221,  // r9/zz9s.bin
    kSetBank | 18,  // sound bank 18
    0,
};

constexpr u16 kSpecialStage12[] = {
    kSetWhole | 38,  // prg/prg12.bin
    73,  // r12/scr12S.bin
    9,  // com/boss2.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 76,  // r12/zz12s.bin
    kSetBank | 12,  // sound bank 12
    0,
};

constexpr u16 kSpecialStage13[] = {
    kSetWhole | 39,  // prg/prg13.bin
    80,  // r13/scr13S.bin
    78,  // r13/boss3.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 83,  // r13/zz13s.bin
    kSetBank | 15,  // sound bank 15
    0,
};

constexpr u16 kSpecialStage14[] = {
    kSetWhole | 40,  // prg/prg14.bin
    86,  // r14/scr14.bin
    87,  // r14/scr14S.bin
    85,  // r14/boss4.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    27,  // com/r4com.bin
    kSetVariant | 90,  // r14/zz14s.bin
    kSetBank | 17,  // sound bank 17
    0,
};

constexpr u16 kSpecialStage15[] = {
    kSetWhole | 41,  // prg/prg15.bin
    93,  // r15/scr15.bin
    94,  // r15/scr15S.bin
    92,  // r15/boss1.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 97,  // r15/zz15s.bin
    kSetBank | 10,  // sound bank 10
    0,
};

constexpr u16 kSpecialStage16[] = {
    kSetWhole | 42,  // prg/prg16.bin
    100,  // r16/scr16S.bin
    9,  // com/boss2.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 103,  // r16/zz16s.bin
    kSetBank | 12,  // sound bank 12
    0,
};

constexpr u16 kSpecialStage19[] = {
    kSetWhole | 43,  // prg/prg19.bin
    105,  // r19/boss19.bin
    16,  // com/itemS.bin
    17,  // com/itemc.bin
    21,  // com/miss.bin
    kSetVariant | 108,  // r19/zz19s.bin
    kSetBank | 18,  // sound bank 18
    0,
};

}  // namespace

const u16* const g_stage_resource_sets[2][kStageSetIds] = {
    {nullptr, kOriginalStage1, kOriginalStage2, kOriginalStage3, kOriginalStage4, kOriginalStage5, kOriginalStage6, nullptr, kOriginalStage8, kOriginalStage9, nullptr, nullptr, kOriginalStage12, kOriginalStage13, kOriginalStage14, kOriginalStage15, kOriginalStage16, nullptr, nullptr, kOriginalStage19, nullptr},
    {nullptr, kSpecialStage1, kSpecialStage2, kSpecialStage3, kSpecialStage4, kSpecialStage5, kSpecialStage6, nullptr, kSpecialStage8, kSpecialStage9, nullptr, nullptr, kSpecialStage12, kSpecialStage13, kSpecialStage14, kSpecialStage15, kSpecialStage16, nullptr, nullptr, kSpecialStage19, nullptr},
};
