// The layouts of the option screens and the card screens: their part
// groups and message tables. Positions are pixels from the centre of the
// picture; message parts are laid out around their own origin (the window
// centres them).
#include "game/frontend/screens/menu_pictures.h"
#include "game/frontend/screens/menu_tables.h"

namespace {

// Holds the constant tables from which the option, card and startup screens are built. The data
// has three layers: part arrays place pictures, group() wraps each array with its id, palette and
// picture table, and the message rows point to lists of group ids ending in kPartListEnd. Drawing
// and input are left to the users of these tables. A new message therefore needs a part array, a
// group at the place of its id, a list and a row.
constexpr u16 C = kPartCentreX;
// In the value groups several parts share one position, so they start out hidden; shown together
// they would lie on top of each other. kProfileNew starts hidden too, although its parts stand
// side by side.
constexpr u16 H = kPartHidden;

// Takes the array by reference so that the compiler supplies the part count, which then cannot
// drift from the table. The group keeps a pointer to the parts, so the array must have static
// storage, as the namespace-scope tables here do. The picture ids in the parts and the cells table
// must belong to the same set.
template <std::size_t N>
constexpr PartGroup group(u8 id, const PicturePart (&parts)[N], u16 clut, const PictureCell* cells) {
    return {id, u16(N), clut, 0, parts, cells};
}

// ---- Option screens ---------------------------------------------------------------

constexpr i16 kHeadingY = -100;

// The headings of the option screens share this form: one centred picture at kHeadingY. Several of
// them reuse the picture of the main menu item with the same id.
constexpr PicturePart kMainHeading[] = {{0, kHeadingY, kPicOption, C}};
constexpr PicturePart kMainItems[] = {
    {-50, -56, kPicKeyConfig, 0}, {-50, -36, kPicGameOptions, 0}, {-50, -16, kPicData, 0},
    {-50, 4, kPicSound, 0},       {-50, 24, kPicGallery, 0},      {-50, 44, kPicExit, 0},
};
// The marks carry the y of the rows they belong to, -36 for kPicGameOptions and 24 for
// kPicGallery. Moving either row in kMainItems means moving its mark as well.
constexpr PicturePart kMainMarks[] = {{80, -36, kPicNewMark, 0}, {80, 24, kPicNewMark, 0}};

constexpr PicturePart kKeyHeading[] = {{0, kHeadingY, kPicKeyConfig, C}};
// Eight rows, 16 pixels apart from -72 to 40. kKeyValues repeats these y values and the same row
// order.
constexpr PicturePart kKeyButtons[] = {
    {-120, -72, kPicCircle, 0}, {-120, -56, kPicCross, 0}, {-120, -40, kPicTriangle, 0}, {-120, -24, kPicSquare, 0},
    {-120, -8, kPicL1, 0},      {-120, 8, kPicL2, 0},      {-120, 24, kPicR1, 0},        {-120, 40, kPicR2, 0},
};

// Four candidate pictures for each row of kKeyButtons, stored row by row, so a part's index is row
// * 4 + value. Row 2 (kPicTriangle) with value 2 is part 10, kPicLock at y -40. Inserting a value
// in one row alone would shift the parts of the rows after it.
constexpr PicturePart kKeyValues[] = {
    {20, -72, kPicNoAction, H}, {20, -72, kPicShot, H}, {20, -72, kPicLock, H}, {20, -72, kPicSpecial, H},
    {20, -56, kPicNoAction, H}, {20, -56, kPicShot, H}, {20, -56, kPicLock, H}, {20, -56, kPicSpecial, H},
    {20, -40, kPicNoAction, H}, {20, -40, kPicShot, H}, {20, -40, kPicLock, H}, {20, -40, kPicSpecial, H},
    {20, -24, kPicNoAction, H}, {20, -24, kPicShot, H}, {20, -24, kPicLock, H}, {20, -24, kPicSpecial, H},
    {20, -8, kPicNoAction, H}, {20, -8, kPicShot, H}, {20, -8, kPicLock, H}, {20, -8, kPicSpecial, H},
    {20, 8, kPicNoAction, H}, {20, 8, kPicShot, H}, {20, 8, kPicLock, H}, {20, 8, kPicSpecial, H},
    {20, 24, kPicNoAction, H}, {20, 24, kPicShot, H}, {20, 24, kPicLock, H}, {20, 24, kPicSpecial, H},
    {20, 40, kPicNoAction, H}, {20, 40, kPicShot, H}, {20, 40, kPicLock, H}, {20, 40, kPicSpecial, H},
};
// Both pictures lack the centring flag, so x 30 is not the middle of the second one.
constexpr PicturePart kKeyHelp[] = {{-200, 72, kPicStartDone, 0}, {30, 72, kPicSelectDefault, 0}};

constexpr PicturePart kGameHeading[] = {{0, kHeadingY, kPicGameOptions, C}};
// Rows are 20 pixels apart, and the values in kGameValues sit at the same y as their label.
constexpr PicturePart kGameLabels[] = {
    {-150, -62, kPicLives, 0}, {-150, -42, kPicDifficulty, 0}, {-150, -22, kPicVibration, 0},
    {-150, -2, kPicPika, 0},   {-150, 18, kPicMedals, 0},      {-150, 38, kPicGaugeAssist, 0},
};
// The runs differ in length: parts 0 to 4 belong to the difficulty, 5 to 7 to vibration, 8 and 9
// to kPicPika, 10 to the medals, 11 and 12 to the gauge assist. The row at y -62, kPicLives, has
// no picture here. kPicComplete is the one part that does not start hidden. Changing the length of
// a run moves the first index of the runs below it.
constexpr PicturePart kGameValues[] = {
    {40, -42, kPicEasy, H}, {40, -42, kPicNormal, H}, {40, -42, kPicHard, H}, {40, -42, kPicVeryHard, H},
    {40, -42, kPicMaximum, H},
    {40, -22, kPicOff, H},  {40, -22, kPicSoft, H},   {40, -22, kPicHard, H},
    {40, -2, kPicOff, H},   {40, -2, kPicOn, H},
    {40, 18, kPicComplete, 0},
    {40, 38, kPicOff, H},   {40, 38, kPicOn, H},
};

constexpr PicturePart kDataHeading[] = {{0, kHeadingY, kPicData, C}};
// The last row, at y 14, is the one with a value beside it; kDataValues repeats that y.
constexpr PicturePart kDataRows[] = {
    {-60, -46, kPicLoad, 0}, {-60, -26, kPicSave, 0}, {-60, -6, kPicProfile, 0}, {-60, 14, kPicAutoSave, 0}};
// Part 0 is off and part 1 is on, the same order as the off and on pairs in kGameValues.
constexpr PicturePart kDataValues[] = {{50, 14, kPicOff, H}, {50, 14, kPicOn, H}};

constexpr PicturePart kSoundHeading[] = {{0, kHeadingY, kPicSound, C}};
// These rows have no value pictures in this table, unlike the game options and the auto save row.
constexpr PicturePart kSoundRows[] = {
    {-150, -46, kPicVoiceTest, 0}, {-150, -26, kPicBgmTest, 0}, {-150, -6, kPicSeVolume, 0}, {-150, 14, kPicBgmVolume, 0}};

constexpr PicturePart kProfileHeading[] = {{0, kHeadingY, kPicProfile, C}};

// Eight copies of one picture, 60 pixels apart from -210 to 210, which is symmetric about the
// centre. They begin hidden, so a single place can be shown without the others.
constexpr PicturePart kProfileNew[] = {{-210, -8, kPicNewProfile, H}, {-150, -8, kPicNewProfile, H}, {-90, -8, kPicNewProfile, H}, {-30, -8, kPicNewProfile, H}, {30, -8, kPicNewProfile, H}, {90, -8, kPicNewProfile, H}, {150, -8, kPicNewProfile, H}, {210, -8, kPicNewProfile, H}};
// The five rows keep the spacing of 20 used by the game options and end at y 18, which leaves 32
// pixels down to the buttons at 50.
constexpr PicturePart kEditorLabels[] = {
    {-150, -62, kPicName, 0}, {-150, -42, kPicBestScore, 0}, {-150, -22, kPicLaunches, 0},
    {-150, -2, kPicAllMedals, 0}, {-150, 18, kPicCardBonus, 0}};
constexpr PicturePart kEditorButtons[] = {{-70, 50, kPicDelete, C}, {70, 50, kPicOk, C}};

// Choices sit below the text of their message (at most two lines).
constexpr i16 kChoiceY = 40;
// Parts are stored from left to right, so part 0 is Yes here and No in kChoiceNoYes. Code that
// turns a chosen part into an answer has to know which of the two groups the message uses.
constexpr PicturePart kChoiceYesNo[] = {{-40, kChoiceY, kPicYes, C}, {40, kChoiceY, kPicNo, C}};
// The lists for overwriting, deleting and formatting take this order, which puts No on the left as
// part 0.
constexpr PicturePart kChoiceNoYes[] = {{-40, kChoiceY, kPicNo, C}, {40, kChoiceY, kPicYes, C}};
// Here part 0 is On, the reverse of kDataValues, where part 0 is Off. An index from one must not
// be used for the other.
constexpr PicturePart kChoiceOnOff[] = {{-40, kChoiceY, kPicOn, C}, {40, kChoiceY, kPicOff, C}};

// A message of one line sits at its origin, and a second line follows 16 pixels below. A third at
// 32 would come within 8 pixels of the choices at kChoiceY.
constexpr PicturePart kLinesAskLoad[] = {{0, 0, kPicAskLoad, C}};
constexpr PicturePart kLinesAskSave[] = {{0, 0, kPicAskSave, C}};
// The first line reuses the picture of the row label in kDataRows, so redrawing that picture
// changes both places.
constexpr PicturePart kLinesAskAutoSave[] = {{0, 0, kPicAutoSave, C}, {0, 16, kPicAskAutoSave, C}};
constexpr PicturePart kLinesCardUnusable[] = {{0, 0, kPicCardUnusable, C}};
constexpr PicturePart kLinesNotFormatted[] = {{0, 0, kPicNotFormatted, C}};
// kPicDoNotRemove is shared by the formatting, saving and loading messages. Those three rows carry
// -1 in g_option_messages and have no choices.
constexpr PicturePart kLinesFormatting[] = {{0, 0, kPicFormatting, C}, {0, 16, kPicDoNotRemove, C}};
constexpr PicturePart kLinesFormatFailed[] = {{0, 0, kPicFormatFailed, C}};
constexpr PicturePart kLinesCannotFormat[] = {{0, 0, kPicCannotFormat, C}};
constexpr PicturePart kLinesCardError[] = {{0, 0, kPicCardError, C}};
constexpr PicturePart kLinesPdaError[] = {{0, 0, kPicPdaError, C}};
// A statement on the first line and the question on the second; the answers come from the choice
// group in kListSaveExists, not from here.
constexpr PicturePart kLinesSaveExists[] = {{0, 0, kPicSaveExists, C}, {0, 16, kPicAskOverwrite, C}};
constexpr PicturePart kLinesSaving[] = {{0, 0, kPicSaving, C}, {0, 16, kPicDoNotRemove, C}};
constexpr PicturePart kLinesSaved[] = {{0, 0, kPicSaved, C}};
constexpr PicturePart kLinesNotSaved[] = {{0, 0, kPicNotSaved, C}};
constexpr PicturePart kLinesLoading[] = {{0, 0, kPicLoading, C}, {0, 16, kPicDoNotRemove, C}};
constexpr PicturePart kLinesLoaded[] = {{0, 0, kPicLoaded, C}};
constexpr PicturePart kLinesNotLoaded[] = {{0, 0, kPicNotLoaded, C}};
constexpr PicturePart kLinesNoCard[] = {{0, 0, kPicNoCard, C}};
constexpr PicturePart kLinesAskDelete[] = {{0, 0, kPicAskDelete, C}};
constexpr PicturePart kLinesPdaUnusable[] = {{0, 0, kPicPdaUnusable, C}};
constexpr PicturePart kLinesPdaNotFormatted[] = {{0, 0, kPicPdaNotFormatted, C}};
// The second line states the loss of data under the question. The card screens' version,
// kCardAskFormatLines, has one line.
constexpr PicturePart kLinesAskFormat[] = {{0, 0, kPicAskFormat, C}, {0, 16, kPicDataLost, C}};
constexpr PicturePart kLinesChecking[] = {{0, 0, kPicChecking, C}};
constexpr PicturePart kLinesDamaged[] = {{0, 0, kPicDamaged, C}};
constexpr PicturePart kLinesNoSave[] = {{0, 0, kPicNoSave, C}};

}  // namespace

