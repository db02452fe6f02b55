#include "game/frontend/screens/menu_pictures.h"

// {u, v, width, height, texture page}, in the order of the enums.
const PictureCell g_option_pictures[kOptionPictureCount] = {
    {0, 0, 32, 32, 0x08},  // (pattern)
    {33, 0, 117, 25, 0x08},  // OPTION
    {151, 0, 99, 13, 0x08},  // KEY CONFIG
    {0, 33, 119, 13, 0x08},  // GAME OPTIONS
    {120, 33, 39, 13, 0x08},  // DATA
    {160, 33, 49, 13, 0x08},  // SOUND
    {0, 47, 69, 13, 0x08},  // GALLERY
    {70, 47, 39, 13, 0x08},  // EXIT
    {110, 47, 39, 13, 0x08},  // NEW!
    {150, 47, 59, 13, 0x08},  // CIRCLE
    {0, 61, 49, 13, 0x08},  // CROSS
    {50, 61, 79, 13, 0x08},  // TRIANGLE
    {130, 61, 59, 13, 0x08},  // SQUARE
    {190, 61, 19, 13, 0x08},  // L1
    {210, 61, 19, 13, 0x08},  // L2
    {230, 61, 19, 13, 0x08},  // R1
    {0, 75, 19, 13, 0x08},  // R2
    {20, 75, 29, 13, 0x08},  // ---
    {50, 75, 39, 13, 0x08},  // SHOT
    {90, 75, 39, 13, 0x08},  // LOCK
    {130, 75, 69, 13, 0x08},  // SPECIAL
    {0, 89, 109, 13, 0x08},  // START: DONE
    {0, 103, 149, 13, 0x08},  // SELECT: DEFAULT
    {150, 103, 49, 13, 0x08},  // LIVES
    {0, 117, 99, 13, 0x08},  // DIFFICULTY
    {100, 117, 89, 13, 0x08},  // VIBRATION
    {190, 117, 39, 13, 0x08},  // PIKA
    {0, 131, 59, 13, 0x08},  // MEDALS
    {60, 131, 119, 13, 0x08},  // GAUGE ASSIST
    {180, 131, 39, 13, 0x08},  // EASY
    {0, 145, 59, 13, 0x08},  // NORMAL
    {60, 145, 39, 13, 0x08},  // HARD
    {100, 145, 89, 13, 0x08},  // VERY HARD
    {0, 159, 69, 13, 0x08},  // MAXIMUM
    {70, 159, 29, 13, 0x08},  // OFF
    {100, 159, 39, 13, 0x08},  // SOFT
    {140, 159, 19, 13, 0x08},  // ON
    {160, 159, 79, 13, 0x08},  // COMPLETE
    {0, 173, 39, 13, 0x08},  // LOAD
    {40, 173, 39, 13, 0x08},  // SAVE
    {80, 173, 69, 13, 0x08},  // PROFILE
    {150, 173, 89, 13, 0x08},  // AUTO SAVE
    {0, 187, 99, 13, 0x08},  // VOICE TEST
    {100, 187, 79, 13, 0x08},  // BGM TEST
    {0, 201, 89, 13, 0x08},  // SE VOLUME
    {90, 201, 99, 13, 0x08},  // BGM VOLUME
    {190, 201, 29, 13, 0x08},  // NEW
    {0, 215, 39, 13, 0x08},  // NAME
    {40, 215, 99, 13, 0x08},  // BEST SCORE
    {140, 215, 79, 13, 0x08},  // LAUNCHES
    {0, 229, 59, 13, 0x08},  // DELETE
    {60, 229, 19, 13, 0x08},  // OK
    {80, 229, 99, 13, 0x08},  // ALL MEDALS
    {0, 0, 99, 13, 0x09},  // CARD BONUS
    {100, 0, 29, 13, 0x09},  // YES
    {130, 0, 19, 13, 0x09},  // NO
    {0, 14, 189, 13, 0x09},  // LOAD FROM THE CARD?
    {0, 28, 169, 13, 0x09},  // SAVE TO THE CARD?
    {0, 42, 219, 13, 0x09},  // SAVE AFTER EVERY GAME?
    {0, 56, 249, 13, 0x09},  // THIS CARD CANNOT BE USED.
    {0, 70, 189, 13, 0x09},  // CARD NOT FORMATTED.
    {0, 84, 129, 13, 0x09},  // FORMATTING...
    {0, 98, 179, 13, 0x09},  // FORMATTING FAILED.
    {0, 112, 169, 13, 0x09},  // COULD NOT FORMAT.
    {0, 126, 179, 13, 0x09},  // MEMORY CARD ERROR.
    {0, 140, 99, 13, 0x09},  // PDA ERROR.
    {0, 154, 249, 13, 0x09},  // SAVE DATA ALREADY EXISTS.
    {0, 168, 129, 13, 0x09},  // OVERWRITE IT?
    {130, 168, 89, 13, 0x09},  // SAVING...
    {0, 182, 229, 13, 0x09},  // DO NOT REMOVE THE CARD.
    {0, 196, 59, 13, 0x09},  // SAVED.
    {60, 196, 99, 13, 0x09},  // NOT SAVED.
    {0, 210, 99, 13, 0x09},  // LOADING...
    {100, 210, 69, 13, 0x09},  // LOADED.
    {0, 224, 109, 13, 0x09},  // NOT LOADED.
    {0, 238, 149, 13, 0x09},  // NO MEMORY CARD.
    {0, 0, 199, 13, 0x0A},  // DELETE THIS PROFILE?
    {0, 14, 239, 13, 0x0A},  // THIS PDA CANNOT BE USED.
    {0, 28, 179, 13, 0x0A},  // PDA NOT FORMATTED.
    {0, 42, 159, 13, 0x0A},  // FORMAT THE CARD?
    {0, 56, 219, 13, 0x0A},  // ITS DATA WILL BE LOST.
    {0, 70, 199, 13, 0x0A},  // CHECKING THE CARD...
    {0, 84, 249, 13, 0x0A},  // THE SAVE DATA IS DAMAGED.
    {0, 98, 249, 13, 0x0A},  // NO SAVE DATA ON THE CARD.
};

