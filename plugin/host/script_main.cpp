// The plug-in's one script.
#include "host/script_main.h"

#include "control/controller.h"
#include "host/script_thread.h"

void ScriptMain() {
    MarkScriptThread();
    ControllerLoop();
}