// The rows have to follow the numbering of the kGrp ids, because the check below takes the table
// as an ordered whole. The lists further down name groups by id, never by array. As a constexpr
// array this has internal linkage unless an earlier declaration makes it extern, so the header
// that declares it must stay included.
constexpr PartGroup g_option_groups[kOptionGroupCount] = {
    group(kGrpMainHeading, kMainHeading, kClutHeading, g_option_pictures),
    group(kGrpMainItems, kMainItems, kClutItem, g_option_pictures),
    group(kGrpMainMarks, kMainMarks, kClutValue, g_option_pictures),
    group(kGrpKeyHeading, kKeyHeading, kClutHeading, g_option_pictures),
    group(kGrpKeyButtons, kKeyButtons, kClutText, g_option_pictures),
    group(kGrpKeyValues, kKeyValues, kClutValue, g_option_pictures),
    group(kGrpKeyHelp, kKeyHelp, kClutItem, g_option_pictures),
    group(kGrpGameHeading, kGameHeading, kClutHeading, g_option_pictures),
    group(kGrpGameLabels, kGameLabels, kClutItem, g_option_pictures),
    group(kGrpGameValues, kGameValues, kClutValue, g_option_pictures),
    group(kGrpDataHeading, kDataHeading, kClutHeading, g_option_pictures),
    group(kGrpDataRows, kDataRows, kClutItem, g_option_pictures),
    group(kGrpDataValues, kDataValues, kClutValue, g_option_pictures),
    group(kGrpSoundHeading, kSoundHeading, kClutHeading, g_option_pictures),
    group(kGrpSoundRows, kSoundRows, kClutItem, g_option_pictures),
    group(kGrpProfileHeading, kProfileHeading, kClutHeading, g_option_pictures),
    group(kGrpProfileNew, kProfileNew, kClutValue, g_option_pictures),
    group(kGrpEditorLabels, kEditorLabels, kClutItem, g_option_pictures),
    group(kGrpEditorButtons, kEditorButtons, kClutItem, g_option_pictures),
    group(kGrpChoiceYesNo, kChoiceYesNo, kClutText, g_option_pictures),
    group(kGrpChoiceNoYes, kChoiceNoYes, kClutText, g_option_pictures),
    group(kGrpChoiceOnOff, kChoiceOnOff, kClutText, g_option_pictures),
    group(kGrpMsgAskLoad, kLinesAskLoad, kClutText, g_option_pictures),
    group(kGrpMsgAskSave, kLinesAskSave, kClutText, g_option_pictures),
    group(kGrpMsgAskAutoSave, kLinesAskAutoSave, kClutText, g_option_pictures),
    group(kGrpMsgCardUnusable, kLinesCardUnusable, kClutText, g_option_pictures),
    group(kGrpMsgNotFormatted, kLinesNotFormatted, kClutText, g_option_pictures),
    group(kGrpMsgFormatting, kLinesFormatting, kClutText, g_option_pictures),
    group(kGrpMsgFormatFailed, kLinesFormatFailed, kClutText, g_option_pictures),
    group(kGrpMsgCannotFormat, kLinesCannotFormat, kClutText, g_option_pictures),
    group(kGrpMsgCardError, kLinesCardError, kClutText, g_option_pictures),
    group(kGrpMsgPdaError, kLinesPdaError, kClutText, g_option_pictures),
    group(kGrpMsgSaveExists, kLinesSaveExists, kClutText, g_option_pictures),
    group(kGrpMsgSaving, kLinesSaving, kClutText, g_option_pictures),
    group(kGrpMsgSaved, kLinesSaved, kClutText, g_option_pictures),
    group(kGrpMsgNotSaved, kLinesNotSaved, kClutText, g_option_pictures),
    group(kGrpMsgLoading, kLinesLoading, kClutText, g_option_pictures),
    group(kGrpMsgLoaded, kLinesLoaded, kClutText, g_option_pictures),
    group(kGrpMsgNotLoaded, kLinesNotLoaded, kClutText, g_option_pictures),
    group(kGrpMsgNoCard, kLinesNoCard, kClutText, g_option_pictures),
    group(kGrpMsgAskDelete, kLinesAskDelete, kClutText, g_option_pictures),
    group(kGrpMsgPdaUnusable, kLinesPdaUnusable, kClutText, g_option_pictures),
    group(kGrpMsgPdaNotFormatted, kLinesPdaNotFormatted, kClutText, g_option_pictures),
    group(kGrpMsgAskFormat, kLinesAskFormat, kClutText, g_option_pictures),
    group(kGrpMsgChecking, kLinesChecking, kClutText, g_option_pictures),
    group(kGrpMsgDamaged, kLinesDamaged, kClutText, g_option_pictures),
    group(kGrpMsgNoSave, kLinesNoSave, kClutText, g_option_pictures),
};
// Evaluated while compiling, so a table that part_groups_in_order rejects stops the build. This is
// why the table and the part arrays it points to are constexpr.
static_assert(part_groups_in_order(g_option_groups, kOptionGroupCount));

