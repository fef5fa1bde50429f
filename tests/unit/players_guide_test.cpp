// The player's guide, dist/README.txt, explains every text the plug-in can
// show and every text skyloom-check prints for a player: each fixed piece
// of each stands in it, as the player reads it (white space, line breaks
// included, counted as one space).
#include <gtest/gtest.h>

#include <cctype>
#include <string>

#include "check_texts.h"
#include "common/messages.h"
#include "temp_workdir.h"

namespace {

std::string FoldWhiteSpace(const std::string& text) {
    std::string folded;
    for (char c : text) {
        bool space = std::isspace(static_cast<unsigned char>(c)) != 0;
        if (space && !folded.empty() && folded.back() == ' ') continue;
        folded += space ? ' ' : c;
    }
    return folded;
}

void ExpectQuoted(const std::string& guide, const char* text) {
    const std::string piece = FoldWhiteSpace(text);
    // A piece of punctuation alone, such as a closing parenthesis, says nothing.
    if (piece.size() < 3) return;
    EXPECT_NE(guide.find(piece), std::string::npos) << "dist/README.txt does not quote \"" << piece << "\"";
}

std::string Guide() {
    const std::string guide = FoldWhiteSpace(TempWorkingDirectory::Read(SKYLOOM_PLAYERS_GUIDE));
    EXPECT_FALSE(guide.empty()) << "cannot read " << SKYLOOM_PLAYERS_GUIDE;
    return guide;
}

TEST(PlayersGuideTest, ExplainsEveryMessage) {
    const std::string guide = Guide();
    for (const char* text : message::kAll) ExpectQuoted(guide, text);
}

TEST(PlayersGuideTest, ExplainsEverythingSkyloomCheckSays) {
    const std::string guide = Guide();
    for (const char* text : check::text::kAll) ExpectQuoted(guide, text);
}

}  // namespace
