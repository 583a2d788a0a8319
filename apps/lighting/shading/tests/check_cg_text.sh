#!/bin/sh
# Checks a generated Cg program text with an independent compiler: glslang
# reads it as HLSL once rectangle samplers are spelt as 2D ones.
#   check_cg_text.sh vert|frag PROGRAM
# Exits with glslangValidator's status, 127 when it is not installed.
set -eu
if [ $# -ne 2 ] || { [ "$1" != vert ] && [ "$1" != frag ]; }; then
  echo "usage: $0 vert|frag PROGRAM" >&2
  exit 2
fi
if ! command -v glslangValidator >/dev/null 2>&1; then
  echo "glslangValidator not found: install glslang-tools" >&2
  exit 127
fi
source_file=$(mktemp "${TMPDIR:-/tmp}/cg_text_XXXXXX.hlsl")
trap 'rm -f "$source_file"' EXIT
{
  printf '#define samplerRECT sampler2D\n#define texRECT tex2D\n#line 1\n'
  cat -- "$2"
} > "$source_file"
status=0
glslangValidator -D -V -e main -S "$1" -o /dev/null "$source_file" || status=$?
exit "$status"
