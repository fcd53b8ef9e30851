#pragma once
// The application menu's layout: its sections in order, each a list of rows; a
// separator stands between two sections.
#include "core/CommandTable.h"

#include <vector>

std::vector<std::vector<MenuRow>> appMenuSections();
