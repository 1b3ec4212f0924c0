#!/bin/sh
# The platform layer reads bottom-up: no unit (a .h with its .cpp) includes,
# directly or through others, a unit that includes it back, and none includes
# the program's own folders (main/, adtools/, extras/).
#   sh scripts/check-layers.sh [source root]
set -eu
cd "${1:-$(dirname "$0")/..}"
status=0

if grep -Hn '#include "\(main\|adtools\|extras\)/' platform/*; then
    echo "platform/ includes the program's own code (above)"
    status=1
fi

pairs=$(mktemp)
loop=$(mktemp)
trap 'rm -f "$pairs" "$loop"' EXIT

# One "included including" pair per include between two units; tsort names
# the units of any circle.
for f in platform/*.h platform/*.cpp; do
    unit=$(basename "${f%.*}")
    sed -n 's|^#include "platform/\(.*\)\.h".*|\1|p' "$f" | while read -r dep; do
        [ "$dep" = "$unit" ] || echo "$dep $unit"
    done
done >"$pairs"
if ! tsort "$pairs" >/dev/null 2>"$loop"; then
    echo "include circle in platform/:"
    sed 's/^tsort: //' "$loop"
    status=1
fi
[ $status -ne 0 ] || echo "platform/: no include circle, nothing from main/, adtools/ or extras/"
exit $status
