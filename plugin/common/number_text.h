// Numbers written for a player, whatever locale the game's process has set:
// another mod may have set one that writes 3.4 as "3,4".
#pragma once

#include <string>

// value with that many decimals ("3.4" for 3.4 with 1).
std::string FixedText(double value, int decimals);

// value as briefly as it reads back as the same float ("0.35", "80", "12.5").
std::string ShortestText(float value);
