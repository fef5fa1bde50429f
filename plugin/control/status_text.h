// The one on-screen status line, shown for 2500 ms after it is set.
#pragma once

#include <cstdint>
#include <string>

// The status line as a fresh load has it: nothing to show.
void ResetStatusText();

constexpr uint32_t kStatusTextMs = 2500;

// Replaces the message and shows it for 2500 ms from now.
void SetStatusText(const std::string& message);
// Draws the message if it has not expired. Script fiber only.
void DrawStatusText();