namespace {

// Part lists of the messages: the text, then the choices.
constexpr u8 kNoParts[] = {kPartListEnd};
// A list has no stored length; kPartListEnd is what ends it, and a list without it would be read
// past its end. Ids are stored as u8, and an id constant too large for that fails to compile
// inside the braces.
constexpr u8 kListAskLoad[] = {kGrpMsgAskLoad, kGrpChoiceYesNo, kPartListEnd};
constexpr u8 kListAskSave[] = {kGrpMsgAskSave, kGrpChoiceYesNo, kPartListEnd};
// The one list that takes the On and Off choice; its answers are therefore not Yes and No.
constexpr u8 kListAskAutoSave[] = {kGrpMsgAskAutoSave, kGrpChoiceOnOff, kPartListEnd};
// Without a choice group the message has nothing to select, and its row in g_option_messages holds
// 0 instead of 2.
constexpr u8 kListCardUnusable[] = {kGrpMsgCardUnusable, kPartListEnd};
constexpr u8 kListNotFormatted[] = {kGrpMsgNotFormatted, kPartListEnd};
// A progress message: no choices in the list, and -1 in its row. kListSaving, kListLoading and
// kListChecking are built the same way.
constexpr u8 kListFormatting[] = {kGrpMsgFormatting, kPartListEnd};
constexpr u8 kListFormatFailed[] = {kGrpMsgFormatFailed, kPartListEnd};
constexpr u8 kListCannotFormat[] = {kGrpMsgCannotFormat, kPartListEnd};
constexpr u8 kListCardError[] = {kGrpMsgCardError, kPartListEnd};
constexpr u8 kListPdaError[] = {kGrpMsgPdaError, kPartListEnd};
// The choice group must match the row, which holds 2 for the two answers; dropping the group here
// means changing the row as well.
constexpr u8 kListSaveExists[] = {kGrpMsgSaveExists, kGrpChoiceNoYes, kPartListEnd};
constexpr u8 kListSaving[] = {kGrpMsgSaving, kPartListEnd};
constexpr u8 kListSaved[] = {kGrpMsgSaved, kPartListEnd};
constexpr u8 kListNotSaved[] = {kGrpMsgNotSaved, kPartListEnd};
constexpr u8 kListLoading[] = {kGrpMsgLoading, kPartListEnd};
constexpr u8 kListLoaded[] = {kGrpMsgLoaded, kPartListEnd};
constexpr u8 kListNotLoaded[] = {kGrpMsgNotLoaded, kPartListEnd};
constexpr u8 kListNoCard[] = {kGrpMsgNoCard, kPartListEnd};
constexpr u8 kListAskDelete[] = {kGrpMsgAskDelete, kGrpChoiceNoYes, kPartListEnd};
constexpr u8 kListPdaUnusable[] = {kGrpMsgPdaUnusable, kPartListEnd};
constexpr u8 kListPdaNotFormatted[] = {kGrpMsgPdaNotFormatted, kPartListEnd};
constexpr u8 kListAskFormat[] = {kGrpMsgAskFormat, kGrpChoiceNoYes, kPartListEnd};
constexpr u8 kListChecking[] = {kGrpMsgChecking, kPartListEnd};
constexpr u8 kListDamaged[] = {kGrpMsgDamaged, kPartListEnd};
constexpr u8 kListNoSave[] = {kGrpMsgNoSave, kPartListEnd};

}  // namespace

