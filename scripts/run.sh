#!/usr/bin/env bash
# Builds the optimised tree, then translates the example shaders of
# examples/shaders into build/example_translation, with a stand-in for the
# renderer's shader compiler that records each compile, and shows the lighting
# application on its example scene, with a stand-in for the renderer
# (scripts/show-lighting.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/build.sh
echo "Built into build/release."

output=build/example_translation
rm -rf "$output"
mkdir -p "$output/shaders"
cp examples/shaders/*.sl "$output/shaders/"
cd "$output"
sources=$(cd shaders && ls *.sl | sed 's|^|shaders/|' | tr '\n' ' ')
echo
echo "Translating in $output:"
"$root/build/release/apps/translate/vireo_translate" \
  -shader_compiler "'$root/examples/record_compile.sh' -o \"\$1.slo\" \"\$1.sl\"" $sources
echo
echo "The four variants of each shader, and the placeholders of the compiled ones:"
find plain trick lighting_aov lighting_vireo -type f | sort
echo
echo "The compiles the stand-in recorded (compile.log):"
cat compile.log
echo
echo "The trick variant of plastic.sl:"
cat trick/plastic.sl

echo
cd "$root"
echo "The lighting application kw_vireo on examples/lighting/scene.rib, refined by the stand-in renderer:"
bash scripts/show-lighting.sh build/release
