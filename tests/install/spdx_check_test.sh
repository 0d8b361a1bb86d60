#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The licence-line check itself: in a scratch repository it names a source file and a script
# without the line, passes once they have it, and ignores data files.
set -eu
check=${1:?usage: spdx_check_test.sh CHECK_SPDX_SH}
repo=$(mktemp -d)
trap 'rm -rf "$repo"' EXIT
cd "$repo"
git init -q
printf '// SPDX-License-Identifier: GPL-3.0-or-later\nint a;\n' >good.cpp
printf 'int b;\n' >bad.h
printf '#!/bin/sh\necho hi\n' >tool
printf 'not a source file\n' >data.bin
git add .
if err=$(sh "$check" "$repo" 2>&1); then
    echo "the check passed a file without the line" >&2
    exit 1
fi
for name in bad.h tool; do
    echo "$err" | grep -q "no SPDX licence line: $name" || { echo "not named: $name ($err)" >&2; exit 1; }
done
if echo "$err" | grep -q 'good.cpp\|data.bin'; then
    echo "named a file it should not: $err" >&2
    exit 1
fi
printf '// SPDX-License-Identifier: GPL-3.0-or-later\nint b;\n' >bad.h
printf '#!/bin/sh\n# SPDX-License-Identifier: GPL-3.0-or-later\necho hi\n' >tool
sh "$check" "$repo"