// Rows without a part list are messages no screen of this system opens.
const MessageRow g_option_messages[kOptionMessageCount] = {
    {kListAskLoad, 2, 0},  // 0
    {kListAskSave, 2, 0},  // 1
    {kNoParts, 0, 0},  // 2
    {kListAskAutoSave, 2, 0},  // 3
    {kNoParts, 0, 0},  // 4
    {kNoParts, 0, 0},  // 5
    {kListCardUnusable, 0, 0},  // 6
    {kListNotFormatted, 0, 0},  // 7
    {kListFormatting, -1, 0},  // 8
    {kNoParts, 0, 0},  // 9
    {kListFormatFailed, 0, 0},  // 10
    {kListCannotFormat, 0, 0},  // 11
    {kListCardError, 0, 0},  // 12
    {kListPdaError, 0, 0},  // 13
    {kNoParts, 0, 0},  // 14
    {kListSaveExists, 2, 0},  // 15
    {kListSaving, -1, 0},  // 16
    {kListSaved, 0, 0},  // 17
    {kListNotSaved, 0, 0},  // 18
    {kListLoading, -1, 0},  // 19
    {kListLoaded, 0, 0},  // 20
    {kListNotLoaded, 0, 0},  // 21
    {kNoParts, 0, 0},  // 22
    {kNoParts, 0, 0},  // 23
    {kNoParts, 0, 0},  // 24
    {kListNoCard, 0, 0},  // 25
    {kNoParts, 0, 0},  // 26
    {kListAskDelete, 2, 0},  // 27
    {kListPdaUnusable, 0, 0},  // 28
    {kListPdaNotFormatted, 0, 0},  // 29
    {kListAskFormat, 2, 0},  // 30
    {kNoParts, 0, 0},  // 31
    {kListChecking, -1, 0},  // 32
    {kNoParts, 0, 0},  // 33
    {kNoParts, 0, 0},  // 34
    {kNoParts, 0, 0},  // 35
    {kListDamaged, 0, 0},  // 36
    {kListNoSave, 0, 0},  // 37
    {kNoParts, 0, 0},  // 38
};

