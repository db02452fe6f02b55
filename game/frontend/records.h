// Player records and rankings.
#pragma once

// Sets the five per-game ranking places and the not-ranked mask to 0xFF.
void ranking_places_clear();
