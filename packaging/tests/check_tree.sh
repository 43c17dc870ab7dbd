# Checks an installed tree: every file of the list (lines of "PACKAGE PATH") is
# there, and both programs run from it and print their version. Sourced by the
# install and package tests.

# check_tree PREFIX LIST VERSION
check_tree() {
    local prefix=$1 list=$2 version=$3 failed=0 package file
    while read -r package file; do
        [ -z "$file" ] && continue
        if [ ! -f "$prefix/$file" ]; then
            echo "missing: $file"
            failed=1
        fi
    done <"$list"
    local program out
    for program in romdig orderflip; do
        # No display: --version must not need one.
        out=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$prefix/bin/$program" --version </dev/null 2>&1) ||
            { echo "$program --version failed: $out"; failed=1; continue; }
        if [ "$out" != "$program $version" ]; then
            echo "$program --version printed '$out', expected '$program $version'"
            failed=1
        fi
    done
    return "$failed"
}