namespace {

// ---- Card screens -------------------------------------------------------------------

constexpr PicturePart kCardChoiceYesNo[] = {{-40, kChoiceY, kCardYes, C}, {40, kChoiceY, kCardNo, C}};
// Same positions as the option screens' choices, but the picture ids belong to g_card_pictures.
// The option groups cannot stand in for these, because their ids refer to g_option_pictures.
constexpr PicturePart kCardChoiceNoYes[] = {{-40, kChoiceY, kCardNo, C}, {40, kChoiceY, kCardYes, C}};

constexpr PicturePart kCardNotFormattedLines[] = {{0, 0, kCardNotFormatted, C}};
constexpr PicturePart kCardReadErrorLines[] = {{0, 0, kCardReadError, C}};
constexpr PicturePart kCardPdaReadErrorLines[] = {{0, 0, kCardPdaReadError, C}};
constexpr PicturePart kCardStartingWithoutLines[] = {{0, 0, kCardStartingWithout, C}};
constexpr PicturePart kCardPdaNotFormattedLines[] = {{0, 0, kCardPdaNotFormatted, C}};
// Just one line, whereas the option screens' loading message adds kPicDoNotRemove below it.
constexpr PicturePart kCardLoadingLines[] = {{0, 0, kCardLoading, C}};
constexpr PicturePart kCardDamagedLines[] = {{0, 0, kCardDamaged, C}};
// The first line is the picture that kCardNotSavedLines shows alone; here the question follows it,
// and kCardListAskRetry adds the answers.
constexpr PicturePart kCardAskRetryLines[] = {{0, 0, kCardNotSaved, C}, {0, 16, kCardAskRetry, C}};
constexpr PicturePart kCardUnusableLines[] = {{0, 0, kCardUnusable, C}};
constexpr PicturePart kCardFormattingLines[] = {{0, 0, kCardFormatting, C}, {0, 16, kCardDoNotRemove, C}};
constexpr PicturePart kCardFormatFailedLines[] = {{0, 0, kCardFormatFailed, C}};
constexpr PicturePart kCardCannotFormatLines[] = {{0, 0, kCardCannotFormat, C}};
constexpr PicturePart kCardWriteErrorLines[] = {{0, 0, kCardWriteError, C}};
constexpr PicturePart kCardPdaWriteErrorLines[] = {{0, 0, kCardPdaWriteError, C}};
constexpr PicturePart kCardSaveExistsLines[] = {{0, 0, kCardSaveExists, C}, {0, 16, kCardAskOverwrite, C}};
// As with formatting, the warning takes the second line. Both messages carry -1 in
// g_save_messages.
constexpr PicturePart kCardSavingLines[] = {{0, 0, kCardSaving, C}, {0, 16, kCardDoNotRemove, C}};
constexpr PicturePart kCardSavedLines[] = {{0, 0, kCardSaved, C}};
constexpr PicturePart kCardNotSavedLines[] = {{0, 0, kCardNotSaved, C}};
constexpr PicturePart kCardNoCardLines[] = {{0, 0, kCardNoCard, C}};
constexpr PicturePart kCardPdaUnusableLines[] = {{0, 0, kCardPdaUnusable, C}};
constexpr PicturePart kCardAskFormatLines[] = {{0, 0, kCardAskFormat, C}};
constexpr PicturePart kCardCheckingLines[] = {{0, 0, kCardChecking, C}};
constexpr PicturePart kStartupFirst[] = {{0, -20, kStartupTitle, C}, {0, 12, kStartupSubtitle, C}};
constexpr PicturePart kStartupSecond[] = {{0, -24, kStartupAutoSave, C}, {0, 8, kStartupSaves, C}};

}  // namespace

