// The plug-in's one script, which the library's entry registers.
#pragma once

// Marks its thread as the script's, then runs the controller until it ends.
void ScriptMain();
