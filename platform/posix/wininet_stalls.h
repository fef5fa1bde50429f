// Which downloads of the WinInet stand-in are inside a WinInet call, and
// which of those wait on a silent socket, for hosts that drive virtual time
// (see wininet_control.h). Test support only: the transfers note their waits
// here and know nothing else of it.
#pragma once

// The transfer `waiter` is inside a WinInet call until NoteCallOver.
void NoteInCall(const void* waiter);
void NoteCallOver(const void* waiter);
// Within the call, it waits for its connection's socket (negative before it
// has one) to have something, having handed its caller all it had, until
// NoteWaitOver.
void NoteWaiting(const void* waiter, int socket);
void NoteWaitOver(const void* waiter);
