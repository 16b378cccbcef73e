// The edit-and-view menu.
#include "edit/edit_commands.h"

void edit_and_view_menu(SimulatorState&, Console&) {}
