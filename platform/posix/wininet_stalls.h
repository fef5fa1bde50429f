// Which downloads of the WinInet stand-in wait on a silent socket, for hosts
// that drive virtual time (see wininet_control.h). Test support only: the
// transfers note their waits here and know nothing else of it.
#pragma once

// The transfer `waiter` waits on socket until NoteWaitOver.
void NoteWaiting(const void* waiter, int socket);
void NoteWaitOver(const void* waiter);
