// Commands that the shell wires up but that belong to features built elsewhere. Each
// feature replaces its definition here with its own.
#include "shell/AppDelegate.h"

