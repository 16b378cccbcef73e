// Screen texts that the tests of several menus pin, as the program prints
// them: the pauses and the menus' prompt. A change to one of them is made
// here once, not in every test that shows it.
#pragma once

#include <string>

// The pause that waits for Enter.
inline const std::string kPressEnter = "Press 'enter' to continue:  ";
// The pause at the end of a run of productions.
inline const std::string kToContinue = "\nTo continue press 'Enter': ";
// The page pauses of the productions and of the weights' listing.
inline const std::string kMoreProductions = "\nMore productions coming, press 'enter':  ";
inline const std::string kMoreWeights = "\nMore weights to come, press 'enter':  ";
// The last line of every menu.
inline const std::string kCommandPrompt = "Enter command letter:  ";