const PictureCell g_card_pictures[kCardPictureCount] = {
    {0, 0, 29, 13, 0x0C},  // YES
    {30, 0, 19, 13, 0x0C},  // NO
    {50, 0, 99, 13, 0x0C},  // LOADING...
    {0, 14, 189, 13, 0x0C},  // CARD NOT FORMATTED.
    {0, 28, 239, 13, 0x0C},  // COULD NOT READ THE CARD.
    {0, 42, 229, 13, 0x0C},  // COULD NOT READ THE PDA.
    {0, 56, 239, 13, 0x0C},  // STARTING WITHOUT A SAVE.
    {0, 70, 179, 13, 0x0C},  // PDA NOT FORMATTED.
    {0, 84, 249, 13, 0x0C},  // THE SAVE DATA IS DAMAGED.
    {0, 98, 109, 13, 0x0C},  // SAVE AGAIN?
    {0, 112, 249, 13, 0x0C},  // THIS CARD CANNOT BE USED.
    {0, 126, 129, 13, 0x0C},  // FORMATTING...
    {0, 140, 179, 13, 0x0C},  // FORMATTING FAILED.
    {0, 154, 169, 13, 0x0C},  // COULD NOT FORMAT.
    {0, 168, 249, 13, 0x0C},  // COULD NOT WRITE THE CARD.
    {0, 182, 239, 13, 0x0C},  // COULD NOT WRITE THE PDA.
    {0, 196, 249, 13, 0x0C},  // SAVE DATA ALREADY EXISTS.
    {0, 210, 129, 13, 0x0C},  // OVERWRITE IT?
    {130, 210, 89, 13, 0x0C},  // SAVING...
    {0, 224, 229, 13, 0x0C},  // DO NOT REMOVE THE CARD.
    {0, 238, 59, 13, 0x0C},  // SAVED.
    {60, 238, 99, 13, 0x0C},  // NOT SAVED.
    {0, 0, 149, 13, 0x0D},  // NO MEMORY CARD.
    {0, 14, 239, 13, 0x0D},  // THIS PDA CANNOT BE USED.
    {0, 28, 159, 13, 0x0D},  // FORMAT THE CARD?
    {0, 42, 199, 13, 0x0D},  // CHECKING THE CARD...
};

const PictureCell g_startup_pictures[kStartupPictureCount] = {
    {0, 0, 177, 25, 0x0E},  // VANTERROW
    {178, 0, 59, 13, 0x0E},  // FOR PC
    {0, 0, 177, 25, 0x0F},  // AUTO SAVE
    {0, 26, 239, 13, 0x0F},  // SAVES TO THE MEMORY CARD
};