// The rows follow the order of the kCardGrp ids, with the two choice groups first. The last two
// rows differ from the rest in palette and picture table, and no list below names them: the
// startup pictures are groups but not messages.
constexpr PartGroup g_card_groups[kCardGroupCount] = {
    group(kCardGrpChoiceYesNo, kCardChoiceYesNo, kClutText, g_card_pictures),
    group(kCardGrpChoiceNoYes, kCardChoiceNoYes, kClutText, g_card_pictures),
    group(kCardGrpNotFormatted, kCardNotFormattedLines, kClutText, g_card_pictures),
    group(kCardGrpReadError, kCardReadErrorLines, kClutText, g_card_pictures),
    group(kCardGrpPdaReadError, kCardPdaReadErrorLines, kClutText, g_card_pictures),
    group(kCardGrpStartingWithout, kCardStartingWithoutLines, kClutText, g_card_pictures),
    group(kCardGrpPdaNotFormatted, kCardPdaNotFormattedLines, kClutText, g_card_pictures),
    group(kCardGrpLoading, kCardLoadingLines, kClutText, g_card_pictures),
    group(kCardGrpDamaged, kCardDamagedLines, kClutText, g_card_pictures),
    group(kCardGrpAskRetry, kCardAskRetryLines, kClutText, g_card_pictures),
    group(kCardGrpUnusable, kCardUnusableLines, kClutText, g_card_pictures),
    group(kCardGrpFormatting, kCardFormattingLines, kClutText, g_card_pictures),
    group(kCardGrpFormatFailed, kCardFormatFailedLines, kClutText, g_card_pictures),
    group(kCardGrpCannotFormat, kCardCannotFormatLines, kClutText, g_card_pictures),
    group(kCardGrpWriteError, kCardWriteErrorLines, kClutText, g_card_pictures),
    group(kCardGrpPdaWriteError, kCardPdaWriteErrorLines, kClutText, g_card_pictures),
    group(kCardGrpSaveExists, kCardSaveExistsLines, kClutText, g_card_pictures),
    group(kCardGrpSaving, kCardSavingLines, kClutText, g_card_pictures),
    group(kCardGrpSaved, kCardSavedLines, kClutText, g_card_pictures),
    group(kCardGrpNotSaved, kCardNotSavedLines, kClutText, g_card_pictures),
    group(kCardGrpNoCard, kCardNoCardLines, kClutText, g_card_pictures),
    group(kCardGrpPdaUnusable, kCardPdaUnusableLines, kClutText, g_card_pictures),
    group(kCardGrpAskFormat, kCardAskFormatLines, kClutText, g_card_pictures),
    group(kCardGrpChecking, kCardCheckingLines, kClutText, g_card_pictures),
    group(kCardGrpStartupFirst, kStartupFirst, kClutTitle, g_startup_pictures),
    group(kCardGrpStartupSecond, kStartupSecond, kClutTitle, g_startup_pictures),
};
// The same compile-time check as for the option groups, applied to the separate numbering of the
// card groups.
static_assert(part_groups_in_order(g_card_groups, kCardGroupCount));

