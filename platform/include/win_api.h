// The slice of the Windows API the plug-in is written against.
// On Windows this is the system's own; elsewhere the declarations below are
// served by the stand-in library under platform/posix.
#pragma once

#include <cstdint>
#include <cstdio>

#ifdef _WIN32

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <process.h>
#include <share.h>
#include <windows.h>
#include <wininet.h>

#else

#define WINAPI
#define APIENTRY
#define __stdcall
#define __cdecl

typedef int BOOL;
typedef uint32_t DWORD;
typedef int16_t SHORT;
typedef void* LPVOID;
struct HINSTANCE__;
typedef HINSTANCE__* HINSTANCE;
typedef HINSTANCE HMODULE;
typedef void* HANDLE;

#define TRUE 1
#define FALSE 0

// Virtual-key codes (letters and digits are their upper-case characters).
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_SPACE 0x20
#define VK_NUMPAD0 0x60
#define VK_NUMPAD9 0x69
#define VK_F1 0x70
#define VK_F24 0x87

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#define DLL_THREAD_ATTACH 2
#define DLL_THREAD_DETACH 3

#define _SH_DENYNO 0x40

typedef const char* LPCSTR;
typedef DWORD* LPDWORD;
typedef uintptr_t DWORD_PTR;
typedef void* HINTERNET;

#define INTERNET_OPEN_TYPE_PRECONFIG 0
#define INTERNET_FLAG_RESYNCHRONIZE 0x00000800
#define INTERNET_OPTION_CONNECT_TIMEOUT 2
#define INTERNET_OPTION_SEND_TIMEOUT 5
#define INTERNET_OPTION_RECEIVE_TIMEOUT 6
#define GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT 0x00000002
#define GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS 0x00000004

// The calling thread's last error, as the failing call left it.
#define ERROR_INVALID_HANDLE 6
#define ERROR_NOT_ENOUGH_MEMORY 8
#define ERROR_INVALID_PARAMETER 87
#define ERROR_INTERNET_TIMEOUT 12002
#define ERROR_INTERNET_INTERNAL_ERROR 12004
#define ERROR_INTERNET_INVALID_URL 12005
#define ERROR_INTERNET_UNRECOGNIZED_SCHEME 12006
#define ERROR_INTERNET_NAME_NOT_RESOLVED 12007
#define ERROR_INTERNET_INVALID_OPTION 12009
#define ERROR_INTERNET_BAD_OPTION_LENGTH 12010
#define ERROR_INTERNET_OPERATION_CANCELLED 12017
#define ERROR_INTERNET_CANNOT_CONNECT 12029
#define ERROR_INTERNET_CONNECTION_ABORTED 12030
#define ERROR_INTERNET_CONNECTION_RESET 12031
#define ERROR_INTERNET_SEC_CERT_DATE_INVALID 12037
#define ERROR_INTERNET_SEC_CERT_CN_INVALID 12038
#define ERROR_INTERNET_INVALID_CA 12045
#define ERROR_INTERNET_SEC_CERT_REV_FAILED 12057
#define ERROR_HTTP_INVALID_SERVER_RESPONSE 12152
#define ERROR_HTTP_REDIRECT_FAILED 12156
#define ERROR_INTERNET_SECURITY_CHANNEL_ERROR 12157
#define ERROR_INTERNET_SEC_INVALID_CERT 12169
extern "C" DWORD GetLastError();
extern "C" void SetLastError(DWORD error);

// Milliseconds since the system started, wrapping every 2^32 ms. The stand-in
// answers from a virtual clock when the host drives one.
extern "C" DWORD GetTickCount();

// Bit 15 is set while the key with that virtual-key code is down.
extern "C" SHORT GetAsyncKeyState(int vKey);

// Starts startAddress(argList) on a new thread. Returns a handle to close
// with CloseHandle, or 0 when no thread could be started.
extern "C" uintptr_t _beginthreadex(void* security, unsigned stackSize, unsigned(__stdcall* startAddress)(void*),
                                    void* argList, unsigned initFlag, unsigned* threadId);

extern "C" BOOL CloseHandle(HANDLE handle);

// With GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS: the module that holds the
// address, with one more reference on it that keeps it loaded unless
// GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT is given too.
extern "C" BOOL GetModuleHandleExA(DWORD flags, LPCSTR moduleName, HMODULE* module);

// Drops one reference on module; the last one unloads it.
extern "C" BOOL FreeLibrary(HMODULE module);

// Drops one reference on module and ends the calling thread, which must have
// been started with _beginthreadex. The module may be unloaded as a result,
// so nothing of it runs after the call.
extern "C" [[noreturn]] void FreeLibraryAndExitThread(HMODULE module, DWORD exitCode);

// WinInet, synchronous use only: every call returns when it is done, and a
// call that fails says why through SetLastError (the ERROR_INTERNET_ codes
// above). Served on POSIX by a stand-in over libcurl
// (platform/posix/wininet.cpp); where it and Wine's WinInet differ is written
// down in docs/wininet-standin.md.

// A session handle that sends agent as the User-Agent. With
// INTERNET_OPEN_TYPE_PRECONFIG the proxy is the system's (on POSIX, as on
// Wine, http_proxy and no_proxy). Null when the library cannot start.
extern "C" HINTERNET InternetOpenA(LPCSTR agent, DWORD accessType, LPCSTR proxy, LPCSTR proxyBypass, DWORD flags);

// Sends a GET for url and blocks until the headers of the final response
// are in (redirects to http or https followed, not to file:// or ftp://,
// whose 3xx is then the response). Null when no connection could be made,
// the host is unknown, a time-out passed before the response began, or the
// server closed or reset first. The request handle's body is the caller's
// whatever the status, and the request keeps the session's time-outs.
extern "C" HINTERNET InternetOpenUrlA(HINTERNET session, LPCSTR url, LPCSTR headers, DWORD headersLength, DWORD flags,
                                      DWORD_PTR context);

// Blocks until at least one byte of the body is in buffer, or the body has
// ended: TRUE with *bytesRead 0 is the end. A body the server cut short of
// its announced length ends as if complete. FALSE, with *bytesRead 0, when
// the connection was reset or the receive time-out passed. Nothing beyond
// the caller's buffer is read ahead.
extern "C" BOOL InternetReadFile(HINTERNET file, LPVOID buffer, DWORD bytesToRead, LPDWORD bytesRead);

// Closes a session or a request handle; a request closed mid-body abandons
// the rest of its transfer. FALSE for a null handle.
extern "C" BOOL InternetCloseHandle(HINTERNET handle);

// Sets one option on a session or request handle; the three time-outs take a
// DWORD of milliseconds. A request takes the time-outs its session had when
// it was opened. FALSE for an unknown option or a buffer of the wrong size.
extern "C" BOOL InternetSetOptionA(HINTERNET handle, DWORD option, LPVOID buffer, DWORD bufferLength);

// Opens a file with shared access. Without 'b' in mode the stream is in text
// mode: every LF written is stored as CR LF, as the Windows C runtime does.
extern "C" FILE* _fsopen(const char* fileName, const char* mode, int shareFlag);

#endif

// The library entry every plug-in defines; the system calls it on load and
// unload. On Windows the loader finds it in the image's header, exported or
// not; the stand-in loader finds it by name, so there it is a plug-in's one
// export, whatever else the library hides.
#ifdef _WIN32
extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved);
#else
extern "C" __attribute__((visibility("default"))) BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason,
                                                                      LPVOID reserved);
#endif
