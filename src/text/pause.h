// The pauses that end a screen or a page of a listing. Each one writes its
// prompt and waits for a line end; the padding newlines before the prompt
// put it at the foot of the screen.
#pragma once

#include "text/console.h"

// What is left of the line the user last typed on when the pause comes.
enum class PendingLine {
  none,                   // nothing: one Enter ends the pause
  discard,                // its rest is discarded after the prompt, then the pause waits
  discard_before_prompt,  // its rest is discarded, then the prompt shows and the pause waits
};

// The prompt after the colon: two spaces on most screens, one on the
// learning refusals.
// clang-format off
enum class PromptSpacing { wide, narrow };
// clang-format on

// Newlines, then "Press 'enter' to continue:  ", then the wait.
void pause_for_enter(Console& console, int padding_newlines, PendingLine pending = PendingLine::none,
                     PromptSpacing spacing = PromptSpacing::wide);

// A listing counts its screen lines; once more than this many are counted
// the page is full and it pauses for the next.
constexpr int kPageLines = 18;

// Between two pages of a listing: "\n<what>, press 'enter':  ", the wait,
// and a clear screen for the next page.
void pause_for_next_page(Console& console, const char* what);