namespace {

// Used by both message tables, as row 0 for loading and row 2 for saving. kCardListPdaNotFormatted
// is shared too, as rows 4 and 14, so an edit to either list changes both screens.
constexpr u8 kCardListNotFormatted[] = {kCardGrpNotFormatted, kPartListEnd};
constexpr u8 kCardListReadError[] = {kCardGrpReadError, kPartListEnd};
constexpr u8 kCardListPdaReadError[] = {kCardGrpPdaReadError, kPartListEnd};
constexpr u8 kCardListStartingWithout[] = {kCardGrpStartingWithout, kPartListEnd};
constexpr u8 kCardListPdaNotFormatted[] = {kCardGrpPdaNotFormatted, kPartListEnd};
constexpr u8 kCardListLoading[] = {kCardGrpLoading, kPartListEnd};
constexpr u8 kCardListDamaged[] = {kCardGrpDamaged, kPartListEnd};
// Yes comes first here, while the overwrite and format questions below put No first.
constexpr u8 kCardListAskRetry[] = {kCardGrpAskRetry, kCardGrpChoiceYesNo, kPartListEnd};
constexpr u8 kCardListUnusable[] = {kCardGrpUnusable, kPartListEnd};
constexpr u8 kCardListFormatting[] = {kCardGrpFormatting, kPartListEnd};
constexpr u8 kCardListFormatFailed[] = {kCardGrpFormatFailed, kPartListEnd};
constexpr u8 kCardListCannotFormat[] = {kCardGrpCannotFormat, kPartListEnd};
constexpr u8 kCardListWriteError[] = {kCardGrpWriteError, kPartListEnd};
constexpr u8 kCardListPdaWriteError[] = {kCardGrpPdaWriteError, kPartListEnd};
constexpr u8 kCardListSaveExists[] = {kCardGrpSaveExists, kCardGrpChoiceNoYes, kPartListEnd};
constexpr u8 kCardListSaving[] = {kCardGrpSaving, kPartListEnd};
constexpr u8 kCardListSaved[] = {kCardGrpSaved, kPartListEnd};
constexpr u8 kCardListNotSaved[] = {kCardGrpNotSaved, kPartListEnd};
constexpr u8 kCardListNoCard[] = {kCardGrpNoCard, kPartListEnd};
constexpr u8 kCardListPdaUnusable[] = {kCardGrpPdaUnusable, kPartListEnd};
// The same No and Yes order as kListAskFormat on the option screens, so part 0 means No in both.
constexpr u8 kCardListAskFormat[] = {kCardGrpAskFormat, kCardGrpChoiceNoYes, kPartListEnd};
constexpr u8 kCardListChecking[] = {kCardGrpChecking, kPartListEnd};

}  // namespace

