#!/bin/sh
# Stands in for the renderer's shader compiler ("shader -o name.slo name.sl"),
# which is not installed here: notes each call in compile.log in the current
# directory and writes a placeholder for the compiled shader.
echo "compiled: $*" >> compile.log
if [ "$1" = -o ] && [ -n "$2" ]; then
    printf 'placeholder for the shader compiled from %s\n' "$3" > "$2"
fi
