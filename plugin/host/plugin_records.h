// Every global record of the plug-in put back as a fresh load has it, for
// tests and the bench, which link the plug-in's code into their own process
// and load it afresh many times. Each record's reset lives beside the
// record; this calls them all, so a new record gets its line here.
#pragma once

// No fetch worker may be running.
void ResetPluginRecords();
