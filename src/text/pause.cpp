// The pauses at the foot of a screen.
#include "text/pause.h"

#include "text/dialogue.h"

void pause_for_enter(Console& console, int padding_newlines, PendingLine pending, PromptSpacing spacing) {
  print_newlines(console, padding_newlines);
  // With discard_before_prompt, this first wait takes the rest of the pending line before the
  // prompt shows, so the prompt waits for a fresh Enter.
  if (pending == PendingLine::discard_before_prompt) wait_for_enter(console);
  console.write(spacing == PromptSpacing::wide ? "Press 'enter' to continue:  " : "Press 'enter' to continue: ");
  // With discard, the prompt shows first and this wait takes the pending line's rest.
  if (pending == PendingLine::discard) wait_for_enter(console);
  wait_for_enter(console);
}

void pause_for_next_page(Console& console, const char* what) {
  print(console, "\n%s, press 'enter':  ", what);
  wait_for_enter(console);
  console.clear_screen();
}
