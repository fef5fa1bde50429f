#!/usr/bin/env bash
# Checks what a shipped plug-in imports from ScriptHookV.dll: exactly the six
# functions of the game's script hook, under the names its compiler gives
# them. Windows refuses to load a DLL with any other import from it.
#   script_hook_imports.sh OBJDUMP UNDNAME PLUGIN...
set -euo pipefail
objdump=$1 undname=$2
shift 2

# The real hook's declarations, as its decorated names must spell them back.
# Written out here on purpose, apart from ScriptHookV.def, as the independent
# check of that file.
expected=$(sort <<'LIST'
void __cdecl scriptRegister(struct HINSTANCE__*, void (__cdecl *)(void))
void __cdecl scriptUnregister(struct HINSTANCE__*)
void __cdecl scriptWait(unsigned long)
void __cdecl nativeInit(unsigned __int64)
void __cdecl nativePush64(unsigned __int64)
unsigned __int64 * __cdecl nativeCall(void)
LIST
)

status=0
for plugin in "$@"; do
  # The import table: a "DLL Name:" line, a header, then one line per name
  # ("vma  hint  name") up to a blank line.
  names=$("$objdump" -p "$plugin" | awk '
    /^[ \t]*DLL Name: / { inside = (tolower($3) == "scripthookv.dll"); header = inside; next }
    inside && header { header = 0; next }
    inside && NF == 0 { inside = 0; next }
    inside { print $NF }')
  if [ -z "$names" ]; then
    echo "FAIL $plugin imports nothing from ScriptHookV.dll"
    status=1
    continue
  fi
  echo "$plugin imports from ScriptHookV.dll:"
  printf '  %s\n' $names
  prototypes=$(for name in $names; do "$undname" "$name" | sed -n 2p; done)
  if [ "$(sort <<<"$prototypes")" != "$expected" ]; then
    echo "FAIL $plugin: the imports spell back as"
    sed 's/^/  /' <<<"$prototypes"
    echo "expected exactly"
    sed 's/^/  /' <<<"$expected"
    status=1
  fi
done
[ $status -eq 0 ] && echo "the plug-ins import exactly the script hook's six functions"
exit $status