// The position of a row is the number of the message, and the numbering is separate for each
// table: the unformatted card is 0 here, 2 when saving and 7 on the option screens. No row holds
// 2, so loading never asks a question. The row with -1 is the progress message.
const MessageRow g_load_messages[kLoadMessageCount] = {
    {kCardListNotFormatted, 0, 0},  // 0
    {kCardListReadError, 0, 0},  // 1
    {kCardListPdaReadError, 0, 0},  // 2
    {kCardListStartingWithout, 0, 0},  // 3
    {kCardListPdaNotFormatted, 0, 0},  // 4
    {kCardListLoading, -1, 0},  // 5
    {kCardListDamaged, 0, 0},  // 6
};

// The second value follows the list: 2 where it contains a choice group (rows 0, 8 and 15), -1 for
// the progress messages (rows 3, 9 and 16) and 0 for the others. Insert new rows at the end, as
// one in the middle would renumber the messages after it. If kSaveMessageCount exceeds the rows
// given, the remainder is zero-filled and has a null list.
const MessageRow g_save_messages[kSaveMessageCount] = {
    {kCardListAskRetry, 2, 0},  // 0
    {kCardListUnusable, 0, 0},  // 1
    {kCardListNotFormatted, 0, 0},  // 2
    {kCardListFormatting, -1, 0},  // 3
    {kCardListFormatFailed, 0, 0},  // 4
    {kCardListCannotFormat, 0, 0},  // 5
    {kCardListWriteError, 0, 0},  // 6
    {kCardListPdaWriteError, 0, 0},  // 7
    {kCardListSaveExists, 2, 0},  // 8
    {kCardListSaving, -1, 0},  // 9
    {kCardListSaved, 0, 0},  // 10
    {kCardListNotSaved, 0, 0},  // 11
    {kCardListNoCard, 0, 0},  // 12
    {kCardListPdaUnusable, 0, 0},  // 13
    {kCardListPdaNotFormatted, 0, 0},  // 14
    {kCardListAskFormat, 2, 0},  // 15
    {kCardListChecking, -1, 0},  // 16
};
