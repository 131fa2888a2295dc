#!/bin/sh
# An invalid argument is echoed byte for byte, whatever its encoding, and the
# toolkit's own options before it are not reported.
# Usage: check_argument_bytes.sh PROGRAM
Program=$1
Argument=$(printf 'caf\303\251\377')
Err=$("$Program" -platform offscreen "$Argument" 2>&1 >/dev/null)
Code=$?
Expected=$(printf 'Invalid command line argument "%s".' "$Argument")
if [ "$Code" -ne 1 ]; then
    echo "exit code $Code, expected 1"
    exit 1
fi
if [ "$Err" != "$Expected" ]; then
    echo "standard error:"; printf '%s\n' "$Err" | od -c
    echo "expected:"; printf '%s\n' "$Expected" | od -c
    exit 1
fi
